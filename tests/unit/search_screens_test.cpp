// The search screens on the headless console: fields, answers, lists,
// errors, TAB and F12, over the small fixture of search_screens_support.h.
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace search_test;

namespace {

using Lines = std::vector<std::string>;

// The fixture's ZQ airports as the country list and the full listing show
// them: two states with their totals, then the part without states.
const Lines ZEQUORA_GROUPS = {
        "Etat: WEST QUARRY (WQ)",
        "WELLSPRING FIELD XWSF 41 07N 105 20W",
        "QUARRY TOWN      XWQT 41 30N 104 58W",
        "Total pour l'etat: 2",
        " ",
        "Etat: EASTERN QUARRY REG (EQ)",
        "EASTGATE         XEQG 40 01N 100 00W",
        "SECOND WELLSPRIN XWSF 40 02N 100 01W",
        "Total pour l'etat: 2",
        " ",
        "CAPITAL FIELD    XZQ1 39 00N 101 00W",
};

void check_mask_drawn();
void check_first_position_answer();
void check_duplicate_answer();
void check_listing();

// The cells of row y from left to right as text.
std::string row_text(int y, int left, int right) { return headless_text(y, left, right); }

void expect_code_prompt() {
    EXPECT_EQ(active_window, 1);
    EXPECT_EQ(window_slots[1].title, "|Recherche par OACI|");
    EXPECT_EQ(row_text(5, 44, 63), "Entrez le code OACI:");
    for (int x = 65; x <= 68; ++x) EXPECT_EQ(headless_attr(x, 5), 0x8E) << x;
    EXPECT_EQ(console_cursor_x(), 65);
    EXPECT_EQ(console_cursor_y(), 5);
    EXPECT_EQ(console_screen().cursor_visible, 1);
}

// --- Search by code --------------------------------------------------------

struct CodeCase {
    const char* name;
    const char* code;
    int left, right, bottom;  // the answer window's frame (top is row 12)
    Lines lines;
};

TEST_F(SearchScreenTest, CodeSearchAnswersThenAsksAgain) {
    const CodeCase cases[] = {
        {"in a state", "XWSF", 10, 70, 19,
         {" ", "Pays: ZEQUORA", "Etat: WEST QUARRY (WQ)", "WELLSPRING FIELD", "Position: 41 07N 105 20W"}},
        {"without states", "NZNP", 10, 70, 18, {" ", "Pays: NORTH ZEQUORA", "NORTHPORT", "Position: 60 00N 010 00E"}},
        {"18-character state name", "XEQG", 10, 70, 19,
         {" ", "Pays: ZEQUORA", "Etat: EASTERN QUARRY REG (EQ)", "EASTGATE", "Position: 40 01N 100 00W"}},
        {"state name with two inner blanks", "XLS1", 10, 70, 19,
         {" ", "Pays: OSTLAND", "Etat: LONE (LS)", "LONE AIRFIELD", "Position: 10 00S 020 00W"}},
        {"country not in pays.idx", "QQA1", 10, 70, 18, {" ", "Pays:  ", "NOWHERE STRIP", "Position: 00 00N 000 00E"}},
        {"unknown code", "ZZZZ", 20, 60, 16, {" ", "Aucun aeroport trouve"}},
        {"code typed in lower case", "xzq1", 10, 70, 18,
         {" ", "Pays: ZEQUORA", "CAPITAL FIELD", "Position: 39 00N 101 00W"}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        choose(0);
        headless_type(c.code);
        enter();
        at([&] {
            std::string upper = c.code;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(window_slots[2].title, "|Resultat pour " + upper + "|");
            EXPECT_EQ(slot_lines(2), c.lines);
            EXPECT_TRUE(framed_at(c.left, c.right, 12, c.bottom));
            // The next code is asked for at once, the answer left on screen.
            expect_code_prompt();
            EXPECT_EQ(row_text(5, 65, 68), "    ");
            if (c.lines.size() > 2) {
                EXPECT_EQ(row_text(14, 11, 10 + static_cast<int>(c.lines[1].size())), c.lines[1]);
            }
        });
        run();
    }
}

TEST_F(SearchScreenTest, CodeFieldTakesFourLettersOrDigitsAndBackspace) {
    choose(0);
    headless_type("ab");
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "AB  ");
        EXPECT_EQ(headless_attr(65, 5), 0x8E);
        EXPECT_EQ(console_cursor_x(), 67);
    });
    backspace();
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "A   ");
        EXPECT_EQ(headless_attr(66, 5), 0x8E);
        EXPECT_EQ(console_cursor_x(), 66);
    });
    backspace();
    backspace();  // nothing left to erase
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "    ");
        EXPECT_EQ(console_cursor_x(), 65);
    });
    // Punctuation, arrows and F1 are ignored; Enter on two characters does
    // nothing; a fifth character is not taken.
    headless_type("X1.");
    headless_key({0, 59});
    down();
    enter();
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "X1  ");
        EXPECT_EQ(window_slots[2].is_open, 0);
    });
    headless_type("Z9Q");
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "X1Z9");
        EXPECT_EQ(console_cursor_x(), 69);
    });
    enter();
    at([] { EXPECT_EQ(window_slots[2].title, "|Resultat pour X1Z9|"); });
    run();
}

