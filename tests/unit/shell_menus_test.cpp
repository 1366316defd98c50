// The three menus, the Enter dispatcher at each level, F12, and a whole run
// of the program on the headless console.
#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "commands/commands.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "commands/shell_state.h"
#include "windows/windows.h"

#include "shell_test_support.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int DOWN = 0;
constexpr int UP = 1;

void no_saver() {}

// The window layer's set-up (no search screens: they would wait for keys,
// and these tests only follow the dispatch), without the screen saver.
class ShellMenus : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        read_command_set_idle_action(no_saver);
    }
    void TearDown() override {
        read_command_set_idle_action(nullptr);
        WindowsTest::TearDown();
    }
};

int background(int x, int y) { return headless_attr(x, y) >> 4; }

// The whole screen, cells and cursor, to compare before and after.
std::string snapshot() {
    const ConsoleScreen& s = console_screen();
    std::string out(reinterpret_cast<const char*>(s.cells), sizeof(s.cells));
    out += std::to_string(s.cursor_x) + "," + std::to_string(s.cursor_y) + "," + std::to_string(s.cursor_visible);
    return out;
}

// Where a centred line of text starts in a window whose inner columns are
// left..right.
int centred_column(int left, int right, const std::string& text) {
    int w = right - left;
    int len = static_cast<int>(text.size());
    return len < w ? left + 1 + (w - len) / 2 : left + 1;
}

struct MenuLayout {
    const char* name;
    int level;
    void (*show)();
    int frame_left, frame_right, frame_top, frame_bottom;
    std::string title;
    std::vector<std::string> lines;
    int highlighted;     // row of the highlighted line
    std::string status;  // row 25, "" when the menu has none
};

const std::vector<MenuLayout>& menu_layouts() {
    static const std::vector<MenuLayout> layouts = {
        {"main",
         0,
         main_menu_show,
         15,
         65,
         8,
         15,
         "MENU PRINCIPAL",
         {" ", "Creer fichiers aeroports/etats et index", "Recherche d'aeroports", " ", "Quitter"},
         1,
         ""},
        {"creation",
         1,
         creation_menu_show,
         15,
         65,
         8,
         16,
         "Creation des index et fichiers de base",
         {" ", "Creation du fichier aeroports", "Creation du fichier etats", "Creation du fichier index des pays", " ",
          "Retour"},
         1,
         "< F12 > - Menu principal"},
        {"search",
         2,
         search_menu_show,
         1,
         31,
         2,
         10,
         "Recherche",
         {"par code OACI", "par pays", "par etat", "par position", "lister tous les aeroports", "", "retour"},
         0,
         "<F12> - Menu Principal"},
    };
    return layouts;
}

// Moves the highlight of slot 0 to row `row` of a freshly drawn menu.
void highlight_row(int row) {
    for (int i = 0; i < 10 && window_slots[0].selected_line < row; ++i) window_move_highlight(DOWN);
    for (int i = 0; i < 10 && window_slots[0].selected_line > row; ++i) window_move_highlight(UP);
    ASSERT_EQ(window_slots[0].selected_line, row);
}

void expect_main_menu_screen() {
    EXPECT_EQ(menu_level, 0);
    EXPECT_EQ(search_mode, -1);
    EXPECT_EQ(headless_text(1, 2, 78), MAIN_MENU_BANNER);
    EXPECT_EQ(headless_text(8, 32, 47), "|MENU PRINCIPAL|");
    EXPECT_EQ(headless_text(25), std::string(80, ' '));
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(background(x, 25), 3) << "column " << x;
    EXPECT_EQ(window_slots[0].selected_line, 1);
    for (int slot = 1; slot < WINDOW_SLOTS; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0);
}

}  // namespace

