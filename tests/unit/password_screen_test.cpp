// The password screen and the first start, driven headless: layout, the key
// loop (echo limit, Backspace, ignored keys, type-ahead, F12 and Ctrl+E),
// wrong and right entries, the first start's refusals and a bad setting file.
#include "shell/password_screen.h"

#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "password_test_support.h"
#include "windows/windows.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using password_test::file_mode;
using password_test::PASSWORD;
using password_test::ScratchDir;

namespace {

using Keys = std::vector<std::vector<int>>;

const std::vector<int> BACKSPACE = {8};
const std::vector<int> ENTER = {13};
const std::vector<int> F12 = {224, 134};
const std::vector<int> CTRL_E = {5};

// Appends the keys of text, one character each.
void add_text(Keys& keys, const std::string& text) {
    for (unsigned char c : text) keys.push_back({c});
}
Keys text_keys(const std::string& text) {
    Keys k;
    add_text(k, text);
    return k;
}
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Keys operator+(Keys a, const std::vector<int>& key) {
    a.push_back(key);
    return a;
}
Keys repeat(const std::vector<int>& key, int n) { return Keys(static_cast<size_t>(n), key); }

void script(const Keys& keys) {
    for (const auto& k : keys) {
        if (k.size() == 1)
            headless_key({k[0]});
        else
            headless_key({k[0], k[1]});
    }
}

std::string describe(const Keys& keys) {
    std::string s;
    for (const auto& k : keys) {
        if (k.size() == 1 && k[0] >= 33 && k[0] < 127)
            s += static_cast<char>(k[0]);
        else {
            s += "<";
            for (size_t i = 0; i < k.size(); ++i) s += (i ? "," : "") + std::to_string(k[i]);
            s += ">";
        }
    }
    return s;
}

int star_count() {
    int n = 0;
    for (int x = 1; x <= 80; ++x) n += headless_char(x, 11) == '*';
    return n;
}

// The row as text, trailing blanks cut.
std::string trimmed(int row, int left = 1, int right = 80) {
    std::string s = headless_text(row, left, right);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

class PasswordScreen : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        windows_reset();
        password_test::setting();  // hashed before any virtual time runs
    }
    void TearDown() override { windows_reset(); }

    int prompt(const Keys& keys) {
        script(keys);
        int result = -1;
        EXPECT_NO_THROW(result = password_prompt(password_test::setting())) << describe(keys);
        EXPECT_EQ(headless_keys_pending(), 0) << describe(keys);
        return result;
    }
};

// The same, for password_screen() itself in a scratch folder as the current
// directory.
class PasswordStart : public PasswordScreen {
protected:
    void SetUp() override {
        PasswordScreen::SetUp();
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_cwd_ = here;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        PasswordScreen::TearDown();
    }
    int start(const Keys& keys) {
        script(keys);
        int result = -1;
        EXPECT_NO_THROW(result = password_screen()) << describe(keys);
        EXPECT_EQ(headless_keys_pending(), 0) << describe(keys);
        return result;
    }
    ScratchDir dir_;
    std::string old_cwd_;
};

}  // namespace

TEST_F(PasswordScreen, DrawsTheWindowAndLeavesOnF12) {
    EXPECT_EQ(prompt({F12}), PASSWORD_LEFT);
    const ConsoleScreen& s = console_screen();
    EXPECT_EQ(s.attribute, 0x07);
    // Frame columns 20..60, rows 7..14; the title on the top frame row.
    EXPECT_NE(headless_text(7, 20, 60).find("TARVELLIONDRASKOPEN"), std::string::npos) << headless_text(7);
    EXPECT_EQ(trimmed(8, 21, 59), "");
    EXPECT_EQ(trimmed(9, 21, 59), "");  // no message on the first attempt
    EXPECT_EQ(headless_text(10, 29, 52), "Entrez le mot de passe :");
    EXPECT_EQ(headless_text(10, 21, 28), std::string(8, ' '));
    EXPECT_EQ(trimmed(25), "< F12 > - Quitter");
    // The desktop around it: cyan background, on rows 1 and 24 alike.
    EXPECT_EQ(headless_attr(1, 1) >> 4, 3);
    EXPECT_EQ(headless_attr(5, 20) >> 4, 3);
    // The large cursor waits under the first letter of the prompt.
    EXPECT_EQ(s.cursor_x, 29);
    EXPECT_EQ(s.cursor_y, 11);
    EXPECT_EQ(s.cursor_visible, 1);
    EXPECT_EQ(s.cursor_size, 90);
}