TEST_F(SearchScreenTest, TheAnswerStaysUntilTheNextCodeIsComplete) {
    choose(0);
    headless_type("XWSF");
    enter();
    headless_type("NZN");
    at([] {
        EXPECT_EQ(window_slots[2].title, "|Resultat pour XWSF|");
        EXPECT_EQ(row_text(16, 33, 48), "WELLSPRING FIELD");
    });
    headless_type("P");
    enter();
    at([] {
        EXPECT_EQ(window_slots[2].title, "|Resultat pour NZNP|");
        // The longer window of the first answer went with it.
        EXPECT_EQ(headless_char(10, 19), ' ');
        EXPECT_EQ(headless_attr(10, 19) >> 4, 3);
    });
    run();
}

TEST_F(SearchScreenTest, F12AndTabLeaveTheCodeField) {
    choose(0);
    headless_type("XW");
    f12();
    at([] {
        EXPECT_EQ(menu_level, 0);
        EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
        EXPECT_EQ(window_slots[1].is_open, 0);
        EXPECT_EQ(console_screen().cursor_visible, 0);
    });
    run();

    // TAB cycle after an answer: slot 2, the menu, then a fresh input
    // window, with the answer still there.
    restart();
    choose(0);
    headless_type("XWSF");
    enter();
    tab();
    at([] { EXPECT_EQ(active_window, 2); });
    tab();
    at([] { EXPECT_EQ(active_window, 0); });
    tab();
    at([] {
        expect_code_prompt();
        EXPECT_EQ(window_slots[2].title, "|Resultat pour XWSF|");
    });
    headless_type("NZ");
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "NZ  ");
        EXPECT_EQ(console_cursor_x(), 67);
    });
    run();
}

// --- Search by position ----------------------------------------------------

// Types a position "DDMMHDDDMMH" (11 keys) into the mask.
void type_position(const std::string& keys) { headless_type(keys); }

TEST_F(SearchScreenTest, PositionMaskIsDrawnWithItsFields) {
    choose(3);
    at([] { check_mask_drawn(); });
    run();
}

void check_mask_drawn() {
    EXPECT_EQ(window_slots[1].title, "|Recherche par position|");
    EXPECT_EQ(row_text(4, 45, 67), "Entrez la position GPS:");
    EXPECT_EQ(headless_char(48, 5), 248);
    EXPECT_EQ(headless_char(60, 5), 248);
    EXPECT_EQ(headless_char(52, 5), '\'');
    EXPECT_EQ(headless_char(64, 5), '\'');
    for (int x : {46, 47, 50, 51, 53, 57, 58, 59, 62, 63, 65}) EXPECT_EQ(headless_attr(x, 5), 0x8E) << x;
    for (int x : {48, 49, 52, 54, 55, 56, 60, 61, 64}) EXPECT_EQ(headless_attr(x, 5), 0x70) << x;
    EXPECT_EQ(console_cursor_x(), 46);
    EXPECT_EQ(console_screen().cursor_visible, 1);
}

struct MaskCase {
    const char* name;
    std::string keys;  // typed into a fresh mask
    std::string shown;  // columns 46..65 afterwards
    int cursor;         // the cursor's column
};

