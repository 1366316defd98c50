// The main, creation and search menus of the real program in a pseudo-terminal:
// what they draw (banner, frames, titles, shadows, highlight, status bars),
// how the highlight moves, the ways back to the main menu, TAB, and leaving
// through "Quitter".
#include "harness.h"

#include <sstream>
#include <vector>

namespace {

using e2e::Key;
using e2e::Terminal;

constexpr const char BANNER[] = "Projet K9V               *** TARVELLIONDRASKOPEN ***     K.Orvane - M.Dusquel";

constexpr uint32_t VERTICAL = 0x2551;    // byte 186
constexpr uint32_t HORIZONTAL = 0x2550;  // byte 205
constexpr uint32_t CORNER = 0x25A0;      // byte 254

struct Item {
    int row;  // screen row
    int col;  // first column of the text
    const char* text;
};

// A menu as it must appear: frame, title and status bar positions, and its
// selectable lines in highlight order.
struct Menu {
    const char* name;
    int downs_from_main;           // Down presses on the main menu before Enter opens it (-1: the main menu)
    int left, right, top, bottom;  // the frame
    const char* title;             // framed, with its bars
    int title_col;
    const char* status;  // nullptr: no status bar
    int status_col;
    std::vector<Item> items;
    int back_item;  // index in items of the line that leads back (-1: none)
};

const Menu MAIN_MENU{
    "main",
    -1,
    15,
    65,
    8,
    15,
    "|MENU PRINCIPAL|",
    32,
    nullptr,
    0,
    {{10, 21, "Creer fichiers aeroports/etats et index"}, {11, 30, "Recherche d'aeroports"}, {13, 37, "Quitter"}},
    -1};

const Menu CREATION_MENU{"creation",
                         0,
                         15,
                         65,
                         8,
                         16,
                         "|Creation des index et fichiers de base|",
                         20,
                         "< F12 > - Menu principal",
                         28,
                         {{10, 26, "Creation du fichier aeroports"},
                          {11, 28, "Creation du fichier etats"},
                          {12, 24, "Creation du fichier index des pays"},
                          {14, 38, "Retour"}},
                         3};

const Menu SEARCH_MENU{"search",
                       1,
                       1,
                       31,
                       2,
                       10,
                       "|Recherche|",
                       11,
                       "<F12> - Menu Principal",
                       29,
                       {{3, 10, "par code OACI"},
                        {4, 13, "par pays"},
                        {5, 13, "par etat"},
                        {6, 11, "par position"},
                        {7, 4, "lister tous les aeroports"},
                        {9, 14, "retour"}},
                       5};

int text_len(const char* s) { return static_cast<int>(std::string(s).size()); }

// Every cell of a run has attribute a.
bool run_has_attr(const Terminal& t, int col, int row, int len, int a) {
    for (int x = col; x < col + len; ++x)
        if (t.attr(x, row) != a) return false;
    return true;
}

// Index of the one highlighted item of the menu, -1 if none or several.
int highlighted(const Terminal& t, const Menu& m) {
    int found = -1;
    for (size_t i = 0; i < m.items.size(); ++i) {
        const Item& it = m.items[i];
        if (t.text_at(it.col, it.row, text_len(it.text)) != it.text) return -1;
        if (run_has_attr(t, it.col, it.row, text_len(it.text), 0x73)) {
            if (found >= 0) return -1;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// What differs between the screen and menu m drawn whole and active with item
// hi highlighted; empty when nothing does.
std::string menu_problems(const Terminal& t, const Menu& m, int hi) {
    std::ostringstream p;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) p << what << "; ";
    };
    auto at = [](int col, int row) { return "(" + std::to_string(col) + "," + std::to_string(row) + ")"; };

    expect(t.alt_screen(), "not on the alternate screen");
    expect(!t.cursor_visible(), "cursor visible");
    // Banner: white on black over the whole of row 1, text from column 2.
    expect(t.text_at(2, 1, 77) == BANNER, "banner text or place");
    expect(t.char_at(1, 1) == ' ' && t.char_at(79, 1) == ' ' && t.char_at(80, 1) == ' ', "banner padding");
    expect(run_has_attr(t, 1, 1, 80, 0x0F), "row 1 not white on black");

    // Frame of the active window: bright, glyphs of the code page.
    const int l = m.left, r = m.right, top = m.top, b = m.bottom;
    for (int y = top + 1; y < b; ++y)
        for (int x : {l, r}) {
            expect(t.char_at(x, y) == VERTICAL, "side " + at(x, y));
            expect(t.attr(x, y) == 0x7F, "side colour " + at(x, y));
        }
    const int title_end = m.title_col + text_len(m.title);
    for (int x = l + 1; x < r; ++x) {
        expect(t.char_at(x, b) == HORIZONTAL && t.attr(x, b) == 0x7F, "bottom edge " + at(x, b));
        if (x < m.title_col || x >= title_end)
            expect(t.char_at(x, top) == HORIZONTAL && t.attr(x, top) == 0x7F, "top edge " + at(x, top));
    }
    for (auto [x, y] : {std::pair{l, top}, {l, b}, {r, top}, {r, b}})
        expect(t.char_at(x, y) == CORNER && t.attr(x, y) == 0x7F, "corner " + at(x, y));
    // Title over the top edge, white on light grey.
    expect(t.text_at(m.title_col, top, text_len(m.title)) == m.title, "title text or place");
    expect(run_has_attr(t, m.title_col, top, text_len(m.title), 0x7F), "title colour");

    // Black shadow one cell right and down; the cells just outside it are desktop.
    for (int x = l + 1; x <= r + 1; ++x) expect(t.bg(x, b + 1) == 0, "shadow " + at(x, b + 1));
    for (int y = top + 1; y <= b + 1; ++y) expect(t.bg(r + 1, y) == 0, "shadow " + at(r + 1, y));
    if (l > 1) expect(t.bg(l, b + 1) == 3, "desktop left of the shadow");
    expect(t.bg(r + 1, top) == 3, "desktop above the shadow");
    expect(t.bg(r + 2, b) == 3 || r + 2 > 80, "desktop right of the shadow");

    // Interior: light grey (a line's row once un-highlighted is blanked in
    // 0x70); item texts black, cyan when highlighted, the row not padded.
    auto plain_blank = [&](int x, int y) {
        return t.char_at(x, y) == ' ' && (t.attr(x, y) == 0x78 || t.attr(x, y) == 0x70);
    };
    for (int y = top + 1; y < b; ++y) {
        bool item_row = false;
        for (const Item& it : m.items) item_row = item_row || it.row == y;
        if (item_row) continue;
        for (int x = l + 1; x < r; ++x)
            if (!plain_blank(x, y)) {
                expect(false, "interior " + at(x, y));
                break;
            }
    }
    expect(t.attr(r - 1, b - 1) == 0x78 || t.attr(r - 1, b - 1) == 0x70, "interior colour");
    for (size_t i = 0; i < m.items.size(); ++i) {
        const Item& it = m.items[i];
        const int len = text_len(it.text);
        expect(t.text_at(it.col, it.row, len) == it.text, std::string("item \"") + it.text + "\" text or place");
        const int want = static_cast<int>(i) == hi ? 0x73 : 0x70;
        expect(run_has_attr(t, it.col, it.row, len, want), std::string("item \"") + it.text + "\" colour");
        expect(plain_blank(it.col - 1, it.row), std::string("cell before \"") + it.text + "\"");
        expect(plain_blank(it.col + len, it.row), std::string("cell after \"") + it.text + "\"");
    }

    // Desktop and status bar.
    expect(t.bg(80, 24) == 3 && t.bg(40, 23) == 3 && t.char_at(40, 23) == ' ', "desktop");
    if (m.status) {
        expect(t.text_at(m.status_col, 25, text_len(m.status)) == m.status, "status bar text or place");
        expect(run_has_attr(t, m.status_col, 25, text_len(m.status), 0x0F), "status bar text colour");
        for (int x = 1; x <= 80; ++x)
            if (t.bg(x, 25) != 0) {
                expect(false, "status bar background at column " + std::to_string(x));
                break;
            }
    } else {
        for (int x = 1; x <= 80; ++x)
            if (t.bg(x, 25) != 3 || t.char_at(x, 25) != ' ') {
                expect(false, "row 25 not blank desktop at column " + std::to_string(x));
                break;
            }
    }
    return p.str();
}

::testing::AssertionResult wait_menu(Terminal& t, const Menu& m, int hi) {
    auto r = t.wait_until([&] { return menu_problems(t, m, hi).empty(); },
                          std::string("the ") + m.name + " menu with item " + std::to_string(hi) + " highlighted");
    if (r) return r;
    return ::testing::AssertionFailure() << menu_problems(t, m, hi) << "\n" << r.message();
}

// Presses Down until item target of the current menu is highlighted.
::testing::AssertionResult move_to(Terminal& t, const Menu& m, int from, int target) {
    for (int i = from; i < target; ++i) {
        t.press(Key::Down);
        auto r = t.wait_until([&] { return highlighted(t, m) == i + 1; },
                              std::string(m.name) + " menu: highlight on item " + std::to_string(i + 1));
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// From the main menu just drawn, into menu m.
::testing::AssertionResult open_menu(Terminal& t, const Menu& m) {
    if (m.downs_from_main < 0) return ::testing::AssertionSuccess();
    auto r = move_to(t, MAIN_MENU, 0, m.downs_from_main);
    if (!r) return r;
    t.send(e2e::ENTER);
    return wait_menu(t, m, 0);
}

class MenusE2e : public e2e::MainMenuTest {};

TEST_F(MenusE2e, MainMenuIsDrawnWithBannerFrameShadowAndFirstItemHighlighted) {
    ASSERT_TRUE(wait_menu(t_, MAIN_MENU, 0));
    // Line places follow the centring rule inside columns 16 to 64.
    EXPECT_EQ(t_.text_at(37, 13, 7), "Quitter");
    EXPECT_EQ(t_.text_at(16, 9, 49), std::string(49, ' '));  // row 0 is a blank line
}

class MenuHighlightE2e : public MenusE2e, public ::testing::WithParamInterface<const Menu*> {};

// Down through every item (blank lines skipped), once more at the end, then
// Up back to the first and once more: the ends neither move nor wrap.
TEST_P(MenuHighlightE2e, DownAndUpWalkTheItemsAndStopAtTheEnds) {
    const Menu& m = *GetParam();
    ASSERT_TRUE(open_menu(t_, m));
    const int last = static_cast<int>(m.items.size()) - 1;
    ASSERT_TRUE(move_to(t_, m, 0, last));
    const std::string at_last = t_.snapshot();
    t_.press(Key::Down);
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_TRUE(e2e::same_screen(at_last, t_.snapshot())) << "Down on the last item";
    for (int i = last; i > 0; --i) {
        t_.press(Key::Up);
        ASSERT_TRUE(t_.wait_until([&] { return highlighted(t_, m) == i - 1; },
                                  std::string(m.name) + " menu: Up to item " + std::to_string(i - 1)));
    }
    const std::string at_first = t_.snapshot();
    t_.press(Key::Up);
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_TRUE(e2e::same_screen(at_first, t_.snapshot())) << "Up on the first item";
    EXPECT_TRUE(wait_menu(t_, m, 0));
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuHighlightE2e, ::testing::Values(&MAIN_MENU, &CREATION_MENU, &SEARCH_MENU),
                         [](const auto& info) { return std::string(info.param->name); });

// The ways back from a sub-menu: Enter on its return line, or F12 from any
// item. The main menu comes back whole: banner, desktop, no status bar, and
// the highlight on its first item.
struct BackCase {
    const Menu* menu;
    bool by_f12;
    int from_item;  // where the highlight is when F12 is pressed
    const char* name;
};

class MenuBackE2e : public MenusE2e, public ::testing::WithParamInterface<BackCase> {};

TEST_P(MenuBackE2e, LeadsBackToTheWholeMainMenu) {
    const BackCase& c = GetParam();
    ASSERT_TRUE(open_menu(t_, *c.menu));
    const int target = c.by_f12 ? c.from_item : c.menu->back_item;
    ASSERT_TRUE(move_to(t_, *c.menu, 0, target));
    if (c.by_f12)
        t_.press(Key::F12);
    else
        t_.send(e2e::ENTER);
    ASSERT_TRUE(wait_menu(t_, MAIN_MENU, 0));
    // The main menu works as before: Down, then Enter opens the same menu again.
    ASSERT_TRUE(open_menu(t_, *c.menu));
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuBackE2e,
                         ::testing::Values(BackCase{&CREATION_MENU, false, 0, "creation_Retour"},
                                           BackCase{&SEARCH_MENU, false, 0, "search_retour"},
                                           BackCase{&CREATION_MENU, true, 0, "creation_F12"},
                                           BackCase{&CREATION_MENU, true, 3, "creation_F12_on_Retour"},
                                           BackCase{&SEARCH_MENU, true, 0, "search_F12"},
                                           BackCase{&SEARCH_MENU, true, 4, "search_F12_on_listing"}),
                         [](const auto& info) { return std::string(info.param.name); });

// TAB in a menu with no other window open redraws at most the menu's own
// frame as active: nothing visible changes, and the menu keeps working.
class MenuTabE2e : public MenusE2e, public ::testing::WithParamInterface<const Menu*> {};

TEST_P(MenuTabE2e, ChangesNothingAndTheMenuKeepsWorking) {
    const Menu& m = *GetParam();
    ASSERT_TRUE(open_menu(t_, m));
    ASSERT_TRUE(move_to(t_, m, 0, 1));
    const std::string before = t_.snapshot();
    for (int i = 0; i < 2; ++i) {
        t_.send(e2e::TAB);
        ASSERT_TRUE(t_.wait_input_consumed());
        EXPECT_TRUE(e2e::same_screen(before, t_.snapshot())) << "TAB " << i + 1;
    }
    EXPECT_TRUE(menu_problems(t_, m, 1).empty()) << menu_problems(t_, m, 1);
    ASSERT_TRUE(move_to(t_, m, 1, 2));
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuTabE2e, ::testing::Values(&MAIN_MENU, &CREATION_MENU, &SEARCH_MENU),
                         [](const auto& info) { return std::string(info.param->name); });

// Keys that have no code, or whose code the main menu does not use, change
// nothing on the screen (F12 included: it is already the main menu).
TEST_F(MenusE2e, KeysWithoutEffectLeaveTheMainMenuUnchanged) {
    ASSERT_TRUE(wait_menu(t_, MAIN_MENU, 0));
    ASSERT_TRUE(move_to(t_, MAIN_MENU, 0, 1));
    const std::string before = t_.snapshot();
    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
    } keys[] = {
        {"F12", e2e::key_bytes(Key::F12)},       {"Page Down", e2e::key_bytes(Key::PageDown)},
        {"Page Up", e2e::key_bytes(Key::PageUp)}, {"Left", e2e::key_bytes(Key::Left)},
        {"Right", e2e::key_bytes(Key::Right)},   {"Home", e2e::key_bytes(Key::Home)},
        {"End", e2e::key_bytes(Key::End)},       {"Insert", e2e::key_bytes(Key::Insert)},
        {"Delete", e2e::key_bytes(Key::Delete)}, {"F1", e2e::key_bytes(Key::F1)},
        {"F11", e2e::key_bytes(Key::F11)},       {"blank", " "},
        {"letter", "q"},                         {"digit", "4"},
        {"Backspace", e2e::key_bytes(Key::Backspace)},
        {"lone Esc", e2e::ESC},                  {"unknown sequence", "\x1b[99~"},
        {"UTF-8 letter", "\xc3\xa9"},            {"Ctrl+E", e2e::CTRL_E},
    };
    // clang-format on
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        t_.send(k.bytes);
        ASSERT_TRUE(t_.wait_input_consumed());
        EXPECT_TRUE(e2e::same_screen(before, t_.snapshot()));
    }
    ASSERT_TRUE(move_to(t_, MAIN_MENU, 1, 2));
}

// Outside a UTF-8 locale the frame glyphs fall back to plain ASCII that a
// person can read, and the texts stay in place.
TEST(MenusTerminalKindE2e, FramesFallBackToPrintableAsciiInTheCLocale) {
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path(), {"LC_ALL=C"}));
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    auto printable = [&](int x, int y) { return t.char_at(x, y) > ' ' && t.char_at(x, y) < 0x7F; };
    for (int y = 8; y <= 15; ++y)
        for (int x : {15, 65}) EXPECT_TRUE(printable(x, y)) << "(" << x << "," << y << ")\n" << t.screen_text();
    for (int x = 16; x <= 64; ++x) {
        if (x < 32 || x > 47) {  // outside the title
            EXPECT_TRUE(printable(x, 8)) << "(" << x << ",8)";
        }
        EXPECT_TRUE(printable(x, 15)) << "(" << x << ",15)";
    }
    EXPECT_EQ(t.text_at(32, 8, 16), "|MENU PRINCIPAL|");
    EXPECT_EQ(t.text_at(37, 13, 7), "Quitter");
    EXPECT_EQ(t.attr(37, 13), 0x70);
    EXPECT_EQ(t.attr(21, 10), 0x73);
}

