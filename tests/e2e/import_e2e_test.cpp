// The real program on lists made by "aeroports-cherche importer" from the
// shipped open data sample: the three creation runs through the creation
// menu, then the searches by country and by state of a country with states,
// whose windows show what the built files hold.
#include "search_e2e_support.h"

namespace {

using namespace search_e2e;

// A folder with the imported lists alone, then built through the menu.
class ImportE2e : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string opendata = std::string(AEROPORTS_SOURCE_DIR) + "/data/opendata/";
        std::string output;
        const int status = e2e::run_captured(std::string(AEROPORTS_BINARY_DIR) + "/aeroports-cherche",
                                             {"importer", "--sans-creer", opendata + "airports.csv",
                                              opendata + "countries.csv", opendata + "regions.csv"},
                                             dir_.path(), "", &output);
        ASSERT_EQ(status, 0) << output;
        ASSERT_TRUE(dir_.exists("aeroports_base.txt") && dir_.exists("pays.txt"));
        ASSERT_FALSE(dir_.exists("aeroports.txt")) << "--sans-creer builds nothing";
        ASSERT_TRUE(e2e::use_test_password(dir_));
    }
    e2e::TempDir dir_;
};

TEST_F(ImportE2e, CreationRunsThenSearchesByCountryAndState) {
    {
        Terminal creation;
        ASSERT_TRUE(e2e::start_at_main_menu(creation, dir_));
        ASSERT_TRUE(e2e::run_every_creation(creation));
    }
    for (const char* name : BUILT_FILES) ASSERT_TRUE(dir_.exists(name)) << name;
    const Data d = load(dir_);
    ASSERT_GT(d.airports.size(), 4000u);
    Terminal t_;
    ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_));

    // Canada: its provinces as states, in code order, after its airports
    // without a province (none here).
    const std::vector<Line> ca = country_list(d, "CA");
    ASSERT_GT(ca.size(), 300u);
    EXPECT_EQ(ca.front().text, "Etat: " + d.state_name("AB", "CA") + " (AB)");
    ASSERT_TRUE(open_entry(t_, BY_COUNTRY));
    ASSERT_TRUE(type_field(t_, "CA", 66, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour " + d.country_name("CA"), ca, "the first page of Canada"));
    ASSERT_TRUE(page_to_end(t_, LIST, ca));
    EXPECT_EQ(ca.back().text, "Total pour CANADA: 341");  // 342 rows, one without a four-character code

    t_.press(Key::F12);
    ASSERT_TRUE(until(
        t_, [&] { return e2e::main_menu_shown(t_) && t_.attr(21, 10) == 0x73; }, "the main menu"));
    const std::vector<Line> qc = state_list(d, "CA", "QC");
    EXPECT_EQ(d.state_name("QC", "CA"), "QUEBEC");
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(type_field(t_, "CA", 66, 4));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return t_.cursor_col() == 66 && t_.cursor_row() == 6; }, "the state field"));
    ASSERT_TRUE(type_field(t_, "QC", 66, 6));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour QUEBEC", qc, "the first page of Quebec"));
    ASSERT_TRUE(page_to_end(t_, LIST, qc));
    EXPECT_EQ(qc.back().text, "Total pour l'etat: 58");
}

}  // namespace
