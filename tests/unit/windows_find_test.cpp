// The find of a long list, through the main loop as a user types it: the
// field on row 25, the line found shown and highlighted, going round, "n"
// and F3, Escape, a text no line holds, windows where the find does not
// work, and the keys of the screens, which keep their meaning.
#include "windows_test_support.h"

#include "commands/commands.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "windows/window_find.h"

#include <string>
#include <vector>

namespace {

const char* const STATUS = "<F12> - Menu Principal    <TAB> - Changer de fenetre";
constexpr int LIST_TOP = 3;  // inner rows 3..22 of the listing window: V = 19
constexpr int LIST_ROWS = 20;

// The search menu in slot 0 and, in slot 1, the list of texts in the
// listing's window (frame columns 33..78, rows 2..23), active, with the
// search screens' status bar: the screen that the full listing leaves.
// A fresh console and key script each time.
void open_listing(const std::vector<std::string>& texts) {
    headless_start();
    menu_level = 2;
    search_mode = -1;
    windows_reset();
    search_menu_show();
    status_bar_show(STATUS);
    window_open(1, 33, 78, 2, 23, "Listing de tous les aeroports", 1);
    for (const std::string& t : texts) window_add_line(t.c_str(), 1, 0, 1);
}

// count lines "Aeroport k"; the lines of marked hold word as well.
std::vector<std::string> lines_with(int count, const std::vector<int>& marked, const std::string& word) {
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) {
        std::string t = "Aeroport " + std::to_string(k);
        for (int m : marked)
            if (m == k) t += " " + word;
        texts.push_back(t);
    }
    return texts;
}

void key(std::initializer_list<int> bytes) { headless_key(bytes); }
void type(const std::string& text) { headless_type(text); }
const std::initializer_list<int> F3 = {0, 61};
const std::initializer_list<int> F12 = {224, 134};
const std::initializer_list<int> DOWN = {224, 80};
const std::initializer_list<int> PAGE_DOWN = {224, 81};

// Runs the main loop until the script is spent.
void run() { EXPECT_THROW(main_loop(), HeadlessInputExhausted); }

std::string status_row() {
    std::string s = headless_text(25);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The inner rows of slot 1 where a character is in the highlight colours.
std::vector<int> highlighted_rows() {
    std::vector<int> rows;
    for (int y = LIST_TOP; y < LIST_TOP + LIST_ROWS; ++y)
        for (int x = 34; x <= 77; ++x)
            if (headless_attr(x, y) == 0x73) {
                rows.push_back(y);
                break;
            }
    return rows;
}

std::string row_text(int y) {
    std::string s = headless_text(y, 34, 77);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// What a checkpoint sees.
struct Seen {
    int32_t offset = -1;
    std::string status;
    std::vector<int> highlighted;
    std::string top;  // the inner top row's text
};

void look(std::vector<Seen>& seen) {
    headless_checkpoint([&seen] {
        seen.push_back({window_slots[1].scroll_offset, status_row(), highlighted_rows(), row_text(LIST_TOP)});
    });
}

}  // namespace

TEST_F(WindowsTest, FindShowsTheNextLineHoldingTheTextAndGoesRound) {
    // "Paris" on lines 10, 50 and 90 of 100 (V = 19, furthest offset 81).
    open_listing(lines_with(100, {10, 50, 90}, "Paris"));
    std::vector<Seen> seen;
    key({'/'});
    type("paris");
    key({13});
    look(seen);  // 10 is shown already: no scroll, row 3 + 10 highlighted
    key({'n'});
    look(seen);  // 50 lies below the window: it comes to the top
    key(F3);
    look(seen);  // 90: as far forward as the list goes, 81
    key({'n'});
    look(seen);  // round to 10
    key({'N'});
    look(seen);
    run();
    ASSERT_EQ(seen.size(), 5u);
    const Seen expected[] = {
        {0, "ligne 11 sur 100", {LIST_TOP + 10}, "Aeroport 0"},
        {50, "ligne 51 sur 100", {LIST_TOP}, "Aeroport 50 Paris"},
        {81, "ligne 91 sur 100", {LIST_TOP + 9}, "Aeroport 81"},
        {10, "ligne 11 sur 100, reprise au debut", {LIST_TOP}, "Aeroport 10 Paris"},
        {50, "ligne 51 sur 100", {LIST_TOP}, "Aeroport 50 Paris"},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(seen[i].offset, expected[i].offset);
        EXPECT_EQ(seen[i].status, expected[i].status);
        EXPECT_EQ(seen[i].highlighted, expected[i].highlighted);
        EXPECT_EQ(seen[i].top, expected[i].top);
    }
    expect_list_invariants(1);
}

TEST_F(WindowsTest, FindMovesTheHighlightWithinTheWindowWithoutScrolling) {
    open_listing(lines_with(60, {3, 8}, "ORLY"));
    std::vector<Seen> seen;
    key({'/'});
    type("orly");
    key({13});
    look(seen);
    key({'n'});
    look(seen);
    run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].highlighted, std::vector<int>{LIST_TOP + 3});
    EXPECT_EQ(seen[1].highlighted, std::vector<int>{LIST_TOP + 8});  // the first one is plain again
    EXPECT_EQ(seen[1].offset, 0);
    // The plain line is written as the list writes it: text in 0x70, the
    // rest of the row blank in 0x70.
    for (int x = 34; x <= 77; ++x) EXPECT_EQ(headless_attr(x, LIST_TOP + 3), 0x70) << x;
}