// On a terminal with 8 colours, bright foregrounds show as bold: the active
// frame is bold light grey on light grey, and the banner bold light grey on black.
TEST(MenusTerminalKindE2e, EightColourTerminalShowsBrightAsBold) {
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path(), {"TERM=xterm"}));
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    const e2e::Cell corner = t.cell(15, 8);
    EXPECT_TRUE(corner.bold) << t.screen_text();
    EXPECT_EQ(corner.fg, 7);
    EXPECT_EQ(corner.bg, 7);
    const e2e::Cell banner = t.cell(2, 1);
    EXPECT_TRUE(banner.bold);
    EXPECT_EQ(banner.fg, 7);
    EXPECT_EQ(banner.bg, 0);
    const e2e::Cell item = t.cell(37, 13);  // 0x70: nothing bright, nothing bold
    EXPECT_FALSE(item.bold);
    EXPECT_EQ(item.fg, 0);
    EXPECT_EQ(item.bg, 7);
    EXPECT_EQ(t.bg(40, 20), 3);  // desktop still cyan
}

// Arrow keys arrive in either cursor mode whatever the terminfo entry says:
// ESC [ B and ESC O B are both Down.
TEST_F(MenusE2e, ArrowsWorkInBothCursorModes) {
    const struct {
        const char* bytes;
        int item;  // highlighted after the key
    } steps[] = {{"\x1b[B", 1}, {"\x1bOB", 2}, {"\x1b[A", 1}, {"\x1bOA", 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.bytes + 1);
        t_.send(s.bytes);
        ASSERT_TRUE(t_.wait_until([&] { return highlighted(t_, MAIN_MENU) == s.item; },
                                  "highlight on item " + std::to_string(s.item)));
    }
}

