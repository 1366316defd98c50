// The searches by country and by state and the full listing of the real
// program in a pseudo-terminal, on the sample data built once through the
// creation menu: lists, totals, refusals, the missing-files windows, F12 back
// to the main menu, and the edges of the file formats.
//
// Expected lists come from the built text files by passes of the tests' own
// (groupings, counts, names), not from the program's code.
#include "search_e2e_support.h"

namespace {

using namespace search_e2e;

// ---------------------------------------------------------------------------
// Search by country.

TEST_F(SearchE2e, ByCountryListsTheCountryByStateWithTotals) {
    const Data& d = data();
    const std::vector<Line> es = country_list(d, "ES");
    ASSERT_GT(es.size(), 40u);
    ASSERT_TRUE(open_entry(t_, BY_COUNTRY));
    ASSERT_TRUE(shows(t_, 45, 5, "Entrez le code pays:"));
    ASSERT_TRUE(type_field(t_, "ES", 66, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour SPAIN", es, "the first page of Spain"));
    EXPECT_TRUE(frame_drawn(t_, LIST, true));
    EXPECT_TRUE(frame_drawn(t_, INPUT, false));
    EXPECT_EQ(t_.text_at(66, 5, 2), "ES") << "the input window keeps the code";
    EXPECT_EQ(es.front().text.rfind("Etat: ", 0), 0u);
    ASSERT_TRUE(page_to_end(t_, LIST, es));
    EXPECT_TRUE(t_.row_contains(LIST.bottom - 2, "Total pour SPAIN: 53"));

    // TAB, TAB: a fresh input window, the list still shown; an unknown code
    // is refused and asked for again.
    const size_t last_page = es.size() - static_cast<size_t>(LIST.inner_rows() - 1);
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_,
        [&] {
            return frame_drawn(t_, {1, 31, 2, 10}, true);
        },
        "the menu active"));
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_, [&] { return frame_drawn(t_, INPUT, true) && t_.char_at(66, 5) == ' ' && t_.cursor_col() == 66; },
        "a fresh input window"));
    EXPECT_TRUE(list_problems(t_, LIST, es, last_page).empty()) << list_problems(t_, LIST, es, last_page);
    ASSERT_TRUE(type_field(t_, "QQ", 66, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, "Erreur", {{" ", true}, {"Pays non trouve", true}}, "refusal"));
    ASSERT_TRUE(until(
        t_, [&] { return frame_drawn(t_, INPUT, true) && t_.char_at(66, 5) == ' ' && t_.cursor_col() == 66; },
        "the input window again"));
}

// ---------------------------------------------------------------------------
// Search by state.

TEST_F(SearchE2e, ByStateListsTheStateWithItsTotal) {
    const Data& d = data();
    const std::vector<Line> ca = state_list(d, "US", "CA");
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(shows(t_, 45, 4, "Entrez le code pays:"));
    ASSERT_TRUE(type_field(t_, "US", 66, 4));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_,
        [&] {
            return shows_centred(t_, INPUT, 5, "Pays: " + d.country_name("US")) &&
                   shows(t_, 45, 6, "Entrez le code etat:") && t_.cursor_col() == 66 && t_.cursor_row() == 6;
        },
        "the country's name and the state prompt"));
    EXPECT_EQ(t_.text_at(66, 4, 2), "US");
    EXPECT_EQ(t_.bg(66, 6), 8);
    EXPECT_EQ(t_.bg(67, 6), 8);
    ASSERT_TRUE(type_field(t_, "CA", 66, 6));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour " + d.state_name("CA", "US"), ca, "the first page of CA"));
    EXPECT_TRUE(frame_drawn(t_, LIST, true));
    ASSERT_TRUE(page_to_end(t_, LIST, ca));
    EXPECT_EQ(ca.back().text, "Total pour l'etat: 71");
    EXPECT_TRUE(shows(t_, 34, LIST.bottom - 2, ca.back().text));
}

struct StateErrorCase {
    const char* country;
    const char* state;  // nullptr: the country alone is refused
    const char* message;
};

