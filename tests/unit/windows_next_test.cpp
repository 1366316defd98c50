// TAB: the order of the open slots, the creation menu, the fresh start of the
// last search from the search menu, and the listing that is never re-entered.
#include "windows_test_support.h"

#include <string>
#include <vector>

namespace {

// Which search screen TAB started, in order, and what was open at that time.
struct ScreenCall {
    int mode;
    int slot1_open;
    int slot2_open;
};
std::vector<ScreenCall> screen_calls;

template <int Mode>
void record_screen() {
    screen_calls.push_back({Mode, window_slots[1].is_open, window_slots[2].is_open});
    // A search screen opens its input window in slot 1, active.
    window_open(1, 35, 75, 3, 6, "Saisie", 1);
}

void install_recorders() {
    const SearchScreen screens[SEARCH_MODES] = {record_screen<0>, record_screen<1>, record_screen<2>, record_screen<3>};
    window_set_search_screens(screens);
}

// Frames of the four slots, apart from each other.
void open_slot(int slot) {
    switch (slot) {
        case 0: window_open(0, 1, 31, 2, 10, "Recherche", 0); break;
        case 1: window_open(1, 35, 75, 3, 6, "Saisie", 0); break;
        case 2: window_open(2, 35, 75, 9, 15, "Resultat", 0); break;
        case 3: window_open(3, 35, 75, 18, 22, "Erreur", 0); break;
    }
}

std::string slots_text(const std::vector<int>& slots) {
    std::string s;
    for (int k : slots) s += std::to_string(k);
    return s;
}

struct CycleCase {
    std::vector<int> open;   // slots open
    int start;               // active slot before the first TAB (-1: none)
    std::vector<int> order;  // active slot after each TAB
};

TEST_F(WindowsTest, TabCyclesThroughOpenSlotsBackToZeroAtTheFirstGap) {
    // clang-format off
    const CycleCase cases[] = {
        {{0}, 0, {0, 0}},
        {{0, 1}, 0, {1, 0, 1}},
        {{0, 1, 2}, 0, {1, 2, 0}},
        {{0, 1, 2, 3}, 0, {1, 2, 3, 0, 1}},
        {{0, 1, 3}, 0, {1, 0, 1}},   // slot 3 is never reached past the closed slot 2
        {{0, 2, 3}, 0, {0}},         // slot 1 closed: slot 0 again
        {{0, 2, 3}, 2, {3, 0}},
        {{0, 1, 2}, -1, {0, 1}},     // no active window: slot 0
        {{0, 1, 2}, 2, {0}},         // slot 3 closed
    };
    // clang-format on
    for (const CycleCase& c : cases) {
        SCOPED_TRACE("open " + slots_text(c.open) + " from " + std::to_string(c.start));
        windows_reset();
        menu_level = 0;
        search_mode = -1;
        for (int k : c.open) open_slot(k);
        if (c.start >= 0) window_activate(c.start);
        for (size_t i = 0; i < c.order.size(); ++i) {
            window_next();
            EXPECT_EQ(active_window, c.order[i]) << "after TAB " << i + 1;
        }
        for (int k : c.open) EXPECT_EQ(window_slots[k].is_open, 1) << "slot " << k;
    }
}

TEST_F(WindowsTest, TabInTheCreationMenuChangesNothingNotEvenTheCursor) {
    menu_level = 1;
    open_main_menu(1);
    window_open(1, 50, 79, 2, 7, "Resultat", 0);
    window_activate(0);
    console_show_cursor(2);
    console_move_cursor(12, 20);
    const auto before = screen_cells();
    window_next();
    EXPECT_TRUE(same_screen(before, screen_cells()));
    EXPECT_EQ(active_window, 0);
    EXPECT_EQ(console_screen().cursor_visible, 1);
    EXPECT_EQ(console_screen().cursor_size, 1);
    EXPECT_EQ(console_cursor_x(), 12);
    EXPECT_EQ(console_cursor_y(), 20);
}

TEST_F(WindowsTest, TabOnTheMainMenuRedrawsItAsItWas) {
    open_main_menu(1);
    window_move_highlight(0);
    const auto before = screen_cells();
    window_next();
    EXPECT_TRUE(same_screen(before, screen_cells()));
    EXPECT_EQ(active_window, 0);
    EXPECT_EQ(console_screen().cursor_visible, 0);
}

TEST_F(WindowsTest, TabFromTheSearchMenuStartsTheLastSearchAfresh) {
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE("search mode " + std::to_string(mode));
        windows_reset();
        install_recorders();
        screen_calls.clear();
        menu_level = 2;
        search_mode = mode;
        open_slot(0);
        open_slot(1);
        window_add_line("ABCD", 0, 0, 1);
        open_slot(2);
        window_activate(0);
        window_next();
        ASSERT_EQ(screen_calls.size(), 1u);
        EXPECT_EQ(screen_calls[0].mode, mode);
        EXPECT_EQ(screen_calls[0].slot1_open, 0);  // the old input window went first
        EXPECT_EQ(screen_calls[0].slot2_open, 1);  // the answer stays until replaced
        EXPECT_EQ(window_slots[1].line_count, 0);
        EXPECT_EQ(active_window, 1);
    }
}

TEST_F(WindowsTest, TabAfterTheListingReturnsToItWithoutStartingAnything) {
    install_recorders();
    screen_calls.clear();
    menu_level = 2;
    search_mode = -1;
    open_slot(0);
    window_open(1, 33, 80, 2, 23, "Liste", 0);
    for (int k = 0; k < 30; ++k) window_add_line("ligne", 0, 0, 1);
    window_activate(1);
    window_page(0);
    window_activate(0);
    window_next();
    EXPECT_TRUE(screen_calls.empty());
    EXPECT_EQ(active_window, 1);
    EXPECT_EQ(window_slots[1].scroll_offset, 11);  // the list keeps its place
    EXPECT_EQ(window_slots[1].line_count, 30);

    // Slot 1 closed: slot 0 is simply activated again, whatever the mode.
    search_mode = 2;
    window_close(1);
    window_activate(0);
    window_next();
    EXPECT_TRUE(screen_calls.empty());
    EXPECT_EQ(active_window, 0);
}

}  // namespace