TEST_F(WindowsTest, FindStartsAtTheTopLineShownAndIgnoresCase) {
    // Scrolled to 30 with Page Down and arrows; the text is on 31 and 5 and
    // on the top line 30 itself: the top line shown is the first looked at.
    open_listing(lines_with(80, {5, 30, 31}, "Saint-Ex/Lyon St. Exupery's"));
    std::vector<Seen> seen;
    key(PAGE_DOWN);  // 19
    for (int i = 0; i < 11; ++i) key(DOWN);
    key({'/'});
    type("ex/lyon st. exupery's");
    key({13});
    look(seen);
    run();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].offset, 30);
    EXPECT_EQ(seen[0].status, "ligne 31 sur 80");
    EXPECT_EQ(seen[0].highlighted, std::vector<int>{LIST_TOP});
    EXPECT_STREQ(window_find_text(), "EX/LYON ST. EXUPERY'S");
}

TEST_F(WindowsTest, FindFieldTakesItsCharactersAndBackspace) {
    open_listing(lines_with(40, {}, ""));
    std::vector<std::string> rows;
    key({'/'});
    headless_checkpoint([&] { rows.push_back(headless_text(25)); });
    type("a-b c");
    key({','});  // not taken
    key({8});    // Backspace: "a-b "
    headless_checkpoint([&] {
        rows.push_back(headless_text(25));
        EXPECT_EQ(console_cursor_x(), 2 + 10 + 4);
        EXPECT_EQ(console_screen().cursor_visible, 1);
    });
    type(std::string(40, 'x'));  // 26 more fit
    headless_checkpoint([&] { rows.push_back(headless_text(25)); });
    key({27});
    run();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], " Chercher: " + std::string(69, ' '));
    EXPECT_EQ(rows[1], " Chercher: A-B " + std::string(65, ' '));
    EXPECT_EQ(rows[2].substr(0, 11 + FIND_TEXT_MAX), " Chercher: A-B " + std::string(26, 'X'));
    EXPECT_EQ(rows[2].substr(11 + FIND_TEXT_MAX), std::string(80 - 11 - FIND_TEXT_MAX, ' '));
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(headless_attr(x, 25) >> 4, 0) << x;  // black, as the status bar
}

TEST_F(WindowsTest, FindNotFoundLeavesTheWindowAndSaysSo) {
    open_listing(lines_with(100, {10}, "NICE"));
    std::vector<Seen> seen;
    std::vector<std::vector<ConsoleCell>> windows;
    auto rows_2_to_24 = [] {
        std::vector<ConsoleCell> cells;
        for (int y = 2; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x) cells.push_back(console_screen().cells[y - 1][x - 1]);
        return cells;
    };
    key({'/'});
    type("nice");
    key({13});
    headless_checkpoint([&] { windows.push_back(rows_2_to_24()); });
    key({'/'});
    type("zurich");
    key({13});
    look(seen);
    headless_checkpoint([&] { windows.push_back(rows_2_to_24()); });
    key({'n'});  // still none: the line found before stays highlighted
    look(seen);
    run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, "Introuvable: ZURICH");
    EXPECT_EQ(seen[0].highlighted, std::vector<int>{LIST_TOP + 10});
    EXPECT_EQ(seen[1].status, "Introuvable: ZURICH");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(same_screen(windows[0], windows[1]));
}

