// The console operations on the in-memory console, read back headless.
#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives drawing, cursor, save/restore and key calls against a screen held in memory and compares
// the cells that result. SetUp gives each test a fresh console through headless_start, and loops
// whose cases must not influence each other call it again. The console calls share one cursor and
// one current attribute, so a colour has to be set before the write or blank that should carry it.
// Results come back through the headless readers or console_screen(). Screen coordinates count
// from 1 with x first, while the vector from cells() counts from 0, row by row.
class ConsoleModel : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }

    // Fills every cell with a pattern that tells cells apart.
    static void fill_pattern() {
        for (int y = 1; y <= CONSOLE_HEIGHT; ++y)
            for (int x = 1; x <= CONSOLE_WIDTH; ++x) {
                // Set for each cell, because a write in column 80 carries the cursor to the next
                // row.
                console_move_cursor(x, y);
                console_set_colors((x * 7 + y * 13) & 0xFF);
                if (x == CONSOLE_WIDTH && y == CONSOLE_HEIGHT) continue;  // writing there would scroll
                // Gives bytes 33 to 252, so no cell holds a space or a control byte, and a blank
                // found later must come from the call under test. The bottom-right cell is skipped
                // and keeps what it had before.
                console_write_char(33 + (x + y * 3) % 220);
            }
    }
    static std::vector<ConsoleCell> cells() {
        const ConsoleScreen& s = console_screen();
        // Treats the rows as one run of 80 * 25 cells, so (x, y) lands at index (y - 1) * 80 + x -
        // 1. The vector is a copy and stays unchanged by later drawing.
        return std::vector<ConsoleCell>(&s.cells[0][0], &s.cells[0][0] + CONSOLE_WIDTH * CONSOLE_HEIGHT);
    }
    // Compares as many cells as a has, so b must be at least as long; two results of cells()
    // always match in size.
    static bool same(const std::vector<ConsoleCell>& a, const std::vector<ConsoleCell>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
        return true;
    }
};

TEST_F(ConsoleModel, SetBackgroundKeepsTheForeground) {
    struct Case {
        int current, background, result;
    };
    // clang-format off
    const Case cases[] = {
        {0x0F, 3, 0x3F}, {0x70, 0, 0x00}, {0x07, 7, 0x77}, {0x8E, 3, 0x3E},
        {0x7F, 15, 0xFF}, {0x00, 8, 0x80},
        {0x1234, 0, 0x04},  // the high bits go with the old background
    };
    // clang-format on
    for (const Case& c : cases) {
        console_set_colors(c.current);
        console_set_background(c.background);
        // The current attribute shows only in cells drawn with it, so one blanked cell makes it
        // readable. For 0x0F with background 3, the low four bits F stay and 3 goes above them:
        // 0x3F.
        console_blank_box(1, 1, 1, 1);
        EXPECT_EQ(headless_attr(1, 1), c.result & 0xFF) << std::hex << c.current << " bg " << c.background;
    }
}