// Each refusal shows its "Erreur" window and a new pass asks for a country.
TEST_F(SearchE2e, ByStateRefusesCountriesWithoutStatesAndUnknownCodes) {
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    const StateErrorCase cases[] = {{"FR", nullptr, "Le pays ne comporte aucun etat"},
                                    {"QQ", nullptr, "Pays non trouve"},
                                    {"US", "QQ", "Etat non trouve"}};
    for (const StateErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(until(
            t_, [&] { return t_.cursor_col() == 66 && t_.cursor_row() == 4 && t_.char_at(66, 4) == ' '; },
            "an empty country field"));
        ASSERT_TRUE(type_field(t_, c.country, 66, 4));
        t_.send(e2e::ENTER);
        if (c.state) {
            ASSERT_TRUE(until(
                t_, [&] { return t_.cursor_row() == 6; }, "the state field"));
            ASSERT_TRUE(type_field(t_, c.state, 66, 6));
            t_.send(e2e::ENTER);
        }
        ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, "Erreur", {{" ", true}, {c.message, true}}, c.message));
        ASSERT_TRUE(until(
            t_,
            [&] {
                return t_.row_contains(3, "|Recherche par etat|") && frame_drawn(t_, INPUT, true) &&
                       t_.char_at(66, 4) == ' ' && t_.row_trimmed(5).find("Pays:") == std::string::npos;
            },
            "a new pass"));
    }
}

// Without the airport file, each screen shows the missing-files window in
// slot 2 and asks again (the listing: in slot 1, and the menu active).
struct MissingCase {
    const char* name;
    Entry entry;
    std::vector<std::string> keys;  // one at a time, each waited for
    int field_col, field_row;       // the empty field of the input window again
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class SearchMissingE2e : public SearchE2e, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SearchMissingE2e, ShowsTheMissingFilesWindowAndAsksAgain) {
    const MissingCase& c = GetParam();
    remove("aeroports.txt");
    if (c.entry == LISTING_ALL) {
        ASSERT_TRUE(open_entry(t_, LISTING_ALL, false));
        ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
        ASSERT_TRUE(until(
            t_,
            [&] {
                return frame_drawn(t_, {1, 31, 2, 10}, true);
            },
            "the menu active"));
        EXPECT_FALSE(t_.row_contains(2, "Listing"));
        return;
    }
    ASSERT_TRUE(open_entry(t_, c.entry));
    for (const std::string& k : c.keys) {
        t_.send(k);
        ASSERT_TRUE(t_.wait_input_consumed());
    }
    ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
    ASSERT_TRUE(until(
        t_,
        [&] {
            return t_.row_contains(3, ENTRY_TITLE[c.entry]) && frame_drawn(t_, INPUT, true) &&
                   t_.char_at(c.field_col, c.field_row) == ' ' && t_.cursor_col() == c.field_col &&
                   t_.cursor_row() == c.field_row;
        },
        "the input window again"));
    EXPECT_TRUE(frame_drawn(t_, MISSING, false));
    EXPECT_EQ(t_.screen_text().find("non trouve\""), std::string::npos);
    EXPECT_FALSE(t_.row_contains(14, "Etat non trouve"));
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchMissingE2e,
    ::testing::Values(
        MissingCase{"country", BY_COUNTRY, {"E", "S", e2e::ENTER}, 66, 5},
        MissingCase{"state", BY_STATE, {"U", "S", e2e::ENTER, "C", "A", e2e::ENTER}, 66, 4},
        MissingCase{
            "position", BY_POSITION, {"4", "8", "5", "1", "N", "0", "0", "2", "2", "1", "E", e2e::ENTER}, 46, 5},
        MissingCase{"listing", LISTING_ALL, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the state file, every state heading of the listing shows the error
// window in slot 3 anew, with its own lines (where the listing does not
// cover them), and the headings read "non trouve"; the listing is whole.
TEST_F(SearchE2e, ListingWithoutStateFile) {
    Data d = data();
    d.states.clear();
    const std::vector<Line> all = full_listing(d);
    remove("etats.txt");
    ASSERT_TRUE(open_entry(t_, LISTING_ALL, false));
    ASSERT_TRUE(until(
        t_,
        [&] {
            return t_.row_contains(12, "|Erreur|") && shows(t_, 27, 14, "Fichie") &&
                   shows(t_, 21, 15, "Passez d'abo") && shows(t_, 34, 4, "Etat: non trouve (AZ)") &&
                   t_.row_contains(2, "|Listing de tous les aeroports|");
        },
        "the listing under the error window"));
    EXPECT_TRUE(shows(t_, 34, 4, all[1].text));
    // The last heading's error window leaves the menu active: TAB, then the
    // listing scrolls.
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_, [&] { return t_.attr(78, 2) == 0x7F && t_.attr(31, 2) == 0x78; }, "the listing active"));
    ASSERT_TRUE(page_to_end(t_, LISTING, all));
    EXPECT_TRUE(shows(t_, 34, LISTING.bottom - 2, "Total tous pays: " + std::to_string(d.airports.size())));
}

// Escape leaves the screen from the country field, windows untouched, and
// does nothing in the state field.
TEST_F(SearchE2e, ByStateEscapeLeavesOnlyFromTheCountryField) {
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(type_field(t_, "U", 66, 4));
    ASSERT_TRUE(t_.wait_settled());
    const std::string before = t_.snapshot();
    t_.send(e2e::ESC);
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_TRUE(e2e::same_screen(before, t_.snapshot())) << "Escape clears nothing";
    t_.send("S");
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_EQ(t_.char_at(67, 4), static_cast<uint32_t>(' ')) << "the screen was left: no letter taken";
    t_.press(Key::F12);
    ASSERT_TRUE(until(
        t_, [&] { return e2e::main_menu_shown(t_); }, "main menu"));

    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(type_field(t_, "US", 66, 4));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return t_.cursor_row() == 6 && t_.cursor_col() == 66; }, "the state field"));
    t_.send(e2e::ESC);
    ASSERT_TRUE(t_.wait_input_consumed());
    ASSERT_TRUE(type_field(t_, "NY", 66, 6));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour NEW YORK", state_list(data(), "US", "NY"), "the NY list"));
}