TEST_F(WindowsTest, EscapeGivesTheWindowAndTheStatusBarBack) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> keys;  // after the first Page Down
    };
    const std::vector<Case> cases = {
        {"in the field, nothing typed", {{'/'}, {27}}},
        {"in the field, text typed", {{'/'}, {'R'}, {'O'}, {27}}},
        {"after a line found far below", {{'/'}, {'R'}, {'O'}, {'M'}, {'E'}, {13}, {27}}},
        {"after n and F3", {{'/'}, {'R'}, {'O'}, {'M'}, {'E'}, {13}, {'n'}, {0, 61}, {27}}},
        {"after a text not found", {{'/'}, {'Q'}, {'Q'}, {13}, {27}}},
        {"a second field given up, then Escape", {{'/'}, {'R'}, {'O'}, {13}, {'/'}, {'X'}, {27}, {27}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_listing(lines_with(200, {70, 150}, "ROME"));
        key(PAGE_DOWN);
        std::vector<ConsoleCell> before;
        headless_checkpoint([&] { before = screen_cells(); });
        for (const auto& k : c.keys) {
            if (k.size() == 1)
                key({k[0]});
            else
                key({k[0], k[1]});
        }
        std::vector<ConsoleCell> after;
        headless_checkpoint([&] { after = screen_cells(); });
        run();
        EXPECT_TRUE(same_screen(before, after));
        EXPECT_EQ(window_slots[1].scroll_offset, 19);
        EXPECT_EQ(status_row(), STATUS);
        EXPECT_EQ(console_screen().cursor_visible, 0);
        expect_list_invariants(1);
    }
}

TEST_F(WindowsTest, EscapeInASecondFieldKeepsTheFirstFind) {
    open_listing(lines_with(100, {40}, "LYON"));
    std::vector<Seen> seen;
    key({'/'});
    type("lyon");
    key({13});
    look(seen);
    key({'/'});
    type("ly");
    key({27});
    look(seen);
    run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].offset, seen[0].offset);
    EXPECT_EQ(seen[1].status, "ligne 41 sur 100");
    EXPECT_EQ(seen[1].highlighted, seen[0].highlighted);
}

