// The search by position on the headless console: the mask and what each
// place accepts, the three nearest airports, ties and short files, F12 and
// TAB.
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

void check_mask_drawn();
void check_duplicate_answer();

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
    std::string keys;   // typed into a fresh mask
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

}  // namespace
