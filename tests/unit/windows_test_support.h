// Shared set-up for the window layer tests: a fresh headless console, all
// slots closed, the shell variables at their defaults, no search screens.
#pragma once

#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "commands/shell_state.h"
#include "windows/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        const SearchScreen none[SEARCH_MODES] = {};
        window_set_search_screens(none);
        menu_level = 0;
        search_mode = -1;
        windows_reset();
    }
    void TearDown() override {
        windows_reset();  // releases the lines a test left in its slots
        menu_level = 0;
        search_mode = -1;
    }
};

// Every cell of the screen, character and attribute, for comparing states.
inline std::vector<ConsoleCell> screen_cells() {
    const ConsoleScreen& s = console_screen();
    std::vector<ConsoleCell> cells;
    for (const auto& row : s.cells)
        for (const auto& c : row) cells.push_back(c);
    return cells;
}

inline bool same_screen(const std::vector<ConsoleCell>& a, const std::vector<ConsoleCell>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
    return true;
}

// Checks the list invariants of a slot: line_count lines, each read back
// with its own row, none past them, the scroll offset within the list.
inline void expect_list_invariants(int slot) {
    const Window& w = window_slots[slot];
    for (int32_t n = 0; n < w.line_count; ++n) {
        const WindowLine line = window_line(slot, n);
        EXPECT_NE(line.text, nullptr) << "slot " << slot << " row " << n;
        EXPECT_EQ(line.row, n) << "slot " << slot;
    }
    EXPECT_EQ(window_line(slot, w.line_count).text, nullptr) << "slot " << slot;
    EXPECT_EQ(window_line(slot, -1).text, nullptr) << "slot " << slot;
    if (w.line_count > 0)
        EXPECT_LT(w.scroll_offset, w.line_count) << "slot " << slot;
    else
        EXPECT_EQ(w.scroll_offset, 0) << "slot " << slot;
}

// The main menu as the shell draws it in slot 0.
inline void open_main_menu(int activate = 1) {
    window_open(0, 15, 65, 8, 15, "Menu principal", activate);
    window_add_line(" ", 1, 0, 0);
    window_add_line("Creer fichiers aeroports/etats et index", 1, 1, 0);
    window_add_line("Recherche d'aeroports", 1, 1, 0);
    window_add_line(" ", 1, 0, 0);
    window_add_line("Quitter", 1, 1, 0);
}