TEST_F(ShellMenus, EachMenuDrawsItsFrameLinesHighlightAndStatusBar) {
    for (const MenuLayout& m : menu_layouts()) {
        SCOPED_TRACE(m.name);
        headless_start();
        menu_level = m.level;
        windows_reset();
        m.show();
        const Window& w = window_slots[0];
        ASSERT_EQ(active_window, 0);
        EXPECT_EQ(w.left, m.frame_left + 1);
        EXPECT_EQ(w.right, m.frame_right - 1);
        EXPECT_EQ(w.top, m.frame_top + 1);
        EXPECT_EQ(w.bottom, m.frame_bottom - 1);
        EXPECT_EQ(w.line_count, static_cast<int>(m.lines.size()));
        EXPECT_EQ(w.selected_line, m.highlighted);

        std::string framed = "|" + m.title + "|";
        int title_x = m.frame_left + (m.frame_right - m.frame_left) / 2 - static_cast<int>(framed.size()) / 2;
        EXPECT_EQ(headless_text(m.frame_top, title_x, title_x + static_cast<int>(framed.size()) - 1), framed);
        EXPECT_EQ(headless_char(m.frame_left, m.frame_top), 254);
        EXPECT_EQ(headless_char(m.frame_right, m.frame_bottom), 254);
        EXPECT_EQ(headless_attr(m.frame_left, m.frame_top), 0x7F);  // active frame

        for (size_t row = 0; row < m.lines.size(); ++row) {
            const std::string& text = m.lines[row];
            int y = w.top + static_cast<int>(row);
            if (text.find_first_not_of(' ') == std::string::npos) {
                EXPECT_EQ(headless_text(y, w.left, w.right), std::string(w.right - w.left + 1, ' '));
                continue;
            }
            int x = centred_column(w.left, w.right, text);
            SCOPED_TRACE(text);
            EXPECT_EQ(headless_text(y, x, x + static_cast<int>(text.size()) - 1), text);
            int expected_attr = static_cast<int>(row) == m.highlighted ? 0x73 : 0x70;
            EXPECT_EQ(headless_attr(x, y), expected_attr);
        }

        if (m.status.empty()) {
            EXPECT_EQ(background(40, 25), 3);
        } else {
            int x = 2 + 38 - static_cast<int>(m.status.size()) / 2;
            EXPECT_EQ(headless_text(25, x, x + static_cast<int>(m.status.size()) - 1), m.status);
            EXPECT_EQ(headless_attr(x, 25), 0x0F);
            EXPECT_EQ(background(1, 25), 0);
            EXPECT_EQ(background(80, 25), 0);
        }
    }
}

TEST_F(ShellMenus, MainMenuScreenHasBannerDesktopAndShadow) {
    // Leftovers everywhere, so that every cell the menu leaves alone shows.
    console_set_colors(0x4E);
    console_clear_all();
    main_menu_show();

    EXPECT_EQ(std::strlen(MAIN_MENU_BANNER), 77u);
    EXPECT_EQ(headless_text(1), " " + std::string(MAIN_MENU_BANNER) + "  ");
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(headless_attr(x, 1), 0x0F) << "column " << x;
    // Desktop: cyan background around the window, status row included.
    for (int y : {2, 7, 17, 24, 25})
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(headless_char(x, y), ' ') << x << "," << y;
            ASSERT_EQ(background(x, y), 3) << x << "," << y;
        }
    // Black shadow one cell right of and below the frame.
    for (int x = 16; x <= 66; ++x) EXPECT_EQ(background(x, 16), 0) << "column " << x;
    for (int y = 9; y <= 16; ++y) EXPECT_EQ(background(66, y), 0) << "row " << y;
    EXPECT_EQ(background(15, 16), 3);
    EXPECT_EQ(background(66, 8), 3);
    EXPECT_EQ(headless_text(13, 37, 43), "Quitter");
    EXPECT_EQ(console_screen().cursor_visible, 0);
}

TEST_F(ShellMenus, MainMenuHighlightSkipsBlankRows) {
    main_menu_show();
    window_move_highlight(UP);  // row 0 is not selectable
    EXPECT_EQ(window_slots[0].selected_line, 1);
    window_move_highlight(DOWN);
    window_move_highlight(DOWN);
    EXPECT_EQ(window_slots[0].selected_line, 4);
    EXPECT_EQ(headless_attr(37, 13), 0x73);
    EXPECT_EQ(headless_attr(30, 11), 0x70);  // "Recherche d'aeroports" no longer highlighted
}

