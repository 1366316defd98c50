// The screen saver: where and how it paints, the exact restore of screen and
// cursor, the swallowed key, the search-window colours, and its start after
// exactly 4001 idle polls of read_command.
#include "shell/screen_saver.h"

#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "commands/commands.h"
#include "commands/shell_state.h"
#include "windows/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

const char* const SPLASH[3] = {
    "    TARVELLIONDRASKOPEN    ",
    "        PROJET K9V         ",
    "PAR K. ORVANE ET M. DUSQUEL",
};

bool in_splash(int x, int y) { return y >= 10 && y <= 12 && x >= 26 && x <= 53; }
unsigned char splash_byte(int x, int y) {
    return static_cast<unsigned char>(SPLASH[y - 10][x - 26]);  // column 53: the NUL
}

// A screen where every cell differs from its neighbours: all 256 character
// bytes and all 256 attributes, bit 7 included.
std::vector<unsigned char> pattern_box() {
    std::vector<unsigned char> box(2 * 80 * 25);
    for (int i = 0; i < 80 * 25; ++i) {
        box[2 * i] = static_cast<unsigned char>(i * 7 + 3);
        box[2 * i + 1] = static_cast<unsigned char>(i * 13 + 0x8E);
    }
    return box;
}

std::vector<unsigned char> screen_box() {
    std::vector<unsigned char> box(2 * 80 * 25);
    console_save_box(1, 1, 80, 25, box.data());
    return box;
}

// Where two whole-screen boxes differ first, for messages.
std::string first_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            const int cell = static_cast<int>(i / 2);
            return "cell (" + std::to_string(cell % 80 + 1) + "," + std::to_string(cell / 80 + 1) + ") " +
                   (i % 2 ? "attribute " : "character ") + std::to_string(a[i]) + " -> " + std::to_string(b[i]);
        }
    return "none";
}

// A backend that lets the saver run a given number of steps and checks the
// screen at every one of its pauses.
namespace watch {

long long steps_wanted = 0;         // pauses before the key comes
long long steps = 0;                // pauses so far
std::deque<int> key;                // the waking key's bytes, once it has come
std::vector<int> waking_key;        // its bytes
int last_foreground = 0;            // the foreground the next blank must keep
std::vector<unsigned char> before;  // the screen when the saver started
std::vector<std::string> faults;    // what went wrong, at most a few
bool splash_seen[3][28];

void fault(const std::string& what) {
    if (faults.size() < 10) faults.push_back("step " + std::to_string(steps) + ": " + what);
}

void check_cell(int x, int y) {
    const ConsoleCell c = console_screen().cells[y - 1][x - 1];
    const std::string where = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    if (y < 2 || y > 24) fault("painted row " + where);
    if (in_splash(x, y)) {
        if (c.ch != splash_byte(x, y) || c.attr != 0x0F)
            fault("splash cell " + where + " shows " + std::to_string(c.ch) + "/" + std::to_string(c.attr));
        splash_seen[y - 10][x - 26] = true;
        last_foreground = 0x0F;
    } else {
        if (c.ch != ' ') fault("non-blank " + where);
        if (c.attr & 0x80) fault("bright background " + where);
        if ((c.attr & 0x0F) != last_foreground) fault("foreground changed " + where);
    }
}

void present() {}
int key_waiting() {
    if (steps >= steps_wanted && key.empty() && !waking_key.empty()) {
        key.assign(waking_key.begin(), waking_key.end());
        waking_key.clear();
    }
    return key.empty() ? 0 : 1;
}
int read_key() {
    if (!key_waiting()) throw HeadlessInputExhausted();
    const int b = key.front();
    key.pop_front();
    return b;
}
void pause(int ms) {
    ++steps;
    if (ms != 60) fault("pause of " + std::to_string(ms) + " ms");
    const ConsoleScreen& s = console_screen();
    if (s.cursor_visible) fault("cursor visible while the saver runs");
    // The cell just written is left of the cursor (or the last of the row above).
    if (s.cursor_x == 1)
        check_cell(80, s.cursor_y - 1);
    else
        check_cell(s.cursor_x - 1, s.cursor_y);
}

const ConsoleBackend backend = {present, key_waiting, read_key, pause, nullptr, nullptr};

}  // namespace watch