TEST_F(SearchScreenTest, PositionMaskTakesOnlyWhatEachPlaceAccepts) {
    const MaskCase cases[] = {
        {"latitude tens refuse 9", "9", "  \xf8   '       \xf8   ' ", 46},
        {"latitude to the hemisphere", "4851", "48\xf8 51'       \xf8   ' ", 53},
        {"minutes tens refuse 6", "486", "48\xf8   '       \xf8   ' ", 50},
        {"hemisphere refuses E", "4851E", "48\xf8 51'       \xf8   ' ", 53},
        {"longitude hundreds refuse 2", "4851N2", "48\xf8 51'N      \xf8   ' ", 57},
        {"after hundreds 1, tens refuse 8", "4851N18", "48\xf8 51'N   1  \xf8   ' ", 58},
        {"after hundreds 1, tens take 7", "4851N179", "48\xf8 51'N   179\xf8   ' ", 62},
        {"O is taken as W", "4851N00221O", "48\xf8 51'N   002\xf8 21'W", 66},
        {"S and E", "0000S00000E", "00\xf8 00'S   000\xf8 00'E", 66},
        {"nothing after the last field", "4851N00221E5", "48\xf8 51'N   002\xf8 21'E", 66},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        choose(3);
        type_position(c.keys);
        at([&] {
            EXPECT_EQ(row_text(5, 46, 65), c.shown);
            EXPECT_EQ(console_cursor_x(), c.cursor);
            EXPECT_EQ(window_slots[2].is_open, 0);
        });
        run();
    }
}

TEST_F(SearchScreenTest, BackspaceStepsBackOverTheFixedSymbols) {
    choose(3);
    type_position("4851N");
    backspace();
    at([] {
        // The letter is erased and the cursor stands on it.
        EXPECT_EQ(row_text(5, 46, 65), "48\xf8 51'       \xf8   ' ");
        EXPECT_EQ(console_cursor_x(), 53);
        EXPECT_EQ(headless_attr(53, 5), 0x8E);
    });
    type_position("N00221W");
    backspace();
    at([] {
        EXPECT_EQ(console_cursor_x(), 65);
        EXPECT_EQ(headless_char(65, 5), ' ');
    });
    // Column by column back to the start; one more does nothing.
    for (int expected : {63, 62, 59, 58, 57, 53, 51, 50, 47, 46, 46}) {
        backspace();
        at([expected] {
            EXPECT_EQ(console_cursor_x(), expected);
            EXPECT_EQ(headless_char(expected, 5), ' ');
            EXPECT_EQ(headless_attr(expected, 5), 0x8E);
        });
    }
    at([] { EXPECT_EQ(row_text(5, 46, 65), "  \xf8   '       \xf8   ' "); });
    // Enter is refused until the mask is complete again.
    type_position("4107N10520");
    enter();
    at([] { EXPECT_EQ(window_slots[2].is_open, 0); });
    run();
}

TEST_F(SearchScreenTest, PositionAnswersTheThreeNearestAndAsksAgain) {
    choose(3);
    type_position("4107N10520W");  // the position of the first XWSF
    enter();
    at([] { check_first_position_answer(); });
    run();
}

void check_first_position_answer() {
    EXPECT_EQ(window_slots[2].title, "|Resultats pour 041 07N 105 20W|");
    const Lines lines = slot_lines(2);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], "Pays: ZEQUORA\tEtat: WEST QUARRY (WQ)");
    EXPECT_EQ(lines[2], "WELLSPRING FIELD");
    EXPECT_EQ(lines[3], "Position: 41 07N 105 20W Distance:    0 km");
    EXPECT_EQ(lines[6], "QUARRY TOWN");
    EXPECT_EQ(lines[10], "CAPITAL FIELD");
    // The tab moves to the console's tab stop: "Etat:" starts in column 49.
    EXPECT_EQ(row_text(11, 34, 46), "Pays: ZEQUORA");
    EXPECT_EQ(row_text(11, 49, 70), "Etat: WEST QUARRY (WQ)");
    // The answer stays, inactive; a fresh mask is active.
    EXPECT_EQ(active_window, 1);
    EXPECT_EQ(window_slots[1].title, "|Recherche par position|");
    EXPECT_EQ(console_cursor_x(), 46);
    EXPECT_EQ(row_text(5, 46, 65), "  \xf8   '       \xf8   ' ");
    EXPECT_EQ(console_screen().cursor_visible, 1);
    EXPECT_EQ(search_mode, 3);
}

