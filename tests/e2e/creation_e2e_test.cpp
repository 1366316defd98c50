// The creation menu of the real program in a pseudo-terminal: its three runs
// on a folder with the sample data build every file and show their counts;
// a missing country list or station list shows the run's error.
#include "harness.h"

#include <fstream>
#include <set>
#include <string>

namespace {

using e2e::Key;
using e2e::Terminal;

// Counts of the sample station and country lists, by a pass of their own: a
// station line is an 83-character line other than a comment or a column
// heading, and each column-heading line opens a section.
struct SampleCounts {
    int codes = 0, airport_states = 0, countries = 0, sections = 0, pays = 0;
};

SampleCounts sample_counts() {
    SampleCounts c;
    std::set<std::string> codes, states, countries, pays;
    std::ifstream stations(e2e::sample_dir() + "/aeroports_base.txt");
    for (std::string line; std::getline(stations, line);) {
        if (line.rfind("CD", 0) == 0) {
            ++c.sections;
        } else if (line.size() == 83 && line[0] != '!') {
            std::string state = line.substr(0, 2), country = line.substr(81, 2);
            if (state[0] < 'A' || state[0] > 'Z') state = country;
            codes.insert(line.substr(20, 4));
            states.insert(country + state);
            countries.insert(country);
        }
    }
    std::ifstream pays_list(e2e::sample_dir() + "/pays.txt");
    for (std::string line; std::getline(pays_list, line);)
        if (line.size() >= 2) pays.insert(line.substr(line.size() - 2));
    c.codes = static_cast<int>(codes.size());
    c.airport_states = static_cast<int>(states.size());
    c.countries = static_cast<int>(countries.size());
    c.pays = static_cast<int>(pays.size());
    return c;
}

// From the main menu into the creation menu (its first entry highlighted).
::testing::AssertionResult open_creation_menu(Terminal& t) {
    t.send(e2e::ENTER);
    return t.wait_until(
        [&] { return t.row_contains(8, "|Creation des index et fichiers de base|") && t.attr(26, 10) == 0x73; },
        "creation menu with its first entry highlighted");
}

// Moves the creation menu's highlight down to the entry whose text starts at
// (col, row).
::testing::AssertionResult highlight_down_to(Terminal& t, int col, int row) {
    t.press(Key::Down);
    return t.wait_until([&] { return t.attr(col, row) == 0x73; }, "highlight on row " + std::to_string(row));
}

// Enter on the highlighted entry, then the result window's lines: text at
// column col from row 3 on, each cut to the window's text span (one less
// than its inner width) as the window shows it.
::testing::AssertionResult run_and_expect(Terminal& t, int col, int span, std::vector<std::string> lines) {
    for (std::string& line : lines)
        if (static_cast<int>(line.size()) > span) line.resize(span);
    t.send(e2e::ENTER);
    return t.wait_until(
        [&] {
            if (!t.row_contains(2, "|Resultat|")) return false;
            for (size_t i = 0; i < lines.size(); ++i)
                if (t.text_at(col, 3 + static_cast<int>(i), static_cast<int>(lines[i].size())) != lines[i])
                    return false;
            return true;
        },
        "result window with \"" + lines.front() + "\"", 20000);
}

TEST(CreationE2e, TheThreeRunsBuildEveryFileAndShowTheirCounts) {
    const SampleCounts n = sample_counts();
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_sample_and_password(dir));
    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    ASSERT_TRUE(open_creation_menu(t));

    ASSERT_TRUE(run_and_expect(t, 51, 27,
                               {"Fichier cree", std::to_string(n.codes) + " entrees d'index OACI",
                                std::to_string(n.airport_states) + " entrees d'index etats",
                                std::to_string(n.countries) + " entrees d'index pays"}));
    EXPECT_EQ(t.attr(51, 3), 0x70);
    EXPECT_EQ(t.char_at(50, 2), 0x25A0u) << "result frame corner at column 50";

    ASSERT_TRUE(highlight_down_to(t, 28, 11));
    EXPECT_FALSE(t.row_contains(2, "Resultat")) << "moving in the menu closes the result window";
    // With a count of three digits, "%d entrees d'index etats" is one
    // character wider than this window's span of 24: the window shows it
    // without its last letter.
    ASSERT_TRUE(run_and_expect(t, 54, 24, {"Fichier cree", std::to_string(n.sections) + " entrees d'index etats"}));

    ASSERT_TRUE(highlight_down_to(t, 24, 12));
    ASSERT_TRUE(run_and_expect(t, 49, 30, {"Fichier cree", std::to_string(n.pays) + " entrees d'index pays"}));

    for (const char* name : {"aeroports.txt", "etats.txt", "aeroportsOACI.idx", "aeroportsStates.idx",
                             "aeroportsPays.idx", "etats.idx", "pays.idx"})
        EXPECT_TRUE(dir.exists(name)) << name;
    for (const char* name : {"aeroports.txt.tmp", "etats.txt.tmp", "aeroportsOACI.idx.tmp", "pays.idx.tmp"})
        EXPECT_FALSE(dir.exists(name)) << name;
}

TEST(CreationE2e, MissingCountryListShowsNotFound) {
    e2e::TempDir dir;
    ASSERT_TRUE(dir.copy_sample({"aeroports_base.txt"}));
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    ASSERT_TRUE(open_creation_menu(t));
    ASSERT_TRUE(highlight_down_to(t, 28, 11));
    ASSERT_TRUE(highlight_down_to(t, 24, 12));
    ASSERT_TRUE(run_and_expect(t, 49, 30, {"Erreur: fichier introuvable"}));
    EXPECT_EQ(t.attr(49, 3), 0x70);
    EXPECT_FALSE(dir.exists("pays.idx"));
}

TEST(CreationE2e, MissingStationListShowsTheCreationError) {
    e2e::TempDir dir;
    ASSERT_TRUE(dir.copy_sample({"pays.txt"}));
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    ASSERT_TRUE(open_creation_menu(t));
    // Result window columns 50-79: "Erreur de" and "creation" centred in
    // the text span of 27 from column 51.
    ASSERT_TRUE(run_and_expect(t, 61, 27, {"Erreur de", "creation"}));
    EXPECT_EQ(t.attr(61, 3), 0x74);
    EXPECT_EQ(t.attr(61, 4), 0x74);
    EXPECT_FALSE(t.row_contains(5, "entrees")) << "no counts on failure";
    EXPECT_FALSE(dir.exists("aeroports.txt"));
    EXPECT_FALSE(dir.exists("aeroportsOACI.idx")) << "no index without a text file";
}

}  // namespace