// ---------------------------------------------------------------------------
// The full listing.

TEST_F(SearchE2e, ListingShowsEveryAirportAndTheTotal) {
    const Data& d = data();
    const std::vector<Line> all = full_listing(d);
    ASSERT_TRUE(open_entry(t_, LISTING_ALL));
    ASSERT_TRUE(window_shows(t_, LISTING, "Listing de tous les aeroports", all, "the first page"));
    EXPECT_TRUE(frame_drawn(t_, LISTING, true));
    ASSERT_TRUE(page_to_end(t_, LISTING, all));
    EXPECT_EQ(all.back().text, "Total tous pays: " + std::to_string(d.airports.size()));
    EXPECT_TRUE(shows(t_, 34, LISTING.bottom - 2, all.back().text));
    EXPECT_EQ(t_.row_trimmed(LISTING.bottom - 1).find("Total"), std::string::npos);

    // TAB: the menu, then the listing again as it was, not a new listing.
    const Frame menu{1, 31, 2, 10};
    const size_t last_page = all.size() - static_cast<size_t>(LISTING.inner_rows() - 1);
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_, [&] { return frame_drawn(t_, menu, true) && frame_drawn(t_, LISTING, false); }, "the menu active"));
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_, [&] { return frame_drawn(t_, LISTING, true) && frame_drawn(t_, menu, false); },
        "the listing active again"));
    EXPECT_TRUE(list_problems(t_, LISTING, all, last_page).empty()) << list_problems(t_, LISTING, all, last_page);
    t_.press(Key::PageUp);
    ASSERT_TRUE(until(
        t_, [&] { return list_problems(t_, LISTING, all, last_page - 19).empty(); }, "one page back"));
}

// ---------------------------------------------------------------------------
// F12 back to the main menu.

struct F12Case {
    const char* name;
    Entry entry;
    std::vector<std::string> keys;  // typed, one at a time, before F12
    bool from_list;                 // F12 while a list is the active window
};

void PrintTo(const F12Case& c, std::ostream* os) { *os << c.name; }

class SearchF12E2e : public SearchE2e, public ::testing::WithParamInterface<F12Case> {};

TEST_P(SearchF12E2e, LeadsBackToTheMainMenu) {
    const F12Case& c = GetParam();
    ASSERT_TRUE(open_entry(t_, c.entry));
    for (const std::string& k : c.keys) {
        t_.send(k);
        ASSERT_TRUE(t_.wait_input_consumed());
    }
    if (c.from_list) {
        ASSERT_TRUE(until(
            t_, [&] { return t_.row_contains(9, "|Liste pour") && frame_drawn(t_, LIST, true); }, "the list active"));
    }
    t_.press(Key::F12);
    ASSERT_TRUE(until(
        t_, [&] { return e2e::main_menu_shown(t_) && t_.attr(21, 10) == 0x73; }, "the main menu"));
    ASSERT_TRUE(t_.wait_settled());
    const std::string screen = t_.screen_text();
    for (const char* stray : {"Recherche par", "Liste pour", "Listing", "Entrez", "Total", "Pays:"})
        EXPECT_EQ(screen.find(stray), std::string::npos) << stray << "\n" << screen;
    EXPECT_FALSE(t_.cursor_visible());
    // The main menu works: into the search menu again.
    ASSERT_TRUE(open_search_menu(t_));
}