TEST_F(SearchScreenTest, PositionAnswerShowsTheMeasuredLineOfADuplicateCode) {
    choose(3);
    type_position("4002N10001W");  // the second XWSF, which the index does not hold
    enter();
    run();
    check_duplicate_answer();
}

void check_duplicate_answer() {
    const Lines lines = slot_lines(2);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Pays: ZEQUORA\tEtat: EASTERN QUARRY REG (EQ)");
    EXPECT_EQ(lines[2], "SECOND WELLSPRIN");
    EXPECT_EQ(lines[3], "Position: 40 02N 100 01W Distance:    0 km");
    // The tab line stops before the window's inner right column.
    EXPECT_EQ(row_text(11, 49, 76), "Etat: EASTERN QUARRY REG (EQ");
    EXPECT_EQ(headless_char(77, 11), ' ');
    EXPECT_EQ(headless_char(78, 11), 186);
}

TEST_F(SearchScreenTest, PositionTiesKeepFileOrderAndShortFilesAreIncomplete) {
    // Two airports at the same distance from the query, and only two lines.
    const std::string stations = "ALPHA\nCD\n" + station_line("  ", "FIRST", "AAA1", "10 00N", "010 00E", "ZQ") + "\n" +
                                 station_line("  ", "SECOND", "AAA2", "10 00S", "010 00E", "ZQ") + "\n\n";
    build_fixture(stations);
    choose(3);
    type_position("0000N01000E");
    enter();
    run();
    const Lines lines = slot_lines(2);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], "FIRST");
    EXPECT_EQ(lines[3], "Position: 10 00N 010 00E Distance: 1113 km");
    EXPECT_EQ(lines[6], "SECOND");
    EXPECT_EQ(lines[7], "Position: 10 00S 010 00E Distance: 1113 km");
    EXPECT_EQ(lines[8], " ");
    EXPECT_EQ(lines[9], "Reference d'aeroport incomplete");
}

TEST_F(SearchScreenTest, F12AndTabLeaveThePositionMask) {
    choose(3);
    type_position("48");
    tab();
    at([] {
        EXPECT_EQ(active_window, 0);  // no answer window: TAB goes back to the menu
        EXPECT_EQ(console_screen().cursor_visible, 0);
    });
    tab();
    at([] {
        check_mask_drawn();
        EXPECT_EQ(active_window, 1);
    });
    f12();
    at([] { EXPECT_EQ(menu_level, 0); });
    run();
}

// --- Search by country -----------------------------------------------------

TEST_F(SearchScreenTest, CountryListGroupsStatesWithTheirTotals) {
    choose(1);
    headless_type("z1q");  // the digit is ignored
    enter();
    run();
    EXPECT_EQ(active_window, 2);
    EXPECT_EQ(window_slots[2].title, "|Liste pour ZEQUORA|");
    EXPECT_TRUE(framed_at(33, 78, 9, 23));
    Lines expected = ZEQUORA_GROUPS;
    expected.push_back("Total pour ZEQUORA: 5");
    EXPECT_EQ(slot_lines(2), expected);
    EXPECT_EQ(row_text(5, 66, 67), "ZQ");
}