TEST_F(WindowsTest, OtherKeysEndTheFindAndActAsAlways) {
    // After a find, each key gets the status bar back and acts as it would
    // have from the window where the find left it.
    struct Case {
        const char* name;
        std::vector<int> bytes;
        int32_t offset;  // scroll_offset after it
        int32_t active;  // active_window after it
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Down", {224, 80}, 51, 1},
        {"Up", {224, 72}, 49, 1},
        {"Page Down", {224, 81}, 69, 1},
        {"Page Up", {224, 73}, 31, 1},
        {"Enter", {13}, 50, 1},
        {"TAB", {9}, 50, 0},
        {"a letter", {'X'}, 50, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_listing(lines_with(100, {50}, "BREST"));
        key({'/'});
        type("brest");
        key({13});
        if (c.bytes.size() == 1)
            key({c.bytes[0]});
        else
            key({c.bytes[0], c.bytes[1]});
        run();
        EXPECT_EQ(window_slots[1].scroll_offset, c.offset);
        EXPECT_EQ(active_window, c.active);
        EXPECT_EQ(status_row(), STATUS);
        EXPECT_TRUE(highlighted_rows().empty());
        // What the list shows is what a redraw from its offset shows.
        for (int i = 0; i < LIST_ROWS; ++i) {
            const char* text = window_line_text(1, c.offset + i);
            EXPECT_EQ(row_text(LIST_TOP + i), text ? text : "") << i;
        }
        expect_list_invariants(1);
    }
}

TEST_F(WindowsTest, FindKeysInTheFieldAndF12) {
    // TAB typed in the field gives it up and moves to the menu; F12 goes back
    // to the main menu.
    open_listing(lines_with(100, {50}, "BREST"));
    key({'/'});
    type("br");
    key({9});
    run();
    EXPECT_EQ(active_window, 0);
    EXPECT_EQ(window_slots[1].scroll_offset, 0);
    EXPECT_EQ(status_row(), STATUS);

    open_listing(lines_with(100, {50}, "BREST"));
    key({'/'});
    type("brest");
    key(F12);
    run();
    EXPECT_EQ(menu_level, 0);
    EXPECT_EQ(window_slots[1].is_open, 0);
    EXPECT_EQ(status_row(), "");  // the main menu has no status bar
}

TEST_F(WindowsTest, FindKeysDoNothingWhereTheFindDoesNotWork) {
    struct Case {
        const char* name;
        int lines;     // in the list of slot 1
        bool to_menu;  // TAB first: the menu in slot 0 active
    };
    const Case cases[] = {
        {"a list that fits its 20 rows", 20, false},
        {"a list of 5", 5, false},
        {"the menu, a long list behind it", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_listing(lines_with(c.lines, {0, 1, 2}, "BREST"));
        if (c.to_menu) key({9});
        std::vector<ConsoleCell> before;
        headless_checkpoint([&] { before = screen_cells(); });
        // Typed for a find: nothing of it shows or moves (Enter is left out
        // in the menu, where it would start a search).
        key({'/'});
        type("brest");
        if (!c.to_menu) key({13});
        key({'n'});
        key(F3);
        std::vector<ConsoleCell> after;
        headless_checkpoint([&] { after = screen_cells(); });
        run();
        EXPECT_TRUE(same_screen(before, after));
        EXPECT_EQ(window_slots[0].selected_line, 0);
    }
}

TEST_F(WindowsTest, NextInAnotherListLooksForTheLastText) {
    // The text is kept from one list to the next: n in a fresh list finds it
    // from the top line shown.
    open_listing(lines_with(100, {60}, "METZ"));
    key({'/'});
    type("metz");
    key({13});
    run();
    open_listing(lines_with(100, {70}, "METZ"));
    std::vector<Seen> seen;
    key({'n'});
    look(seen);
    key(DOWN);
    look(seen);
    run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].offset, 70);
    EXPECT_EQ(seen[0].status, "ligne 71 sur 100");
    EXPECT_EQ(seen[1].offset, 71);
    EXPECT_EQ(seen[1].status, STATUS);
}

TEST_F(WindowsTest, ReadCommandWithGivesTheBytesAskedFor) {
    // The blank and the slash have no code of their own: read_command skips
    // them, read_command_with gives them when asked.
    headless_key({' '});
    headless_key({'/'});
    headless_key({'a'});
    EXPECT_EQ(read_command(), 'A');
    headless_key({' '});
    headless_key({'/'});
    EXPECT_EQ(read_command_with("/"), CMD_SLASH);
    headless_key({'.'});
    headless_key({'\''});
    EXPECT_EQ(read_command_with(" -/.'"), '.');
    EXPECT_EQ(read_command_with(" -/.'"), '\'');
    headless_key({0, 61});
    EXPECT_EQ(read_command_with("/"), CMD_F3);
}

TEST_F(WindowsTest, WindowLineTextReadsAnyLineInAnyOrder) {
    window_open(1, 2, 79, 2, 23, "Liste", 1);
    for (int k = 0; k < 500; ++k) window_add_line(("ligne " + std::to_string(k)).c_str(), 0, 0, 1);
    for (int k : {0, 499, 250, 251, 249, 3, 498, 100}) {
        const char* text = window_line_text(1, k);
        ASSERT_NE(text, nullptr) << k;
        EXPECT_EQ(std::string(text), "ligne " + std::to_string(k));
    }
    EXPECT_EQ(window_line_text(1, 500), nullptr);
    EXPECT_EQ(window_line_text(1, -1), nullptr);
    EXPECT_EQ(window_line_text(2, 0), nullptr);  // a closed slot
    // A slot closed and filled again: no line of the old list comes back.
    window_close(1);
    window_open(1, 2, 79, 2, 23, "Liste", 1);
    window_add_line("seule", 0, 0, 1);
    EXPECT_EQ(std::string(window_line_text(1, 0)), "seule");
    EXPECT_EQ(window_line_text(1, 100), nullptr);
}