INSTANTIATE_TEST_SUITE_P(Search, SearchF12E2e,
                         ::testing::Values(F12Case{"code_field", BY_CODE, {"L", "F"}, false},
                                           F12Case{"state_field", BY_STATE, {"U", "S", e2e::ENTER, "C"}, false},
                                           F12Case{"position_mask", BY_POSITION, {"4", "8"}, false},
                                           F12Case{"country_list", BY_COUNTRY, {"E", "S", e2e::ENTER}, true},
                                           F12Case{"listing", LISTING_ALL, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A folder of two stations: a country without states whose pays.txt line is
// its code alone, and a state of a country named on the last line of a
// pays.txt written with CR LF and no final line feed.

// A station line of the station list: 83 characters.
std::string station(const std::string& state, const std::string& name, const std::string& code, const std::string& lat,
                    const std::string& lon, const std::string& country) {
    std::string l(83, ' ');
    l.replace(0, 2, state);
    l.replace(3, name.size(), name);
    l.replace(20, 4, code);
    l.replace(39, 6, lat);
    l.replace(47, 7, lon);
    l.replace(81, 2, country);
    return l + "\n";
}

class SearchTwoStationsE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.write_file(
            "aeroports_base.txt",
            "! two stations\nZEQUORA\nCD\n" + station("  ", "NORTH POINT", "XNPT", "02 30N", "020 00E", "ZQ") +
                "\nWEST QUARRY\nCD\n" + station("WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "NZ") + "\n"));
        ASSERT_TRUE(dir_.write_file("pays.txt", "ZQ\r\nNORTH ZEQUORA NZ"));
        ASSERT_TRUE(build_files(dir_));
        ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_));
    }
    ::testing::AssertionResult back_to_main_menu() {
        t_.press(Key::F12);
        return until(
            t_, [&] { return e2e::main_menu_shown(t_) && t_.attr(21, 10) == 0x73; }, "main menu");
    }
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_F(SearchTwoStationsE2e, NamesAnswersAndDistancesFromTheEdgesOfTheFormats) {
    const Data d = load(dir_);
    ASSERT_EQ(d.airports.size(), 2u);
    EXPECT_EQ(d.country_name("ZQ"), "");
    EXPECT_EQ(d.country_name("NZ"), "NORTH ZEQUORA");

    // By code: the code alone names no country; the last line of pays.txt
    // keeps every letter of its name.
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "XNPT", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(
        window_shows(t_, {10, 70, 12, 18}, "Resultat pour XNPT",
                     {{" ", true}, {"Pays: ", false}, {"NORTH POINT", true}, {"Position: 02 30N 020 00E", false}},
                     "the XNPT answer"));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "input window"));
    ASSERT_TRUE(type_field(t_, "XWSF", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, {10, 70, 12, 19}, "Resultat pour XWSF",
                             {{" ", true},
                              {"Pays: NORTH ZEQUORA", false},
                              {"Etat: WEST QUARRY (WQ)", false},
                              {"WELLSPRING FIELD", true},
                              {"Position: 41 07N 105 20W", false}},
                             "the XWSF answer"));
    ASSERT_TRUE(back_to_main_menu());

    // By position, at the antipode of XNPT: XWSF, XNPT half the earth's
    // circumference away, and an empty third place. At this latitude the
    // cosine of the arc rounds below -1.
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    ASSERT_TRUE(type_into(t_, "0230S16000W", MASK_COLS));
    t_.send(e2e::ENTER);
    const std::vector<Near> near = nearest_three(d, "02 30S 160 00W");
    ASSERT_EQ(near.size(), 2u);
    ASSERT_EQ(near[1].line->substr(20, 4), "XNPT");
    EXPECT_EQ(near[1].km, 20037u);
    std::vector<Line> answer = position_answer(d, near);
    answer.push_back({" ", true});
    answer.push_back({"Reference d'aeroport incomplete", true});
    ASSERT_TRUE(window_shows(t_, LIST, "Resultats pour 002 30S 160 00W", answer, "the two answers"));
    EXPECT_TRUE(shows(t_, 34, 17, "Position: 02 30N 020 00E Distance: 20037 km"));
    ASSERT_TRUE(until(
        t_, [&] { return position_input_ready(t_); }, "the mask again"));
    ASSERT_TRUE(back_to_main_menu());

    // The listing: a heading of an empty name, and the state of NZ.
    ASSERT_TRUE(open_entry(t_, LISTING_ALL));
    ASSERT_TRUE(window_shows(t_, LISTING, "Listing de tous les aeroports", full_listing(d), "the listing"));
    EXPECT_TRUE(t_.row_contains(3, "Pays:"));
    EXPECT_TRUE(t_.row_contains(LISTING.top + 1 + static_cast<int>(full_listing(d).size()) - 1, "Total tous pays: 2"));
}

}  // namespace