TEST_F(ConsoleModel, BlankBoxFillsClipsAndPlacesTheCursor) {
    fill_pattern();
    console_set_colors(0x3F);
    console_blank_box(10, 5, 12, 6);
    for (int y = 4; y <= 7; ++y)
        for (int x = 9; x <= 13; ++x) {
            // The loop also covers a border one cell wide around the box. Comparing with in makes
            // a missed cell inside fail as well as a changed cell outside.
            const bool in = x >= 10 && x <= 12 && y >= 5 && y <= 6;
            EXPECT_EQ(headless_char(x, y) == ' ' && headless_attr(x, y) == 0x3F, in) << x << "," << y;
        }
    EXPECT_EQ(console_cursor_x(), 10);
    EXPECT_EQ(console_cursor_y(), 5);

    // The status row.
    console_set_colors(0x0F);
    // Covers the bottom-right cell too: blanking it does not scroll, unlike writing a character
    // there, and the cursor ends at the start of the box.
    console_blank_box(1, 25, 80, 25);
    EXPECT_EQ(headless_text(25), std::string(80, ' '));
    EXPECT_EQ(headless_attr(80, 25), 0x0F);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 25);

    // Erasing the cell left of the cursor, as the input fields do.
    console_move_cursor(30, 12);
    console_write_text("AB");
    // After "AB" the cursor is at column 32, so the box is column 31 alone: B goes and the cursor
    // lands where it stood.
    console_blank_box(console_cursor_x() - 1, console_cursor_y(), console_cursor_x() - 1, console_cursor_y());
    EXPECT_EQ(headless_text(12, 30, 31), "A ");
    EXPECT_EQ(console_cursor_x(), 31);

    // Reaching past the screen: only the cells inside change.
    console_set_colors(0x1E);
    console_blank_box(78, 24, 90, 30);
    EXPECT_EQ(headless_attr(78, 24), 0x1E);
    EXPECT_EQ(headless_attr(80, 25), 0x1E);
    // The pattern gave this cell 77 * 7 + 24 * 13 = 851, which is 0x53 in its low byte, so it
    // cannot pass for 0x1E by chance.
    EXPECT_NE(headless_attr(77, 24), 0x1E);
    EXPECT_EQ(console_cursor_x(), 78);
}

TEST_F(ConsoleModel, ClearAllBlanksInTheCurrentAttribute) {
    fill_pattern();
    console_set_colors(0x07);
    console_move_cursor(40, 20);
    console_clear_all();
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(headless_text(y), std::string(80, ' '));
    EXPECT_EQ(headless_attr(80, 25), 0x07);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);
}

TEST_F(ConsoleModel, MoveCursorOutsideTheScreenIsRefused) {
    console_move_cursor(5, 6);
    // Each position but the last is just one step outside an edge. The cursor must stay at 5,6,
    // not be pulled to the nearest valid cell.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
        console_move_cursor(x, y);
        EXPECT_EQ(console_cursor_x(), 5);
        EXPECT_EQ(console_cursor_y(), 6);
    }
}

// Tab stops are at columns 1, 9, 17 and so on up to 73. In "ab\tc" from column 10, a and b bring
// the cursor to 12, the tab to 17 and c to 18.
TEST_F(ConsoleModel, WriteCharControlBytesWrapAndScroll) {
    struct Case {
        int x, y;          // cursor before
        std::string text;  // bytes written
        int end_x, end_y;  // cursor after
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, "abc", 4, 1},
        {5, 3, "\n", 1, 4},
        {5, 3, "\r", 1, 3},
        {1, 2, "\t", 9, 2},
        {8, 2, "\t", 9, 2},
        {9, 2, "\t", 17, 2},
        {10, 2, "ab\tc", 18, 2},
        {75, 2, "\t", 1, 3},    // no tab stop left on the row
        {4, 2, "\b", 3, 2},
        {1, 2, "\b", 1, 2},     // nothing left of column 1
        {4, 2, "\a", 4, 2},     // the bell writes nothing
        {79, 2, "xy", 1, 3},    // after column 80, the next row
        {80, 24, "z", 1, 25},
    };
    // clang-format on
    for (const Case& c : cases) {
        headless_start();
        console_move_cursor(c.x, c.y);
        console_write_text(c.text.c_str());
        EXPECT_EQ(console_cursor_x(), c.end_x) << "at " << c.x << "," << c.y << " text of " << c.text.size();
        EXPECT_EQ(console_cursor_y(), c.end_y) << "at " << c.x << "," << c.y << " text of " << c.text.size();
    }

    headless_start();
    console_set_colors(0x8E);
    console_move_cursor(79, 2);
    // x and y fill columns 79 and 80, the cursor wraps to row 3, and the tab takes it to column 9,
    // where q is written.
    console_write_text("xy\tq");
    EXPECT_EQ(headless_text(2, 79, 80), "xy");
    EXPECT_EQ(headless_attr(80, 2), 0x8E);
    EXPECT_EQ(headless_text(3, 1, 9), "        q");
    EXPECT_EQ(headless_attr(1, 3), 0x07);  // a tab moves, it writes nothing

    // Past the bottom-right cell the screen scrolls up one row.
    headless_start();
    console_move_cursor(1, 1);
    console_write_text("top");
    console_move_cursor(1, 25);
    console_write_text("bottom");
    // Set before the last write so that the row uncovered by the scroll can be told apart: it is
    // blanked in the attribute current at that moment.
    console_set_colors(0x1F);
    console_move_cursor(80, 25);
    console_write_char('!');
    EXPECT_EQ(headless_text(1, 1, 3), "   ");
    EXPECT_EQ(headless_text(24, 1, 6), "bottom");
    EXPECT_EQ(headless_char(80, 24), '!');
    EXPECT_EQ(headless_text(25), std::string(80, ' '));
    EXPECT_EQ(headless_attr(1, 25), 0x1F);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 25);
}