TEST_F(ShellMenus, EnterOnTheMainMenu) {
    struct Case {
        int row;
        int32_t result;
        int32_t level;
        std::string title_text;  // expected at (title_x, title_y)
        int title_x, title_y;
    };
    const std::vector<Case> cases = {
        {1, 1, 1, "|Creation des index et fichiers de base|", 20, 8},
        {2, 1, 2, "|Recherche|", 11, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        headless_start();
        menu_level = 0;
        search_mode = 3;  // entering the search menu must reset it
        windows_reset();
        main_menu_show();
        highlight_row(c.row);
        EXPECT_EQ(enter_dispatch(), c.result);
        EXPECT_EQ(menu_level, c.level);
        EXPECT_EQ(headless_text(c.title_y, c.title_x, c.title_x + static_cast<int>(c.title_text.size()) - 1),
                  c.title_text);
        EXPECT_EQ(headless_text(1, 2, 78), MAIN_MENU_BANNER);  // banner kept
        EXPECT_EQ(active_window, 0);
        if (c.level == 2) {
            EXPECT_EQ(search_mode, -1);
        }
    }
}

TEST_F(ShellMenus, QuitterReturnsZeroWithGreyOnBlack) {
    main_menu_show();
    highlight_row(4);
    std::string before = snapshot();
    EXPECT_EQ(enter_dispatch(), 0);
    EXPECT_EQ(console_screen().attribute, 0x07);
    EXPECT_EQ(menu_level, 0);
    EXPECT_EQ(snapshot(), before);  // the caller clears the screen
}

TEST_F(ShellMenus, F12OnTheMainMenuChangesNothing) {
    main_menu_show();
    highlight_row(2);
    std::string before = snapshot();
    EXPECT_EQ(return_to_main_menu(), 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(window_slots[0].selected_line, 2);
    EXPECT_EQ(menu_level, 0);
}

TEST_F(ShellMenus, F12AndTheReturnLinesRedrawTheWholeMainMenu) {
    struct Case {
        const char* name;
        int level;
        void (*show)();
        bool by_enter;  // Enter on the return line, else F12
        int return_row;
    };
    const std::vector<Case> cases = {
        {"creation, Retour", 1, creation_menu_show, true, 5},
        {"creation, F12", 1, creation_menu_show, false, 0},
        {"search, retour", 2, search_menu_show, true, 6},
        {"search, F12", 2, search_menu_show, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        menu_level = c.level;
        search_mode = c.level == 2 ? 1 : -1;
        windows_reset();
        c.show();
        window_open(3, 40, 70, 15, 20, "Reste", 0);  // a window left by the last screen
        if (c.by_enter) {
            highlight_row(c.return_row);
            EXPECT_EQ(enter_dispatch(), 1);
        } else {
            EXPECT_EQ(return_to_main_menu(), 1);
        }
        expect_main_menu_screen();
        EXPECT_EQ(headless_text(15, 40, 70).find("Reste"), std::string::npos);
    }
}

TEST_F(ShellMenus, EnterInTheCreationMenuClosesTheLastRunWindowFirst) {
    // In an empty folder every run fails, and shows its "Resultat" window.
    ShellScratchDir scratch;
    struct Case {
        int row;
        const char* result_line;  // first line of the new result window, "" for none
        int32_t level;            // menu_level afterwards
    };
    // clang-format off
    const Case cases[] = {
        {1, "Erreur de", 1},
        {2, "Erreur de", 1},
        {3, "Erreur: fichier introuvable", 1},
        {4, "", 1},  // a blank row (not reachable by the highlight): only the close
        {5, "", 0},  // "Retour"
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        headless_start();
        menu_level = 1;
        windows_reset();
        creation_menu_show();
        if (c.row == 4) {
            window_slots[0].selected_line = 4;
        } else {
            highlight_row(c.row);
        }
        window_open(1, 2, 30, 18, 22, "Ancienne", 0);  // the previous run's window
        EXPECT_EQ(enter_dispatch(), 1);
        EXPECT_EQ(menu_level, c.level);
        // The old window is gone, frame and all.
        for (int y = 18; y <= 22; ++y)
            for (int x = 2; x <= 30; ++x) ASSERT_EQ(background(x, y), 3) << x << "," << y;
        if (*c.result_line) {
            ASSERT_EQ(window_slots[1].is_open, 1);
            EXPECT_EQ(window_slots[1].title, "|Resultat|");
            EXPECT_STREQ(window_line_text(1, 0), c.result_line);
        } else {
            EXPECT_EQ(window_slots[1].is_open, 0);
        }
        if (c.level == 0) {
            expect_main_menu_screen();
        } else {
            EXPECT_EQ(active_window, 0);  // the menu stays the active window
            EXPECT_EQ(window_slots[0].selected_line, c.row);
        }
    }
}

TEST_F(ShellMenus, EnterInTheSearchMenuSetsTheSearchModeAndClosesOldWindows) {
    const int32_t expected_mode[5] = {0, 1, 2, 3, -1};
    ShellScratchDir empty;  // the full listing finds no airport file here
    for (int row = 0; row <= 4; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        headless_start();
        menu_level = 2;
        search_mode = 2;
        windows_reset();
        search_menu_show();
        highlight_row(row);
        for (int slot = 1; slot <= 3; ++slot)
            window_open(slot, 35, 75, 3 + 6 * (slot - 1), 7 + 6 * (slot - 1), "Ancienne", 0);
        EXPECT_EQ(enter_dispatch(), 1);
        EXPECT_EQ(menu_level, 2);
        EXPECT_EQ(search_mode, expected_mode[row]);
        // The old windows are gone; the listing (row 4) then tells in slot 1
        // that its file is missing.
        for (int slot = row == 4 ? 2 : 1; slot <= 3; ++slot)
            EXPECT_EQ(window_slots[slot].is_open, 0) << "slot " << slot;
        if (row == 4) {
            EXPECT_EQ(window_slots[1].title, "|Erreur|");
        }
    }
}

TEST_F(ShellMenus, EnterInTheSearchMenuDoesNothingWhileASearchWindowIsActive) {
    menu_level = 2;
    search_mode = 0;
    search_menu_show();
    highlight_row(3);
    window_open(1, 35, 75, 3, 8, "Saisie", 1);
    std::string before = snapshot();
    EXPECT_EQ(enter_dispatch(), 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(search_mode, 0);
    EXPECT_EQ(window_slots[1].is_open, 1);
    EXPECT_EQ(active_window, 1);
}

TEST_F(ShellMenus, EnterAtAnUnknownLevelDoesNothing) {
    main_menu_show();
    menu_level = 5;
    std::string before = snapshot();
    EXPECT_EQ(enter_dispatch(), 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(menu_level, 5);
}

// Whole runs through the main loop, as a user at the keyboard would go.
TEST_F(ShellMenus, MainLoopRunsThroughTheMenusAndEndsOnQuitter) {
    // Creation menu, back with F12; search menu, down to "retour", back;
    // TAB on the main menu; then Down twice to "Quitter".
    headless_key({13});                                   // creation menu
    headless_key({224, 80});                              // highlight moves, nothing else
    headless_key({9});                                    // TAB does nothing here
    headless_key({224, 134});                             // F12
    headless_key({224, 80});                              // "Recherche d'aeroports"
    headless_key({13});                                   // search menu
    headless_key({224, 72});                              // Up on the first item: nothing
    for (int i = 0; i < 5; ++i) headless_key({224, 80});  // to "retour"
    headless_key({224, 81});                              // Page Down: ignored in slot 0
    headless_key({13});                                   // back to the main menu
    headless_key({9});                                    // TAB on the main menu
    headless_key({'x'});                                  // ignored
    headless_key({0, 59});                                // F1: ignored
    headless_key({224, 134});                             // F12 on the main menu: nothing
    headless_key({224, 80});
    headless_key({224, 80});
    headless_key({13});  // "Quitter"
    windows_reset();
    main_menu_show();
    main_loop();
    EXPECT_EQ(headless_keys_pending(), 0);
    EXPECT_EQ(menu_level, 0);
    EXPECT_EQ(window_slots[0].selected_line, 4);
    EXPECT_EQ(console_screen().attribute, 0x07);
}

TEST_F(ShellMenus, MainLoopHandsEachCodeToItsHandler) {
    // Search menu with a long list in slot 1, as the full listing leaves it:
    // TAB makes it active, the arrows and page keys scroll it, TAB brings the
    // menu back, F12 the main menu.
    struct Case {
        std::vector<std::vector<int>> keys;
        int32_t active;    // active_window when the script ends
        int32_t offset;    // scroll_offset of slot 1
        int32_t selected;  // selected_line of slot 0
    };
    const std::vector<Case> cases = {
        {{{9}}, 1, 0, 0},
        {{{9}, {224, 81}}, 1, 19, 0},
        {{{9}, {224, 81}, {224, 81}, {224, 73}}, 1, 12, 0},
        {{{9}, {224, 80}, {224, 80}, {224, 72}}, 1, 1, 0},
        {{{9}, {224, 81}, {9}, {224, 80}}, 0, 19, 1},  // back in the menu: arrows move the highlight
        {{{9}, {13}}, 1, 0, 0},                        // Enter while the list is active: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("keys " + std::to_string(c.keys.size()));
        headless_start();
        menu_level = 2;
        search_mode = -1;
        windows_reset();
        search_menu_show();
        window_open(1, 33, 80, 2, 23, "Liste", 0);  // V = 19
        for (int k = 0; k < 50; ++k) window_add_line(("ligne " + std::to_string(k)).c_str(), 0, 0, 1);
        window_activate(0);
        for (const auto& key : c.keys) {
            if (key.size() == 1)
                headless_key({key[0]});
            else
                headless_key({key[0], key[1]});
        }
        EXPECT_THROW(main_loop(), HeadlessInputExhausted);
        EXPECT_EQ(active_window, c.active);
        EXPECT_EQ(window_slots[1].scroll_offset, c.offset);
        EXPECT_EQ(window_slots[0].selected_line, c.selected);
        EXPECT_EQ(window_slots[1].is_open, 1);
        EXPECT_EQ(menu_level, 2);
    }
}

TEST_F(ShellMenus, MainLoopLosesKeysTypedWhileBusy) {
    // Enter, Down, Down, Enter typed at once would quit if they were kept;
    // read_command keeps only the first, so the run is still on the creation
    // menu when the script ends.
    headless_key({13});
    headless_key({224, 80}, 0);
    headless_key({224, 80}, 0);
    headless_key({13}, 0);
    windows_reset();
    main_menu_show();
    EXPECT_THROW(main_loop(), HeadlessInputExhausted);
    EXPECT_EQ(menu_level, 1);
    EXPECT_EQ(window_slots[0].selected_line, 1);
}

TEST_F(ShellMenus, KeysTypedDuringACreationRunAreDiscarded) {
    ShellScratchDir scratch;
    // Enter on "Creation du fichier etats"; Down and Enter typed while it
    // works are lost; the F12 typed afterwards is taken.
    headless_key({13});          // creation menu
    headless_key({224, 80});     // "Creation du fichier etats"
    headless_key({13});          // the run
    headless_key({224, 80}, 0);  // typed ahead: lost
    headless_key({13}, 0);       // typed ahead: lost
    windows_reset();
    main_menu_show();
    EXPECT_THROW(main_loop(), HeadlessInputExhausted);
    EXPECT_EQ(menu_level, 1);
    EXPECT_EQ(window_slots[0].selected_line, 2);
    ASSERT_EQ(window_slots[1].is_open, 1);  // the result window of the one run
    EXPECT_EQ(window_slots[1].title, "|Resultat|");
}
