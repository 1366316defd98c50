// Whole runs of the program on the headless console: the password screen
// first, then the main menu and the main loop, and the blank console at the
// end, whichever way the run ends.
#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "commands/commands.h"
#include "shell/menus.h"
#include "password/password_setting.h"
#include "shell/program.h"
#include "commands/shell_state.h"
#include "windows/windows.h"

#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* TEST_PASSWORD = "Vol2Nuit";

void no_saver() {}

class ShellProgram : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        read_command_set_idle_action(no_saver);
        menu_level = 0;
        search_mode = -1;
        windows_reset();
        // The setting, as aeroports-motdepasse would write it.
        PasswordSetting setting{};
        ASSERT_EQ(password_setting_make(TEST_PASSWORD, &setting), 1);
        std::string problem;
        ASSERT_EQ(password_setting_write(PASSWORD_SETTING_FILE, setting, &problem), 1) << problem;
    }
    void TearDown() override {
        read_command_set_idle_action(nullptr);
        menu_level = 0;
        search_mode = -1;
        windows_reset();
    }
    ShellScratchDir scratch_;
};

// The console is blank in light grey on black, cursor top left.
void expect_blank_console() {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(headless_char(x, y), ' ') << x << "," << y;
            ASSERT_EQ(headless_attr(x, y), 0x07) << x << "," << y;
        }
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);
}

void type_password(const std::string& text) {
    headless_type(text);
    headless_key({13});
}

}  // namespace

TEST_F(ShellProgram, AcceptedPasswordLeadsToTheMainMenuAndQuitterEndsWithZero) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;  // passwords typed, the last one right
    };
    const std::vector<Case> cases = {
        {"right at once", {TEST_PASSWORD}},
        {"wrong, then right", {"Vol2nuit", TEST_PASSWORD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        menu_level = 0;
        search_mode = -1;
        for (const std::string& e : c.entries) type_password(e);
        headless_key({224, 80});  // "Recherche d'aeroports"
        headless_key({224, 80});  // "Quitter"
        headless_key({13});
        EXPECT_EQ(program_run(), 0);
        EXPECT_EQ(headless_keys_pending(), 0);
        expect_blank_console();
        EXPECT_EQ(console_screen().attribute, 0x07);
    }
}

TEST_F(ShellProgram, TheMainMenuIsShownOnceThePasswordIsAccepted) {
    type_password(TEST_PASSWORD);
    // No more keys: the run stops waiting on the main menu.
    EXPECT_THROW(program_run(), HeadlessInputExhausted);
    EXPECT_EQ(headless_text(1, 2, 78), MAIN_MENU_BANNER);
    EXPECT_EQ(headless_text(8, 32, 47), "|MENU PRINCIPAL|");
    EXPECT_EQ(active_window, 0);
    EXPECT_EQ(window_slots[0].selected_line, 1);
    for (int slot = 1; slot < WINDOW_SLOTS; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0);
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(headless_attr(x, 25) >> 4, 3) << x;  // no status bar
}

TEST_F(ShellProgram, LeavingThePasswordScreenEndsWithZeroAndABlankConsole) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> keys;
    };
    const std::vector<Case> cases = {
        {"F12", {{224, 134}}},
        {"Ctrl+E", {{5}}},
        {"F12 in the middle of an entry", {{'V'}, {'o'}, {224, 134}}},
        {"after a wrong entry", {{'x'}, {13}, {5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        for (const auto& key : c.keys) {
            if (key.size() == 1)
                headless_key({key[0]});
            else
                headless_key({key[0], key[1]});
        }
        headless_key({13});  // would choose a menu line if the menu had come
        EXPECT_EQ(program_run(), 0);
        EXPECT_EQ(headless_keys_pending(), 1);  // the main loop never read
        expect_blank_console();
        EXPECT_EQ(menu_level, 0);
    }
}