TEST_F(SearchScreenTest, CountryListsWithoutStatesAndUnknownCountries) {
    struct Case {
        const char* code;
        const char* title;
        Lines lines;
    } cases[] = {
        {"NZ", "|Liste pour NORTH ZEQUORA|",
         {"NORTHPORT        NZNP 60 00N 010 00E", "ICEFIELD         NZIF 61 30S 011 15E", "Total pour NORTH ZEQUORA: 2"}},
        {"OS", "|Liste pour OSTLAND|",
         {"Etat: LONE (LS)", "LONE AIRFIELD    XLS1 10 00S 020 00W", "Total pour l'etat: 1", " ", "Total pour OSTLAND: 1"}},
        {"QQ", "|Liste pour  |", {"NOWHERE STRIP    QQA1 00 00N 000 00E", "Total pour  : 1"}},
        {"XY", "|Erreur|", {" ", "Pays non trouve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        restart();
        choose(1);
        headless_type(c.code);
        enter();
        at([&] {
            EXPECT_EQ(window_slots[2].title, c.title);
            EXPECT_EQ(slot_lines(2), c.lines);
        });
        run();
    }
    // After "Pays non trouve" a new pass waits for a code, the error shown.
    restart();
    choose(1);
    headless_type("XY");
    enter();
    at([] {
        EXPECT_EQ(active_window, 1);
        EXPECT_TRUE(framed_at(20, 60, 12, 16));
        EXPECT_EQ(console_cursor_x(), 66);
        EXPECT_EQ(row_text(5, 66, 67), "  ");
    });
    run();
}

// --- Search by state -------------------------------------------------------

TEST_F(SearchScreenTest, StateSearchAsksTheStateThenLists) {
    choose(2);
    headless_type("ZQ");
    enter();
    at([] {
        EXPECT_EQ(row_text(4, 45, 64), "Entrez le code pays:");
        EXPECT_EQ(row_text(4, 66, 67), "ZQ");
        EXPECT_EQ(row_text(5, 50, 62), "Pays: ZEQUORA");
        EXPECT_EQ(row_text(6, 45, 64), "Entrez le code etat:");
        EXPECT_EQ(console_cursor_x(), 66);
        EXPECT_EQ(console_cursor_y(), 6);
        EXPECT_EQ(console_screen().cursor_visible, 1);
        EXPECT_EQ(headless_attr(66, 6), 0x8E);
        EXPECT_EQ(headless_attr(67, 6), 0x8E);
    });
    escape();  // ignored in the state field
    headless_type("e4q");
    backspace();
    headless_type("Q");
    enter();
    run();
    EXPECT_EQ(active_window, 2);
    EXPECT_EQ(window_slots[2].title, "|Liste pour EASTERN QUARRY REG|");
    const Lines expected = {"EASTGATE         XEQG 40 01N 100 00W", "SECOND WELLSPRIN XWSF 40 02N 100 01W",
                            "Total pour l'etat: 2"};
    EXPECT_EQ(slot_lines(2), expected);
    EXPECT_EQ(row_text(6, 66, 67), "EQ");
}

TEST_F(SearchScreenTest, StateSearchRefusals) {
    struct Case {
        const char* country;
        const char* state;  // null: refused at the country
        const char* message;
    } cases[] = {
        {"NZ", nullptr, "Le pays ne comporte aucun etat"},
        {"QQ", nullptr, "Pays non trouve"},
        {"XY", nullptr, "Pays non trouve"},
        {"ZQ", "XX", "Etat non trouve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + (c.state ? c.state : ""));
        restart();
        choose(2);
        headless_type(c.country);
        enter();
        if (c.state) {
            headless_type(c.state);
            enter();
        }
        at([&] {
            EXPECT_EQ(window_slots[2].title, "|Erreur|");
            EXPECT_EQ(slot_lines(2), (Lines{" ", c.message}));
            EXPECT_TRUE(framed_at(20, 60, 12, 16));
            // A new pass: the country field again, empty.
            EXPECT_EQ(active_window, 1);
            EXPECT_EQ(slot_lines(1), (Lines{"Entrez le code pays:   "}));
            EXPECT_EQ(console_cursor_x(), 66);
            EXPECT_EQ(console_cursor_y(), 4);
        });
        run();
    }
}

TEST_F(SearchScreenTest, EscapeInTheCountryFieldLeavesTheScreenAsItIs) {
    choose(2);
    headless_type("Z");
    escape();
    headless_type("Q");  // the main loop takes no letters
    at([] {
        // Back in the main loop: the window stays, with the letter typed.
        EXPECT_EQ(window_slots[1].is_open, 1);
        EXPECT_EQ(active_window, 1);
        EXPECT_EQ(row_text(4, 66, 67), "Z ");
    });
    run();
}

// --- Full listing ----------------------------------------------------------

TEST_F(SearchScreenTest, ListingGroupsEveryCountryAndScrolls) {
    choose(4);
    at([] { check_listing(); });
    run();
}

void check_listing() {
    EXPECT_EQ(search_mode, -1);
    EXPECT_EQ(active_window, 1);
    EXPECT_EQ(window_slots[1].title, "|Listing de tous les aeroports|");
    EXPECT_TRUE(framed_at(33, 78, 2, 23));
    Lines expected = {"Pays: ZEQUORA"};
    expected.insert(expected.end(), ZEQUORA_GROUPS.begin(), ZEQUORA_GROUPS.end());
    expected.insert(expected.end(), {
        "Total pour le pays: 5",
        " ",
        "Pays: NORTH ZEQUORA",
        "NORTHPORT        NZNP 60 00N 010 00E",
        "ICEFIELD         NZIF 61 30S 011 15E",
        "Total pour le pays: 2",
        " ",
        "Pays: OSTLAND",
        "Etat: LONE (LS)",
        "LONE AIRFIELD    XLS1 10 00S 020 00W",
        "Total pour l'etat: 1",
        " ",
        "Total pour le pays: 1",
        " ",
        "Pays:  ",
        "NOWHERE STRIP    QQA1 00 00N 000 00E",
        "Total pour le pays: 1",
        " ",
        "Total tous pays: 9",
    });
    EXPECT_EQ(slot_lines(1), expected);
    EXPECT_EQ(row_text(3, 50, 62), "Pays: ZEQUORA");
}

TEST_F(SearchScreenTest, ListingScrollsToItsEndAndBack) {
    choose(4);
    // Page Down to the end shows the total on the row above the last; Page
    // Up comes back to the top.
    page_down();
    page_down();
    at([] {
        EXPECT_EQ(window_slots[1].scroll_offset, 12);
        EXPECT_EQ(row_text(21, 34, 51), "Total tous pays: 9");
        EXPECT_EQ(row_text(22, 34, 77), std::string(44, ' '));
    });
    up();
    at([] { EXPECT_EQ(window_slots[1].scroll_offset, 11); });
    page_up();
    page_up();
    at([] {
        EXPECT_EQ(window_slots[1].scroll_offset, 0);
        EXPECT_EQ(row_text(3, 50, 62), "Pays: ZEQUORA");
    });
    // TAB goes to the menu and back to the listing, never restarting it.
    tab();
    at([] { EXPECT_EQ(active_window, 0); });
    tab();
    at([] {
        EXPECT_EQ(active_window, 1);
        EXPECT_EQ(window_slots[1].line_count, 31);
    });
    run();
}

TEST_F(SearchScreenTest, ListingOfAnEmptyFileGivesItsTotal) {
    build_fixture("! nothing\n");
    choose(4);
    run();
    EXPECT_EQ(slot_lines(1), (Lines{"Total tous pays: 0"}));
}

// --- Missing files ---------------------------------------------------------

void expect_missing_window(int slot, const char* text) {
    EXPECT_EQ(window_slots[slot].title, "|Erreur|");
    EXPECT_EQ(slot_lines(slot), (Lines{" ", text, "Passez d'abord par le menu de creation."}));
    EXPECT_TRUE(framed_at(17, 63, 12, 17));
}

TEST_F(SearchScreenTest, MissingAirportFileShowsTheErrorAndTheInputAgain) {
    std::filesystem::remove(AIRPORT_FILE);
    struct Case {
        int row;
        const char* keys;
        int slot;
    } cases[] = {
        {0, "XWSF", 2}, {1, "ZQ", 2}, {3, "4107N10520W", 2}, {4, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        restart();
        choose(c.row);
        headless_type(c.keys);
        if (*c.keys) enter();
        at([&] {
            expect_missing_window(c.slot, "Fichier aeroports.txt ou index non trouve");
            if (c.row == 4) {
                EXPECT_EQ(active_window, 0);  // the listing hands the keys back to the menu
            } else {
                EXPECT_EQ(active_window, 1);  // the search's input window again, empty
                EXPECT_EQ(console_screen().cursor_visible, 1);
                EXPECT_EQ(window_slots[1].line_count, c.row == 3 ? 1 : 2);
            }
        });
        run();
    }
    // The state search: after both codes (the state file is there).
    restart();
    choose(2);
    headless_type("ZQ");
    enter();
    headless_type("WQ");
    enter();
    at([] {
        expect_missing_window(2, "Fichier aeroports.txt ou index non trouve");
        EXPECT_EQ(active_window, 1);
        EXPECT_EQ(slot_lines(1), (Lines{"Entrez le code pays:   "}));
        EXPECT_EQ(console_cursor_x(), 66);
        EXPECT_EQ(console_cursor_y(), 4);
    });
    run();
}

TEST_F(SearchScreenTest, MissingAirportFileAgainAndAgainThenF12LeavesEveryLevel) {
    std::filesystem::remove(AIRPORT_FILE);
    choose(0);
    for (int i = 0; i < 3; ++i) {
        headless_type("XWSF");
        enter();
    }
    f12();
    at([] {
        EXPECT_EQ(menu_level, 0);
        EXPECT_EQ(active_window, 0);
        EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
        for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0) << slot;
    });
    run();
    // Nothing was drawn over the main menu once its screens were left.
    EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0) << slot;
    EXPECT_EQ(headless_attr(40, 20) >> 4, 3);
}

TEST_F(SearchScreenTest, MissingStateFileInTheCodeSearch) {
    std::filesystem::remove(STATE_FILE);
    choose(0);
    headless_type("XWSF");
    enter();
    at([] {
        expect_missing_window(3, "Fichier etats.txt non trouve");
        EXPECT_EQ(active_window, 1);  // the search runs again under the error
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: ZEQUORA"}));
    });
    // TAB straight away: the first answer is finished, then a new pass.
    tab();
    at([] {
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: ZEQUORA", "Etat: non trouve (WQ)", "WELLSPRING FIELD",
                                        "Position: 41 07N 105 20W"}));
        expect_code_prompt();
    });
    run();
}