class ScreenSaver : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        windows_reset();
        menu_level = 0;
        search_mode = -1;
        active_window = 0;
        read_command_set_idle_action(screen_saver);
    }
    void TearDown() override {
        headless_start();  // back from any test backend
        windows_reset();
        menu_level = 0;
        search_mode = -1;
    }
    // The pattern on the screen, a current attribute and a cursor place.
    static void prepare_screen(int attribute, int x, int y) {
        const auto box = pattern_box();
        console_restore_box(1, 1, 80, 25, box.data());
        console_set_colors(attribute);
        console_move_cursor(x, y);
    }
};

}  // namespace

TEST_F(ScreenSaver, PaintsBlanksInDarkColoursAndTheSplashOnlyInItsArea) {
    prepare_screen(0x1C, 40, 3);
    console_show_cursor(0);
    watch::steps_wanted = 40000;  // enough for every splash cell to come up
    watch::steps = 0;
    watch::key.clear();
    watch::waking_key = {'x'};
    watch::last_foreground = 0x0C;
    watch::faults.clear();
    std::memset(watch::splash_seen, 0, sizeof watch::splash_seen);
    watch::before = screen_box();
    console_set_backend(&watch::backend);

    screen_saver();

    EXPECT_EQ(watch::steps, 40000);
    for (const auto& f : watch::faults) ADD_FAILURE() << f;
    int unseen = 0;
    for (auto& row : watch::splash_seen)
        for (bool seen : row) unseen += !seen;
    EXPECT_EQ(unseen, 0) << "splash cells never painted in 40000 steps";
    EXPECT_TRUE(watch::key.empty()) << "the waking key was not swallowed";
    const auto after = screen_box();
    EXPECT_EQ(after, watch::before) << first_difference(watch::before, after);
}

TEST_F(ScreenSaver, PutsEveryCellAndTheCursorBackAndSwallowsTheKey) {
    struct Case {
        std::string name;
        std::vector<int> key;
        long long at_ms;  // when the key comes
    };
    const std::vector<Case> cases = {
        {"letter at once", {'a'}, 0},
        {"Down arrow after 10 steps", {224, 80}, 600},
        {"F1 after a minute", {0, 59}, 60000},
        {"Enter between two steps", {13}, 6030},
    };
    for (const Case& c : cases) {
        headless_start();
        prepare_screen(0x4A, 77, 24);
        console_show_cursor(0);
        const auto before = screen_box();
        if (c.key.size() == 1)
            headless_key_at(c.at_ms, {c.key[0]});
        else
            headless_key_at(c.at_ms, {c.key[0], c.key[1]});
        screen_saver();
        const auto after = screen_box();
        EXPECT_EQ(after, before) << c.name << ": " << first_difference(before, after);
        EXPECT_EQ(console_screen().cursor_x, 77) << c.name;
        EXPECT_EQ(console_screen().cursor_y, 24) << c.name;
        EXPECT_EQ(console_screen().cursor_visible, 0) << c.name;
        EXPECT_EQ(headless_keys_pending(), 0) << c.name << ": key left waiting";
        // 60 ms steps until the key, noticed at the first check after it
        // (none at all when it is already there).
        EXPECT_EQ(headless_pause_count(), (c.at_ms + 59) / 60) << c.name;
        EXPECT_EQ(headless_clock_ms(), headless_pause_count() * 60) << c.name;
    }
}