TEST_F(PasswordScreen, EntryKeys) {
    const std::string ten = "AXXXXXXXXX";
    struct Case {
        std::string name;
        Keys keys;     // ends with F12 or Ctrl+E
        int stars;     // stars left on row 11, from column 29
        int cursor_x;  // cursor column on row 11
    };
    const std::vector<Case> cases = {
        {"nothing typed", {F12}, 0, 29},
        {"Backspace at 0", repeat(BACKSPACE, 3) + F12, 0, 29},
        {"10 typed, 1 Backspace", text_keys(ten) + BACKSPACE + F12, 9, 38},
        {"10 typed, 9 Backspaces", text_keys(ten) + repeat(BACKSPACE, 9) + F12, 1, 30},
        {"30 typed: 24 echoed", text_keys(std::string(30, 'Q')) + F12, 24, 53},
        {"at 24, Backspace frees one place", text_keys(std::string(24, 'Q')) + BACKSPACE + text_keys("RS") + F12, 24,
         53},
        {"ignored keys",
         text_keys("Ab") + Keys{{27}, {' '}, {'!'}, {'-'}, {0, 59}, {0, 65}, {224, 72}, {224, 133}, {224, 83}, {9}} +
             text_keys("c") + F12,
         3, 32},
        {"Ctrl+E mid-entry", text_keys("Abc") + CTRL_E, 3, 32},
        {"F12 mid-entry", text_keys("Abcd12") + F12, 6, 35},
        {"F12 after 8", text_keys(PASSWORD) + F12, 8, 37},
    };
    for (const Case& c : cases) {
        headless_start();
        windows_reset();
        EXPECT_EQ(prompt(c.keys), PASSWORD_LEFT) << c.name;
        EXPECT_EQ(star_count(), c.stars) << c.name << ": " << headless_text(11);
        EXPECT_EQ(headless_text(11, 29, 28 + c.stars), std::string(static_cast<size_t>(c.stars), '*')) << c.name;
        EXPECT_EQ(console_screen().cursor_x, c.cursor_x) << c.name;
        EXPECT_EQ(console_screen().cursor_y, 11) << c.name;
        EXPECT_EQ(console_screen().attribute, 0x07) << c.name;
    }
}

TEST_F(PasswordScreen, RightEntries) {
    struct Case {
        std::string name;
        Keys keys;  // ends with Enter
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"typed straight", text_keys(PASSWORD) + ENTER},
        // 10 typed, 9 Backspaces: count 1; the next character is the second stored.
        {"after the Backspace sequence", text_keys("AXXXXXXXXX") + repeat(BACKSPACE, 9) + text_keys("bcd1234") + ENTER},
        {"two extra erased", text_keys(std::string(PASSWORD) + "XY") + repeat(BACKSPACE, 2) + ENTER},
        {"ignored keys between", text_keys("Ab") + Keys{{27}, {' '}, {0, 59}, {224, 72}, {'.'}} + text_keys("cd1234") + ENTER},
    };
    // clang-format on
    for (const Case& c : cases) {
        headless_start();
        windows_reset();
        EXPECT_EQ(prompt(c.keys), PASSWORD_ACCEPTED) << c.name;
        // The window stays on the screen, first-attempt text and all.
        EXPECT_EQ(headless_text(10, 29, 52), "Entrez le mot de passe :") << c.name;
        EXPECT_EQ(trimmed(9, 21, 59), "") << c.name;
        EXPECT_EQ(star_count(), 8) << c.name;
    }
}

TEST_F(PasswordScreen, WrongEntriesAreRefusedWithoutLimit) {
    struct Case {
        std::string name;
        Keys keys;  // one wrong entry, Enter included
    };
    const std::vector<Case> cases = {
        {"empty", {ENTER}},
        {"7 characters", text_keys("Abcd123") + ENTER},
        {"9, the first 8 right", text_keys("Abcd12345") + ENTER},
        {"25, the first 8 right", text_keys(std::string(PASSWORD) + std::string(17, 'Z')) + ENTER},
        {"other case", text_keys("aBCD1234") + ENTER},
        {"one character off", text_keys("Abcd1235") + ENTER},
        {"Backspace to 8 then one more", text_keys(std::string(PASSWORD) + "XY") + BACKSPACE + ENTER},
    };
    for (const Case& c : cases) {
        headless_start();
        windows_reset();
        // The wrong entry, then the right one: the second attempt is shown
        // with the message and an empty field.
        EXPECT_EQ(prompt(c.keys + text_keys(PASSWORD) + ENTER), PASSWORD_ACCEPTED) << c.name;
        EXPECT_EQ(trimmed(9, 21, 59), "MOT DE PASSE INCORRECT") << c.name;
        EXPECT_EQ(star_count(), 8) << c.name;
    }
    // Many wrong entries in a row, then leaving: still asking, still the message.
    headless_start();
    windows_reset();
    Keys many;
    for (int i = 0; i < 20; ++i) many = many + text_keys("Abc") + ENTER;
    EXPECT_EQ(prompt(many + text_keys("Ab") + F12), PASSWORD_LEFT);
    EXPECT_EQ(trimmed(9, 21, 59), "MOT DE PASSE INCORRECT");
    EXPECT_EQ(star_count(), 2);
}