TEST_F(SearchScreenTest, AnAnswerGivenUnderAMissingFileWindowIsNotWrittenOver) {
    std::filesystem::remove(STATE_FILE);
    choose(0);
    headless_type("XWSF");
    enter();
    headless_type("NZNP");  // answered by the screen run again
    enter();
    tab();
    at([] {
        // The first query's screen, whose answer window was replaced,
        // writes nothing more: slot 2 holds the second answer alone, and
        // the error window went with the answer it lay over. (TAB made
        // slot 2 active; the error window's last TAB step then made the
        // menu active.)
        EXPECT_EQ(window_slots[2].title, "|Resultat pour NZNP|");
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: NORTH ZEQUORA", "NORTHPORT", "Position: 60 00N 010 00E"}));
        EXPECT_EQ(window_slots[3].is_open, 0);
        EXPECT_EQ(active_window, 0);
        EXPECT_EQ(row_text(14, 11, 29), "Pays: NORTH ZEQUORA");
    });
    run();
}

TEST_F(SearchScreenTest, MissingStateFileInTheListsShowsItsWindowAtTheHeadings) {
    std::filesystem::remove(STATE_FILE);
    choose(1);
    headless_type("OS");
    enter();
    at([] {
        expect_missing_window(3, "Fichier etats.txt non trouve");
        EXPECT_EQ(slot_lines(2), Lines{});  // the heading waits for the screen run again
        EXPECT_EQ(active_window, 1);
    });
    tab();
    at([] {
        EXPECT_EQ(slot_lines(2), (Lines{"Etat: non trouve (LS)", "LONE AIRFIELD    XLS1 10 00S 020 00W",
                                        "Total pour l'etat: 1", " ", "Total pour OSTLAND: 1"}));
    });
    run();

    restart();
    choose(4);
    at([] {
        // The listing is complete, every state heading filled with "non trouve".
        const Lines listing = slot_lines(1);
        ASSERT_EQ(listing.size(), 31u);
        EXPECT_EQ(listing[1], "Etat: non trouve (WQ)");
        EXPECT_EQ(listing[20], "Etat: non trouve (LS)");
        EXPECT_EQ(listing.back(), "Total tous pays: 9");
        expect_missing_window(3, "Fichier etats.txt non trouve");
        EXPECT_EQ(active_window, 0);
    });
    run();
}

