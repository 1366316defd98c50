// Scrolling of the active window: arrow and page keys, the furthest forward
// position, page sizes, what is redrawn.
#include "windows_test_support.h"

#include <string>
#include <vector>

namespace {

constexpr int DOWN = 0;
constexpr int UP = 1;

// A list window in slot 1, frame columns 2..79 and rows top..bottom, holding
// `count` lines "Aeroport k" (not centred), active.
void open_list(int top, int bottom, int count) {
    window_open(1, 2, 79, top, bottom, "Liste", 1);
    for (int k = 0; k < count; ++k) {
        const std::string text = "Aeroport " + std::to_string(k);
        window_add_line(text.c_str(), 0, 0, 1);
    }
}

// The text of inner row y of slot 1 (columns 3..78), trailing blanks removed.
std::string inner_text(int y) {
    std::string s = headless_text(y, 3, 78);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The inner rows show lines first.. in order, then blanks.
void expect_lines_from(int first, int top, int bottom, int count) {
    for (int y = top; y <= bottom; ++y) {
        const int k = first + (y - top);
        const std::string expected = k < count ? "Aeroport " + std::to_string(k) : "";
        EXPECT_EQ(inner_text(y), expected) << "row " << y;
    }
}

enum Key { ARROW_DOWN, ARROW_UP, PAGE_DOWN, PAGE_UP, HOME, END };

const char* key_name(Key k) {
    switch (k) {
        case ARROW_DOWN: return "Down";
        case ARROW_UP: return "Up";
        case PAGE_DOWN: return "PageDown";
        case PAGE_UP: return "PageUp";
        case HOME: return "Home";
        case END: return "End";
    }
    return "?";
}

void press(Key k) {
    switch (k) {
        case ARROW_DOWN: window_arrow(DOWN); break;
        case ARROW_UP: window_arrow(UP); break;
        case PAGE_DOWN: window_page(DOWN); break;
        case PAGE_UP: window_page(UP); break;
        case HOME: window_home_end(UP); break;
        case END: window_home_end(DOWN); break;
    }
}

struct Step {
    Key key;
    int offset;  // scroll_offset after the key
};

struct ScrollCase {
    const char* name;
    int top, bottom;  // frame rows
    int count;        // lines in the list
    std::vector<Step> steps;
};

TEST_F(WindowsTest, ScrollingStopsAtTheFurthestForwardPosition) {
    // clang-format off
    const ScrollCase cases[] = {
        // The full listing window: inner rows 3..22, V = 19.
        {"listing of 50, pages", 2, 23, 50,
         {{PAGE_DOWN, 19}, {PAGE_DOWN, 31}, {PAGE_DOWN, 31}, {PAGE_UP, 12}, {PAGE_UP, 0}, {PAGE_UP, 0}}},
        {"listing of 50, arrows", 2, 23, 50,
         {{ARROW_DOWN, 1}, {ARROW_DOWN, 2}, {ARROW_UP, 1}, {ARROW_UP, 0}, {ARROW_UP, 0}}},
        {"listing of 50, arrows to the end", 2, 23, 50,
         {{PAGE_DOWN, 19}, {PAGE_DOWN, 31}, {ARROW_DOWN, 31}, {ARROW_UP, 30}, {PAGE_DOWN, 31}}},
        {"20 lines, V = 19", 2, 23, 20, {{ARROW_DOWN, 1}, {ARROW_DOWN, 1}, {PAGE_DOWN, 1}, {ARROW_UP, 0}}},
        {"20 lines, page", 2, 23, 20, {{PAGE_DOWN, 1}, {PAGE_DOWN, 1}, {PAGE_UP, 0}}},
        {"V lines do not scroll", 2, 23, 19, {{ARROW_DOWN, 0}, {PAGE_DOWN, 0}}},
        {"fewer lines", 2, 23, 3, {{ARROW_DOWN, 0}, {PAGE_DOWN, 0}, {ARROW_UP, 0}}},
        {"empty list", 2, 23, 0, {{ARROW_DOWN, 0}, {PAGE_DOWN, 0}}},
        // A small window: inner rows 11..14, V = 3.
        {"10 lines, V = 3", 10, 15, 10,
         {{PAGE_DOWN, 3}, {PAGE_DOWN, 6}, {PAGE_DOWN, 7}, {PAGE_DOWN, 7}, {PAGE_UP, 4}, {PAGE_UP, 1}, {PAGE_UP, 0}}},
        // One inner row (V = 0): the offset always names the line shown.
        {"one inner row", 10, 12, 3,
         {{ARROW_DOWN, 1}, {ARROW_DOWN, 2}, {ARROW_DOWN, 2}, {ARROW_UP, 1}, {PAGE_UP, 1}, {ARROW_UP, 0}}},
        // Home and End: the first line, and where Page Down stops.
        {"listing of 50, Home and End", 2, 23, 50,
         {{END, 31}, {END, 31}, {PAGE_DOWN, 31}, {ARROW_UP, 30}, {HOME, 0}, {HOME, 0}, {PAGE_DOWN, 19}, {END, 31}}},
        {"20 lines, End", 2, 23, 20, {{END, 1}, {ARROW_DOWN, 1}, {HOME, 0}}},
        {"fewer lines, End", 2, 23, 3, {{END, 0}, {HOME, 0}}},
        {"empty list, End", 2, 23, 0, {{END, 0}, {HOME, 0}}},
        {"10 lines, V = 3, End", 10, 15, 10, {{END, 7}, {PAGE_UP, 4}, {HOME, 0}}},
        {"one inner row, End", 10, 12, 3, {{END, 2}, {ARROW_DOWN, 2}, {HOME, 0}}},
    };
    // clang-format on
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        windows_reset();
        open_list(c.top, c.bottom, c.count);
        const int top = c.top + 1, bottom = c.bottom - 1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " " + key_name(s.key));
            press(s.key);
            EXPECT_EQ(window_slots[1].scroll_offset, s.offset);
            expect_list_invariants(1);
            expect_lines_from(s.offset, top, bottom, c.count);
            EXPECT_EQ(window_slots[1].selected_line, 0);
            EXPECT_EQ(window_slots[1].line_count, c.count);
        }
    }
}