TEST_F(PasswordScreen, KeysTypedAheadAreDiscardedAndNoSaverRuns) {
    // A key already there when the screen is drawn, and one arriving while a
    // wrong entry is handled, are thrown away.
    headless_key({'Q'}, 0);
    script(text_keys("Abcd1235") + ENTER);
    headless_key({'Q'}, 0);
    script(text_keys(PASSWORD) + ENTER);
    int result = -1;
    EXPECT_NO_THROW(result = password_prompt(password_test::setting()));
    EXPECT_EQ(result, PASSWORD_ACCEPTED);

    // Minutes without a key: no pause, no screen saver, the screen unchanged.
    headless_start();
    windows_reset();
    headless_key({'A'}, 5 * 60 * 1000);
    script(text_keys("bcd") + F12);
    EXPECT_EQ(password_prompt(password_test::setting()), PASSWORD_LEFT);
    EXPECT_EQ(headless_pause_count(), 0);
    EXPECT_EQ(headless_text(10, 29, 52), "Entrez le mot de passe :");
    EXPECT_EQ(star_count(), 4);
}

TEST_F(PasswordStart, FirstStartStoresThePasswordAndLetsTheUserIn) {
    // The new password twice, and nothing more: no third entry.
    const long long pauses = headless_pause_count();
    EXPECT_EQ(start(text_keys(PASSWORD) + ENTER + text_keys(PASSWORD) + ENTER), PASSWORD_ACCEPTED);
    // The window says the password is kept and where, and asks nothing.
    EXPECT_EQ(trimmed(9, 21, 59), "Mot de passe enregistre");
    EXPECT_EQ(trimmed(10, 21, 59), "dans le dossier des donnees");
    EXPECT_EQ(trimmed(11, 21, 59), "");
    EXPECT_NE(headless_text(7).find("|TARVELLIONDRASKOPEN|"), std::string::npos);
    EXPECT_EQ(console_screen().cursor_visible, 0);
    // It stays there a moment, long enough to be read, before the caller
    // draws the main menu.
    EXPECT_EQ(headless_pause_count(), pauses + 1);
    EXPECT_GE(headless_clock_ms(), 1000);
    EXPECT_EQ(file_mode(dir_.file("aeroports.conf")), 0600);
    const std::string content = dir_.read("aeroports.conf");
    EXPECT_EQ(content.rfind("scrambled_password=$argon2id$", 0), 0u) << content;
    EXPECT_EQ(content.find(PASSWORD), std::string::npos);
    EXPECT_EQ(dir_.listing(), "aeroports.conf ");

    // The next start finds the setting and asks for the password, as always.
    headless_start();
    windows_reset();
    EXPECT_EQ(start(text_keys("Abcd1235") + ENTER + text_keys(PASSWORD) + ENTER), PASSWORD_ACCEPTED);
    EXPECT_EQ(trimmed(9, 21, 59), "MOT DE PASSE INCORRECT");
    EXPECT_EQ(headless_text(10, 29, 52), "Entrez le mot de passe :");
    EXPECT_EQ(dir_.read("aeroports.conf"), content);
}

// After a refusal the first start still ends at the second right entry.
TEST_F(PasswordStart, FirstStartAfterARefusalStillNeedsTwoEntries) {
    EXPECT_EQ(start(text_keys("Abc") + ENTER + text_keys(PASSWORD) + ENTER + text_keys("Abcd9999") + ENTER +
                    text_keys(PASSWORD) + ENTER + text_keys(PASSWORD) + ENTER),
              PASSWORD_ACCEPTED);
    EXPECT_EQ(trimmed(9, 21, 59), "Mot de passe enregistre");
    EXPECT_EQ(dir_.listing(), "aeroports.conf ");
}