TEST_F(SearchScreenTest, MissingCountryFileLeavesTheNamesBlank) {
    std::filesystem::remove(COUNTRY_FILE);
    choose(0);
    headless_type("NZNP");
    enter();
    at([] {
        // The marker's line feed never reaches the window.
        EXPECT_EQ(slot_lines(2)[1], "Pays:  ");
        EXPECT_EQ(row_text(14, 11, 17), "Pays:  ");
        EXPECT_EQ(row_text(15, 11, 14), "    ");
    });
    run();
    // The state search then says that the country has no state.
    restart();
    choose(2);
    headless_type("XY");  // in no file: with the country list missing, it "has no state"
    enter();
    at([] { EXPECT_EQ(slot_lines(2), (Lines{" ", "Le pays ne comporte aucun etat"})); });
    run();
}

// --- F12 and TAB at every step ----------------------------------------------

struct StepCase {
    const char* name;
    int row;           // the search menu entry
    const char* keys;  // typed before F12 or TAB
    int windows;       // the search's windows then open (input, and an answer or error)
};

const StepCase EVERY_STEP[] = {
    {"code field, empty", 0, "", 1},
    {"code field, half typed", 0, "XW", 1},
    {"code field after an answer", 0, "XWSF\r", 2},
    {"country field", 1, "Z", 1},
    {"country field after a refusal", 1, "XY\r", 2},
    {"state search, country field", 2, "Z", 1},
    {"state search, state field", 2, "ZQ\rW", 1},
    {"state search after a refusal", 2, "NZ\r", 2},
    {"position mask", 3, "4851N0", 1},
    {"position mask after an answer", 3, "4107N10520W\r", 2},
};

