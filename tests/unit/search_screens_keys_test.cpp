// F12 and TAB at every step of every search screen on the headless console.
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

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

}  // namespace