TEST_F(ConsoleModel, PrintfWritesAtTheCursor) {
    console_set_colors(0x70);
    console_move_cursor(3, 4);
    // The result counts characters written: 4 for "code", 1 space, 2 digits and byte 248 make 8,
    // in columns 3 to 10.
    EXPECT_EQ(console_printf("%s %d%c", "code", 42, 248), 8);
    EXPECT_EQ(headless_text(4, 3, 10), "code 42\xf8");
    EXPECT_EQ(headless_attr(10, 4), 0x70);
    // Longer than any internal buffer: it wraps over rows.
    const std::string longer(600, 'k');
    console_move_cursor(1, 5);
    // 600 is 7 * 80 + 40: rows 5 to 11 are filled and row 12 gets 40, leaving the cursor at column
    // 41.
    EXPECT_EQ(console_printf("%s", longer.c_str()), 600);
    EXPECT_EQ(headless_text(11), std::string(80, 'k'));
    EXPECT_EQ(console_cursor_x(), 41);
    EXPECT_EQ(console_cursor_y(), 12);
}

TEST_F(ConsoleModel, ShowCursorModes) {
    struct Case {
        int mode, visible, size;
    };
    // The cases run on one console without a restart, so mode 3 straight after mode 2 also shows
    // the size going back from 1 to 90. Hiding leaves the size at 90.
    const Case cases[] = {{0, 0, 90}, {1, 1, 90}, {2, 1, 1}, {3, 1, 90}, {-1, 1, 90}, {0, 0, 90}};
    for (const Case& c : cases) {
        console_show_cursor(c.mode);
        EXPECT_EQ(console_screen().cursor_visible, c.visible) << c.mode;
        EXPECT_EQ(console_screen().cursor_size, c.size) << c.mode;
    }
}

TEST_F(ConsoleModel, SaveRestoreRoundTripOfTheWholeScreen) {
    fill_pattern();
    console_set_colors(0x8E);
    console_blank_box(20, 10, 40, 10);  // an input field, bit 7 set
    const std::vector<ConsoleCell> before = cells();
    unsigned char box[4000];
    ASSERT_NE(console_save_box(1, 1, 80, 25, box), 0);
    // Black on black differs from the saved picture, and restoring must bring back the stored
    // attributes, not use this current one.
    console_set_colors(0x00);
    console_clear_all();
    console_restore_box(1, 1, 80, 25, box);
    EXPECT_TRUE(same(cells(), before));
    EXPECT_EQ(headless_attr(30, 10), 0x8E);
}