TEST_F(SearchScreenTest, F12AtEveryStepGoesBackToTheMainMenu) {
    for (const StepCase& c : EVERY_STEP) {
        SCOPED_TRACE(c.name);
        restart();
        choose(c.row);
        headless_type(c.keys);
        f12();
        headless_type("ZQ");  // typed on the main menu: nothing happens
        at([] {
            EXPECT_EQ(menu_level, 0);
            EXPECT_EQ(search_mode, -1);
            EXPECT_EQ(active_window, 0);
            EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
            for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0) << slot;
            EXPECT_EQ(console_screen().cursor_visible, 0);
        });
        run();
    }
}

TEST_F(SearchScreenTest, TabAtEveryStepCyclesBackToAFreshInput) {
    for (const StepCase& c : EVERY_STEP) {
        SCOPED_TRACE(c.name);
        restart();
        choose(c.row);
        headless_type(c.keys);
        // From the input window through the open windows to the menu, then
        // a fresh start of the same search.
        for (int i = 0; i < c.windows; ++i) tab();
        at([] { EXPECT_EQ(active_window, 0); });
        tab();
        at([&c] {
            EXPECT_EQ(active_window, 1);
            EXPECT_EQ(search_mode, c.row);
            EXPECT_EQ(console_screen().cursor_visible, 1);
            const int first_field[4][2] = {{65, 5}, {66, 5}, {66, 4}, {46, 5}};
            EXPECT_EQ(console_cursor_x(), first_field[c.row][0]);
            EXPECT_EQ(console_cursor_y(), first_field[c.row][1]);
        });
        run();
    }
}

// --- A long session ---------------------------------------------------------

// Runs body on a thread whose stack is small, so that a stack that grows with
// each query overflows long before the session ends.
void run_on_small_stack(const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 4u << 20);
    pthread_t thread;
    auto call = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Scripts queries in batches of 1000, each batch ending in a checkpoint
// that scripts the next, until count queries are scripted.
void script_queries(int count, const std::function<void()>& one_query, int& done) {
    const int batch = std::min(1000, count - done);
    for (int i = 0; i < batch; ++i) one_query();
    done += batch;
    if (done < count) at([count, &one_query, &done] { script_queries(count, one_query, done); });
}

constexpr int LONG_SESSION_QUERIES = 100000;

TEST_F(SearchScreenTest, AHundredThousandPositionQueriesInARow) {
    int done = 0;
    int answers = 0;
    const std::function<void()> query = [&answers] {
        headless_type("4107N10520W");
        enter();
        at([&answers] { answers += window_slots[2].title == "|Resultats pour 041 07N 105 20W|"; });
    };
    choose(3);
    script_queries(LONG_SESSION_QUERIES, query, done);
    at([] { check_first_position_answer(); });
    run_on_small_stack([] { run(); });
    EXPECT_EQ(answers, LONG_SESSION_QUERIES);
}

TEST_F(SearchScreenTest, AHundredThousandCodeQueriesByTabReentry) {
    int done = 0;
    int answers = 0;
    const std::function<void()> query = [&answers] {
        headless_type("XWSF");
        enter();
        at([&answers] { answers += window_slots[2].title == "|Resultat pour XWSF|" && active_window == 1; });
        tab();
        tab();
        tab();
    };
    choose(0);
    script_queries(LONG_SESSION_QUERIES, query, done);
    at([] {
        expect_code_prompt();
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: ZEQUORA", "Etat: WEST QUARRY (WQ)", "WELLSPRING FIELD",
                                        "Position: 41 07N 105 20W"}));
    });
    run_on_small_stack([] { run(); });
    EXPECT_EQ(answers, LONG_SESSION_QUERIES);
}

}  // namespace