TEST_F(ScreenSaver, SearchWindowActiveGivesInputColoursAndLargeCursor) {
    struct Case {
        int level;
        int active;
        bool input;  // 0x8E and the large cursor after the saver
    };
    const std::vector<Case> cases = {
        {2, 1, true},  {2, 2, true},  {2, 3, true},  {2, 0, false},
        {0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 2, false},
    };
    for (const Case& c : cases) {
        headless_start();
        prepare_screen(0x70, 12, 6);
        console_show_cursor(0);
        menu_level = c.level;
        active_window = c.active;
        const auto before = screen_box();
        headless_key_at(300, {'7'});
        screen_saver();
        const std::string name =
            "menu_level " + std::to_string(c.level) + ", active_window " + std::to_string(c.active);
        const ConsoleScreen& s = console_screen();
        EXPECT_EQ(screen_box(), before) << name;
        EXPECT_EQ(s.cursor_x, 12) << name;
        EXPECT_EQ(s.cursor_y, 6) << name;
        if (c.input) {
            EXPECT_EQ(s.attribute, 0x8E) << name;
            EXPECT_EQ(s.cursor_visible, 1) << name;
            EXPECT_EQ(s.cursor_size, 90) << name;
        } else {
            // The colours of its last cell: white on black or a dark background.
            EXPECT_TRUE(s.attribute == 0x0F || (s.attribute & 0x80) == 0) << name << ": " << s.attribute;
            EXPECT_EQ(s.cursor_visible, 0) << name;
        }
    }
    menu_level = 0;
    active_window = 0;
}

TEST_F(ScreenSaver, StartsFromReadCommandAfterExactly4001IdlePolls) {
    struct Case {
        std::string name;
        long long first_at;                  // the first key, in virtual ms
        std::vector<std::vector<int>> then;  // further keys, each with its delay after the previous read
        std::vector<int> delays;
        CommandCode returned;
        long long saver_steps;  // 60 ms pauses
    };
    const std::vector<Case> cases = {
        {"key on the 4001st poll: no saver", 40010, {}, {}, 'A', 0},
        {"one poll later: the saver runs and swallows the key", 40011, {{'B'}}, {10}, 'B', 1},
        {"a Down arrow wakes it and moves nothing", 40011, {{13}}, {10}, CMD_ENTER, 1},
        {"again 4001 polls after the saver: not yet", 40011, {{'B'}}, {40010}, 'B', 1},
        {"again 4001 polls after the saver: second run", 40011, {{'B'}, {'C'}}, {40011, 10}, 'C', 2},
    };
    for (const Case& c : cases) {
        headless_start();
        prepare_screen(0x8E, 30, 9);
        const auto before = screen_box();
        if (c.name.find("Down") != std::string::npos)
            headless_key_at(c.first_at, {224, 80});
        else
            headless_key_at(c.first_at, {'A'});
        for (size_t i = 0; i < c.then.size(); ++i) headless_key({c.then[i][0]}, c.delays[i]);
        CommandCode got = CMD_NONE;
        EXPECT_NO_THROW(got = read_command()) << c.name;
        EXPECT_EQ(got, c.returned) << c.name;
        // Clock = 10 ms * polls + 60 ms * saver steps; pauses = polls + steps.
        const long long saver_steps = (headless_clock_ms() - 10 * headless_pause_count()) / 50;
        EXPECT_EQ(saver_steps, c.saver_steps) << c.name;
        const auto after = screen_box();
        EXPECT_EQ(after, before) << c.name << ": " << first_difference(before, after);
        EXPECT_EQ(console_screen().cursor_x, 30) << c.name;
        EXPECT_EQ(console_screen().cursor_y, 9) << c.name;
        if (c.saver_steps == 0) {
            EXPECT_EQ(headless_pause_count(), 4001) << c.name;
            EXPECT_EQ(console_screen().attribute, 0x8E) << c.name;
        } else {
            EXPECT_EQ(console_screen().cursor_visible, 0) << c.name;  // menu_level 0
        }
    }
}
