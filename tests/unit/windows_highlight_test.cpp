// The menu highlight: moves that skip lines which are not selectable, the
// ends of the list, what is redrawn, and the creation menu's result window.
#include "windows_test_support.h"

#include <string>
#include <vector>

namespace {

constexpr int DOWN = 0;
constexpr int UP = 1;

// A menu in slot 0 (frame 15..65 x 8..18, inner 16..64 x 9..17) whose rows
// are selectable as the flags say; row k reads "Ligne k", centred.
void open_menu(const std::vector<int>& selectable) {
    window_open(0, 15, 65, 8, 18, "Menu", 1);
    for (size_t row = 0; row < selectable.size(); ++row) {
        const std::string text = "Ligne " + std::to_string(row);
        window_add_line(text.c_str(), 1, selectable[row], 0);
    }
}

// "Ligne k" (7 characters) starts in column 16 + 1 + (48 - 7) / 2 = 37.
constexpr int LINE_X = 37;
int line_y(int row) { return 9 + row; }

std::string flags_text(const std::vector<int>& flags) {
    std::string s;
    for (int f : flags) s += f ? '1' : '0';
    return s;
}

struct MoveCase {
    std::vector<int> selectable;  // per row
    int start;                    // selected_line before the move
    int direction;
    int expected;  // selected_line after; == start when nothing moves
};

TEST_F(WindowsTest, HighlightMovesToTheNextSelectableLineWithoutWrapping) {
    const std::vector<int> main_menu = {0, 1, 1, 0, 1};
    const std::vector<int> search_menu = {1, 1, 1, 1, 1, 0, 1};
    // clang-format off
    const MoveCase cases[] = {
        {main_menu, 0, DOWN, 1},     // fresh menu: Down reaches the first item
        {main_menu, 1, UP, 1},       // row 0 is a blank: Up does nothing
        {main_menu, 1, DOWN, 2},
        {main_menu, 2, DOWN, 4},     // the blank row 3 is skipped
        {main_menu, 4, UP, 2},
        {main_menu, 4, DOWN, 4},     // last line: no wrap to the top
        {main_menu, 0, UP, 0},       // Up from row 0 is not tried
        {search_menu, 0, DOWN, 1},
        {search_menu, 1, UP, 0},     // how the search menu highlights its first item
        {search_menu, 4, DOWN, 6},
        {search_menu, 6, UP, 4},
        {{1, 0, 0}, 0, DOWN, 0},     // only lines that cannot be chosen below
        {{0, 0, 1}, 0, DOWN, 2},
        {{0, 0, 1}, 2, UP, 2},       // nothing selectable above
        {{1}, 0, DOWN, 0},           // one line: target row 1 does not exist
    };
    // clang-format on
    for (const MoveCase& c : cases) {
        SCOPED_TRACE("rows " + flags_text(c.selectable) + " from " + std::to_string(c.start) +
                     (c.direction == DOWN ? " down" : " up"));
        windows_reset();
        open_menu(c.selectable);
        if (c.start != 0) {
            // Put the highlight on the start row the way a user would.
            while (window_slots[0].selected_line < c.start) window_move_highlight(DOWN);
            ASSERT_EQ(window_slots[0].selected_line, c.start);
        }
        const auto before = screen_cells();
        window_move_highlight(c.direction);
        EXPECT_EQ(window_slots[0].selected_line, c.expected);
        if (c.expected == c.start) {
            EXPECT_TRUE(same_screen(before, screen_cells())) << "nothing may be redrawn";
            continue;
        }
        // The new line in 0x73, the old one back in 0x70, only the text's cells.
        EXPECT_EQ(headless_text(line_y(c.expected), LINE_X, LINE_X + 6), "Ligne " + std::to_string(c.expected));
        for (int x = LINE_X; x < LINE_X + 7; ++x) {
            EXPECT_EQ(headless_attr(x, line_y(c.expected)), 0x73) << x;
            EXPECT_EQ(headless_attr(x, line_y(c.start)), 0x70) << x;
        }
        // Not padded: on the new row only the text's cells change.
        const auto after = screen_cells();
        const int y = line_y(c.expected);
        for (int x = 16; x <= 64; ++x) {
            if (x >= LINE_X && x < LINE_X + 7) continue;
            const size_t i = static_cast<size_t>((y - 1) * 80 + (x - 1));
            EXPECT_EQ(after[i].attr, before[i].attr) << x;
            EXPECT_EQ(after[i].ch, before[i].ch) << x;
        }
        EXPECT_EQ(console_screen().attribute, 0x70);
    }
}

TEST_F(WindowsTest, UnhighlightBlanksTheOldRowBeforeWritingItAgain) {
    open_menu({0, 1, 1});
    // Leftovers on row 0's inner row, as a longer text once drawn there would leave.
    console_set_colors(0x4E);
    console_move_cursor(16, line_y(0));
    console_write_text("RESTE D'UN ANCIEN TEXTE");
    console_move_cursor(60, line_y(0));
    console_write_text("XXXXX");  // up to the inner right column 64
    window_move_highlight(DOWN);
    EXPECT_EQ(window_slots[0].selected_line, 1);
    const std::string expected = std::string(21, ' ') + "Ligne 0" + std::string(21, ' ');
    EXPECT_EQ(headless_text(line_y(0), 16, 64), expected);
    for (int x = 16; x <= 64; ++x) EXPECT_EQ(headless_attr(x, line_y(0)), 0x70) << x;
    EXPECT_EQ(headless_char(65, line_y(0)), 186);  // the frame is kept
}

TEST_F(WindowsTest, AnyMoveInTheCreationMenuClosesTheRunWindow) {
    struct Case {
        int level;
        int start;    // 1: a move happens; 5: Down on the last item, nothing moves
        bool closed;  // slot 1 closed afterwards
    };
    const Case cases[] = {
        {1, 1, true},
        {1, 5, true},  // nothing moved, the result window goes all the same
        {0, 1, false},
        {2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " from row " + std::to_string(c.start));
        windows_reset();
        menu_level = 0;
        open_menu({0, 1, 1, 1, 0, 1});
        while (window_slots[0].selected_line < c.start) window_move_highlight(DOWN);
        window_open(1, 50, 79, 2, 7, "Resultat", 0);
        menu_level = c.level;
        window_move_highlight(DOWN);
        EXPECT_EQ(window_slots[1].is_open, c.closed ? 0 : 1);
        EXPECT_EQ(active_window, 0);
        if (c.closed) {
            EXPECT_EQ(headless_attr(60, 4) >> 4, 3);  // back to the desktop
        }
        menu_level = 0;
    }
}

}  // namespace
