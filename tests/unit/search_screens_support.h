// Shared set-up for the headless tests of the search screens: a scratch
// directory holding a small station list, its country list and every file
// built from them, the search menu on screen, and helpers to script keys and
// read the windows back.
#pragma once

#include "commands/commands.h"
#include "commands/shell_state.h"
#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "windows/windows.h"

#include "data_test_support.h"
#include "search_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace search_test {

// Keys as the console layer delivers them.
inline void enter() { headless_key({13}); }
inline void tab() { headless_key({9}); }
inline void backspace() { headless_key({8}); }
inline void escape() { headless_key({27}); }
inline void f12() { headless_key({224, 134}); }
inline void down() { headless_key({224, 80}); }
inline void up() { headless_key({224, 72}); }
inline void page_down() { headless_key({224, 81}); }
inline void page_up() { headless_key({224, 73}); }
// Checks run at this point of the script, once the keys before it are read
// and the program waits for the next one.
inline void at(std::function<void()> check) { headless_checkpoint(std::move(check)); }

// Writes the fixture and builds every file from it in the current directory.
// The fixture: screen_fixture_stations() (search_test_support.h), without
// HIDDENLAND and XLS2.
inline void build_fixture(const std::string& stations = search_query_test::screen_fixture_stations(),
                          const std::string& countries = search_query_test::SCREEN_FIXTURE_COUNTRIES) {
    write_whole_file(STATION_LIST_FILE, stations);
    write_whole_file(COUNTRY_FILE, countries);
    search_query_test::build_every_file();
}

// The texts of a slot's lines, in order.
inline std::vector<std::string> slot_lines(int slot) {
    std::vector<std::string> lines;
    for (int32_t n = 0; n < window_slots[slot].line_count; ++n) lines.push_back(window_line_text(slot, n));
    return lines;
}

inline void no_saver() {}

// The search menu on the headless console, the screens installed, the
// fixture built in a scratch directory.
class SearchScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        read_command_set_idle_action(no_saver);
        install_search_screens();
        build_fixture();
        menu_level = 2;
        search_mode = -1;
        windows_reset();
        search_menu_show();
    }
    void TearDown() override {
        read_command_set_idle_action(nullptr);
        menu_level = 0;
        search_mode = -1;
        windows_reset();
    }

    // Highlights search menu row (0 code, 1 country, 2 state, 3 position,
    // 4 listing) from row 0 and chooses it.
    static void choose(int row) {
        for (int i = 0; i < row; ++i) down();
        enter();
    }
    // Runs the main loop until the script is used up.
    static void run() { EXPECT_THROW(main_loop(), HeadlessInputExhausted); }
    // The search menu afresh, as after F12 and a new choice.
    static void restart() {
        headless_start();  // a fresh script and clock: no key counts as typed ahead
        windows_reset();
        menu_level = 2;
        search_mode = -1;
        search_menu_show();
    }

    ScratchDir dir_;
};

// The frame corners of a window at columns left..right, rows top..bottom.
inline bool framed_at(int left, int right, int top, int bottom) {
    return headless_char(left, top) == 254 && headless_char(right, top) == 254 && headless_char(left, bottom) == 254 &&
           headless_char(right, bottom) == 254;
}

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

// The cells of row y from left to right as text.
inline std::string row_text(int y, int left, int right) { return headless_text(y, left, right); }

// The code field, empty and active, the cursor in it.
inline void expect_code_prompt() {
    EXPECT_EQ(active_window, 1);
    EXPECT_EQ(window_slots[1].title, "|Recherche par OACI|");
    EXPECT_EQ(row_text(5, 44, 63), "Entrez le code OACI:");
    for (int x = 65; x <= 68; ++x) EXPECT_EQ(headless_attr(x, 5), 0x8E) << x;
    EXPECT_EQ(console_cursor_x(), 65);
    EXPECT_EQ(console_cursor_y(), 5);
    EXPECT_EQ(console_screen().cursor_visible, 1);
}

// The answer to "4107N10520W" (the first XWSF's position) and the fresh mask
// after it.
inline void check_first_position_answer() {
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

}  // namespace search_test