TEST_F(PasswordStart, FirstStartRefusals) {
    struct Case {
        std::string name;
        Keys keys;            // ends with F12 or Ctrl+E
        std::string message;  // row 9 after it
        std::string prompt;   // row 10 after it
    };
    const std::string fresh = "Nouveau mot de passe :";
    const std::string confirm = "Confirmez le mot de passe :";
    const std::vector<Case> cases = {
        {"left at once", {F12}, "", fresh},
        {"empty", Keys{ENTER} + F12, "IL FAUT 8 LETTRES OU CHIFFRES", fresh},
        {"7 characters", text_keys("Abcd123") + ENTER + F12, "IL FAUT 8 LETTRES OU CHIFFRES", fresh},
        {"9 characters", text_keys("Abcd12345") + ENTER + CTRL_E, "IL FAUT 8 LETTRES OU CHIFFRES", fresh},
        {"confirmation differs", text_keys(PASSWORD) + ENTER + text_keys("Abcd1235") + ENTER + F12,
         "LES DEUX SAISIES DIFFERENT", fresh},
        {"confirmation in the other case", text_keys(PASSWORD) + ENTER + text_keys("aBCD1234") + ENTER + F12,
         "LES DEUX SAISIES DIFFERENT", fresh},
        {"confirmation too short", text_keys(PASSWORD) + ENTER + text_keys("Abcd123") + ENTER + F12,
         "LES DEUX SAISIES DIFFERENT", fresh},
        {"confirmation too long", text_keys(PASSWORD) + ENTER + text_keys("Abcd12345") + ENTER + F12,
         "LES DEUX SAISIES DIFFERENT", fresh},
        {"left on the confirmation", text_keys(PASSWORD) + ENTER + text_keys("Ab") + F12, "", confirm},
    };
    for (const Case& c : cases) {
        headless_start();
        windows_reset();
        EXPECT_EQ(start(c.keys), PASSWORD_LEFT) << c.name;
        EXPECT_EQ(trimmed(9, 21, 59), c.message) << c.name;
        EXPECT_EQ(trimmed(10, 21, 59), c.prompt) << c.name;
        // The stars start under the first letter of the prompt.
        const int prompt_x = 21 + static_cast<int>(headless_text(10, 21, 59).find(c.prompt));
        EXPECT_EQ(console_screen().cursor_x, prompt_x + star_count()) << c.name;
        if (star_count() > 0) {
            EXPECT_EQ(headless_char(prompt_x, 11), '*') << c.name;
        }
        EXPECT_EQ(trimmed(25), "< F12 > - Quitter") << c.name;
        EXPECT_EQ(console_screen().attribute, 0x07) << c.name;
        EXPECT_EQ(dir_.listing(), "") << c.name << ": nothing may be stored";
    }
}

TEST_F(PasswordStart, ABadSettingEndsWithAMessageAndStatus1) {
    struct Case {
        std::string name;
        std::string content;  // empty name: a folder instead of a file
        bool folder;
        std::string what;  // regex of what is wrong
    };
    const std::vector<Case> cases = {
        {"garbage", "garbage\n", false, "mal forme.*ne commence pas"},
        {"empty", "", false, "mal forme"},
        {"password in the clear", "scrambled_password=Abcd1234\n", false, "mal forme.*Argon2id"},
        {"a folder", "", true, "ne peut pas etre lu.*dossier"},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            ASSERT_EQ(mkdir("aeroports.conf", 0700), 0);
        } else {
            dir_.write("aeroports.conf", c.content);
        }
        EXPECT_EXIT(password_screen(), ::testing::ExitedWithCode(1),
                    "aeroports\\.conf.*" + c.what + ".*aeroports-motdepasse")
            << c.name;
        // Never overwritten, and nothing else left beside it.
        if (c.folder) {
            EXPECT_EQ(rmdir("aeroports.conf"), 0) << c.name;
        } else {
            EXPECT_EQ(dir_.read("aeroports.conf"), c.content) << c.name;
            EXPECT_EQ(dir_.listing(), "aeroports.conf ") << c.name;
            unlink("aeroports.conf");
        }
    }
}

TEST_F(PasswordStart, AFirstStartThatCannotStoreEndsWithStatus1) {
    // A current folder that has been removed: no setting there, and no file
    // can be created in it (whoever runs the test, root included).
    ASSERT_EQ(mkdir(dir_.file("gone").c_str(), 0700), 0);
    ASSERT_EQ(chdir(dir_.file("gone").c_str()), 0);
    ASSERT_EQ(rmdir(dir_.file("gone").c_str()), 0);
    script(text_keys(PASSWORD) + ENTER + text_keys(PASSWORD) + ENTER);
    EXPECT_EXIT(password_screen(), ::testing::ExitedWithCode(1),
                "impossible d'enregistrer le mot de passe dans aeroports\\.conf.*aeroports-motdepasse");
    EXPECT_EQ(dir_.listing(), "");
    // The keys were read in the child; the parent's script still holds them.
    while (headless_keys_pending() > 0) console_read_key();
}