TEST_F(ConsoleModel, SaveBoxLayoutIsRowByRowCharThenAttribute) {
    console_set_colors(0x1A);
    console_move_cursor(5, 3);
    console_write_text("abc");
    console_set_colors(0x8E);
    console_move_cursor(5, 4);
    console_write_text("def");
    unsigned char box[12];
    ASSERT_NE(console_save_box(5, 3, 7, 4, box), 0);
    // Two bytes per cell, three cells per row: d, first in the second row, starts at byte 2 * 3 =
    // 6.
    const unsigned char expected[12] = {'a', 0x1A, 'b', 0x1A, 'c', 0x1A, 'd', 0x8E, 'e', 0x8E, 'f', 0x8E};
    EXPECT_EQ(std::vector<unsigned char>(box, box + 12), std::vector<unsigned char>(expected, expected + 12));

    // Restored elsewhere, the same layout read back.
    console_restore_box(60, 20, 62, 21, box);
    EXPECT_EQ(headless_text(20, 60, 62), "abc");
    EXPECT_EQ(headless_text(21, 60, 62), "def");
    EXPECT_EQ(headless_attr(62, 21), 0x8E);

    // A one-cell rectangle takes two bytes.
    unsigned char one[3] = {0, 0, 0x55};
    ASSERT_NE(console_save_box(6, 4, 6, 4, one), 0);
    EXPECT_EQ(one[0], 'e');
    EXPECT_EQ(one[1], 0x8E);
    EXPECT_EQ(one[2], 0x55);  // nothing past the two bytes
    const unsigned char star[2] = {'*', 0x4F};
    console_restore_box(1, 1, 1, 1, star);
    EXPECT_EQ(headless_char(1, 1), '*');
    EXPECT_EQ(headless_attr(1, 1), 0x4F);
    EXPECT_EQ(headless_char(2, 1), ' ');
}

TEST_F(ConsoleModel, RectanglesPastTheScreen) {
    fill_pattern();
    const std::vector<ConsoleCell> before = cells();
    // A rectangle reaching past the right edge: the cells inside saved and restored.
    unsigned char box[2 * 6 * 2];
    ASSERT_NE(console_save_box(78, 24, 83, 25, box), 0);
    EXPECT_EQ(box[0], headless_char(78, 24));
    // Rows in the buffer keep the requested width of 6 cells, even though only 3 are on screen.
    // Row 25 therefore starts at byte 12; column 80 is its third cell, at byte 16, with the
    // attribute at 17.
    EXPECT_EQ(box[2 * 6 + 4 + 1], headless_attr(80, 25));
    // Wipes the saved cells first, so the values compared below can only come from the restore.
    console_clear_all();
    console_restore_box(78, 24, 83, 25, box);
    EXPECT_EQ(headless_char(78, 24), before[23 * 80 + 77].ch);
    EXPECT_EQ(headless_attr(80, 25), before[24 * 80 + 79].attr);
    EXPECT_EQ(headless_char(77, 24), ' ');
    // Wholly outside, or turned inside out: nothing to read.
    unsigned char spare[8];
    EXPECT_EQ(console_save_box(81, 1, 82, 1, spare), 0);
    // The right edge lies left of the left edge, and the call reports 0 just as it does for a box
    // off the screen.
    EXPECT_EQ(console_save_box(5, 5, 4, 5, spare), 0);
}

TEST_F(ConsoleModel, KeyWaitingSeesTheCodeAfterThePrefix) {
    struct Case {
        std::vector<int> bytes;
    };
    const Case cases[] = {{{224, 134}}, {{0, 59}}, {{224, 72}}};
    for (const Case& c : cases) {
        // The x of the previous case is never read, so each case starts over.
        headless_start();
        headless_key({c.bytes[0], c.bytes[1]}, 0);
        headless_type("x", 1000);
        ASSERT_NE(console_key_waiting(), 0);
        EXPECT_EQ(console_read_key(), c.bytes[0]);
        EXPECT_NE(console_key_waiting(), 0);  // the code is waiting already
        EXPECT_EQ(console_key_waiting(), 1);  // and asking again consumes nothing
        EXPECT_EQ(console_read_key(), c.bytes[1]);
        // The x was queued with 1000 and does not count as waiting yet, so a loop that reads while
        // a key is waiting takes both bytes of the pair and no more.
        EXPECT_EQ(console_key_waiting(), 0);  // draining stops after the pair
    }
}

}  // namespace