TEST_F(WindowsTest, ScrollingThatCannotActRedrawsNothing) {
    struct Case {
        int count;
        Key key;
    };
    // clang-format off
    const Case cases[] = {
        {50, ARROW_UP},   // at offset 0
        {50, PAGE_UP},
        {19, ARROW_DOWN}, // V lines
        {19, PAGE_DOWN},
        {50, HOME},       // at the first line already
        {19, END},        // at the furthest position already
        {3, END},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " lines, " + key_name(c.key));
        windows_reset();
        open_list(2, 23, c.count);
        // A mark inside the window that a redraw would blank.
        console_set_colors(0x4E);
        console_move_cursor(70, 10);
        console_write_char('#');
        const auto before = screen_cells();
        press(c.key);
        EXPECT_TRUE(same_screen(before, screen_cells()));
    }
}

TEST_F(WindowsTest, ScrollRedrawsCentredLinesByThePlacingRule) {
    // Frame 10..31: inner 11..30, W = 19; inner rows 5..6, V = 1.
    window_open(2, 10, 31, 4, 7, "R", 1);
    window_add_line("UN", 1, 0, 2);
    window_add_line("DEUX", 1, 0, 2);
    window_add_line("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 0, 2);
    console_set_colors(0x74);  // the redraw writes in the current colours
    window_arrow(DOWN);
    EXPECT_EQ(window_slots[2].scroll_offset, 1);
    EXPECT_EQ(headless_text(5, 11, 30), std::string(8, ' ') + "DEUX" + std::string(8, ' '));  // 11 + 1 + (19 - 4) / 2
    EXPECT_EQ(headless_text(6, 11, 30), " ABCDEFGHIJKLMNOPQRS");  // W characters from left + 1
    EXPECT_EQ(headless_attr(20, 5), 0x74);
    EXPECT_EQ(headless_attr(11, 5), 0x74);  // the inner area is blanked in them too
    EXPECT_EQ(headless_char(31, 6), 186);
}

TEST_F(WindowsTest, ArrowsMoveTheHighlightInSlotZeroAndPagesDoNothingThere) {
    open_main_menu();
    window_move_highlight(DOWN);
    window_open(1, 2, 79, 17, 21, "Liste", 0);
    for (int k = 0; k < 10; ++k) window_add_line("x", 0, 0, 1);
    window_activate(0);

    window_arrow(DOWN);
    EXPECT_EQ(window_slots[0].selected_line, 2);
    EXPECT_EQ(window_slots[0].scroll_offset, 0);
    EXPECT_EQ(window_slots[1].scroll_offset, 0);  // only the active window
    const auto before = screen_cells();
    window_page(DOWN);
    window_page(UP);
    window_home_end(DOWN);  // nor do Home and End
    window_home_end(UP);
    EXPECT_TRUE(same_screen(before, screen_cells()));
    EXPECT_EQ(window_slots[0].selected_line, 2);
    window_arrow(UP);
    EXPECT_EQ(window_slots[0].selected_line, 1);

    // With no active window the keys do nothing at all.
    window_activate(3);
    ASSERT_EQ(active_window, -1);
    const auto idle = screen_cells();
    for (Key k : {ARROW_DOWN, ARROW_UP, PAGE_DOWN, PAGE_UP, HOME, END}) press(k);
    window_redraw(0);
    EXPECT_TRUE(same_screen(idle, screen_cells()));
    EXPECT_EQ(window_slots[0].selected_line, 1);
    EXPECT_EQ(window_slots[1].scroll_offset, 0);
}

TEST_F(WindowsTest, ClosingAScrolledSlotStartsItsNextListAtTheTop) {
    open_list(2, 23, 50);
    window_page(DOWN);
    ASSERT_EQ(window_slots[1].scroll_offset, 19);
    window_close(1);
    open_list(2, 23, 30);
    EXPECT_EQ(window_slots[1].scroll_offset, 0);
    expect_list_invariants(1);
    expect_lines_from(0, 3, 22, 30);
}

}  // namespace