TEST_F(MenusE2e, QuitterEndsWithStatus0AndTheTerminalRestored) {
    ASSERT_TRUE(move_to(t_, MAIN_MENU, 0, 2));
    t_.send(e2e::ENTER);
    const e2e::ExitResult end = t_.wait_exit();
    ASSERT_TRUE(end.exited_with(0)) << end.describe() << "\n" << t_.screen_text();
    EXPECT_TRUE(t_.terminal_restored());
    // Nothing was written to the normal screen, which was blank before the start.
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(t_.row_trimmed(y), "") << "row " << y << "\n" << t_.screen_text();
}

// "Quitter" blanks the console in light grey on black before the end. On a
// terminal without an alternate screen (the Linux console's entry has none)
// that blank console is what stays on the terminal after the program.
TEST(MenusTerminalKindE2e, QuitterLeavesABlankConsoleOnATerminalWithoutAlternateScreen) {
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path(), {"TERM=linux"}));
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    ASSERT_TRUE(move_to(t, MAIN_MENU, 0, 2));
    t.send(e2e::ENTER);
    const e2e::ExitResult end = t.wait_exit();
    ASSERT_TRUE(end.exited_with(0)) << end.describe();
    EXPECT_FALSE(t.left_alt_screen());
    int not_blank = 0;
    std::string first;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            const e2e::Cell c = t.cell(x, y);
            if (c.ch == ' ' && c.fg == 7 && c.bg == 0) continue;
            if (not_blank++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    EXPECT_EQ(not_blank, 0) << "cells not blank light grey on black after the end, the first at " << first << "\n"
                            << t.screen_text();
    EXPECT_TRUE(t.terminal_restored());
}

}  // namespace
