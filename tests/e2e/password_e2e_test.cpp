// The password screen in a real terminal: first start on a fresh folder,
// right and wrong entries, leaving with F12 or Ctrl+E, a bad setting file;
// and aeroports-motdepasse from a script and on a terminal.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Key;
using e2e::TEST_PASSWORD;

// The mask 07777 drops the file type bits, so a regular file's 0100600 comes back as 0600, while a
// setuid, setgid or sticky bit would still show. A file that cannot be examined gives -1, which no
// mode equals, so a comparison with 0600 also fails when the file is absent.
int mode_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Binary mode keeps the bytes as stored, so contents can be compared exactly. A file that cannot
// be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts over the whole of row 11, where the entry is echoed, so a star outside the entry would
// count too. Zero is how the tests recognise an entry that has been emptied.
int stars(const e2e::Terminal& t) {
    int n = 0;
    for (char c : t.row_text(11)) n += c == '*';
    return n;
}

// From the main menu, "Quitter"; status 0 and the terminal as it was.
void quit_and_restore(e2e::Terminal& t) {
    // A failed ASSERT in a void helper returns from the helper alone: the test is marked as
    // failed, but its next lines still run.
    ASSERT_TRUE(e2e::quit_from_main_menu(t));
    EXPECT_TRUE(t.terminal_restored());
}

// Each test gets its own folder and terminal. The helpers below share both, and
// start_with_password must come before wrong_entry, which needs the window already open.
class PasswordE2e : public ::testing::Test {
protected:
    // Declared before the terminal, so destroyed after it: the folder outlives the terminal whose
    // program runs in it.
    e2e::TempDir dir_;
    e2e::Terminal t_;

    // Starts on a folder with the test password set, at the password window.
    void start_with_password() {
        // The setting has to exist before the program starts: on a folder without one, it asks for
        // a new password instead.
        ASSERT_TRUE(e2e::use_test_password(dir_));
        ASSERT_TRUE(t_.start(e2e::program_path(), {}, dir_.path()));
        // The window, whole, with the cursor waiting for the entry.
        ASSERT_TRUE(t_.wait_until(
            [&] {
                // Column 29 of row 11 is the first cell of the entry, so the cursor there means an
                // empty entry.
                return e2e::password_window_shown(t_) && t_.row_contains(25, "< F12 > - Quitter") &&
                       t_.cursor_col() == 29 && t_.cursor_row() == 11;
            },
            "the password window"));
        // Row 10 tells this window from the first-start one, which has "Nouveau mot de passe :" on
        // the same row.
        ASSERT_TRUE(t_.row_contains(10, "Entrez le mot de passe :"));
    }
    // Types an entry and Enter, then waits for the window to come back empty
    // with the wrong-password line.
    void wrong_entry(const std::string& text) {
        ASSERT_TRUE(e2e::type_password(t_, text));
        t_.send(e2e::ENTER);
        // Both conditions count: after an earlier wrong entry the message alone could be a
        // leftover, and the entry with no stars shows that the new one was dealt with.
        ASSERT_TRUE(t_.wait_until([&] { return t_.row_contains(9, "MOT DE PASSE INCORRECT") && stars(t_) == 0; },
                                  "the wrong-password screen after \"" + text + "\""));
    }
};

}  // namespace

TEST_F(PasswordE2e, FirstStartOnAFreshFolderAsksTwiceThenLetsTheUserIn) {
    ASSERT_TRUE(t_.start(e2e::program_path(), {}, dir_.path()));
    ASSERT_TRUE(t_.wait_until(
        [&] {
            // The prompt on row 10 is what marks a first start; the status bar text is the same as
            // in the ordinary window.
            return t_.row_contains(10, "Nouveau mot de passe :") && t_.row_contains(7, "TARVELLIONDRASKOPEN") &&
                   t_.row_contains(25, "< F12 > - Quitter") && t_.cursor_row() == 11;
        },
        "the first-start window"));

    // A refusal first: too short.
    ASSERT_TRUE(e2e::type_password(t_, "Abc"));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(t_.wait_until([&] { return t_.row_contains(9, "IL FAUT 8 LETTRES OU CHIFFRES") && stars(t_) == 0; },
                              "the refusal line"));
    // A refused entry must not leave a setting behind, or the next start would no longer be a
    // first start.
    EXPECT_FALSE(dir_.exists("aeroports.conf"));

    // The new password, then its confirmation.
    ASSERT_TRUE(e2e::type_password(t_, TEST_PASSWORD));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(t_.wait_until([&] { return t_.row_contains(10, "Confirmez le mot de passe :") && stars(t_) == 0; },
                              "the confirmation prompt"));
    ASSERT_TRUE(e2e::type_password(t_, TEST_PASSWORD));
    t_.send(e2e::ENTER);
    // One line says it is kept; no third entry is asked for: the main menu
    // follows by itself.
    ASSERT_TRUE(t_.wait_until([&] { return t_.row_contains(9, "Mot de passe enregistre") || e2e::main_menu_shown(t_); },
                              "the saved line"));
    // The wait above also ends on the main menu, so that a skipped message fails here with the
    // screen shown instead of running into the time limit. This check is the one that demands the
    // message.
    EXPECT_TRUE(t_.row_contains(9, "Mot de passe enregistre")) << t_.screen_text();
    EXPECT_FALSE(t_.row_contains(10, "Entrez le mot de passe :")) << t_.screen_text();
    ASSERT_TRUE(t_.wait_until([&] { return e2e::main_menu_shown(t_); }, "the main menu without a third entry", 10000));
    EXPECT_EQ(mode_of(dir_.file("aeroports.conf")), 0600);
    const std::string content = read_file(dir_.file("aeroports.conf"));
    // rfind with position 0 can match at the very start only, so this means "begins with". The
    // value must be an Argon2id hash string.
    EXPECT_EQ(content.rfind("scrambled_password=$argon2id$", 0), 0u) << content;
    EXPECT_EQ(content.find(TEST_PASSWORD), std::string::npos);
    quit_and_restore(t_);

    // The next start asks for the password once, as always.
    e2e::Terminal again;
    // Same folder as the first run, so this start reads the setting which that run stored.
    ASSERT_TRUE(again.start(e2e::program_path(), {}, dir_.path()));
    ASSERT_TRUE(again.wait_until([&] { return again.row_contains(10, "Entrez le mot de passe :"); },
                                 "the password prompt on the next start"));
    ASSERT_TRUE(e2e::reach_main_menu(again, TEST_PASSWORD));
    quit_and_restore(again);
}

// Set against Abcd1234, each wrong entry changes one thing: the last digit, the case of the first
// letter, one character fewer, one more. The nine-character entry begins with all eight, so a
// comparison that stopped at the eighth would let it through.
TEST_F(PasswordE2e, WrongEntriesThenTheRightOne) {
    start_with_password();
    // Row 9 must start without the message, otherwise wrong_entry could take text that was there
    // from the beginning for an answer.
    EXPECT_EQ(t_.row_trimmed(9).find("MOT DE PASSE"), std::string::npos);
    wrong_entry("Abcd1235");
    wrong_entry("abcd1234");
    wrong_entry("Abcd123");
    wrong_entry("Abcd12345");
    ASSERT_TRUE(e2e::type_password(t_, TEST_PASSWORD));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(t_.wait_until([&] { return e2e::main_menu_shown(t_); }, "the main menu"));
    quit_and_restore(t_);
}

TEST_F(PasswordE2e, TheEchoStopsAt24AndBackspaceErases) {
    start_with_password();
    ASSERT_TRUE(e2e::type_password(t_, std::string(24, 'Q')));
    t_.send("QQ");
    // The two extra letters should change nothing, so there is no new screen state to wait for;
    // the test waits for the input to be read instead.
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_EQ(stars(t_), 24);
    // Together with the count of 24 on the row, this places the stars in columns 29 to 52 and
    // nowhere else.
    EXPECT_EQ(t_.text_at(29, 11, 24), std::string(24, '*'));
    for (int i = 0; i < 24; ++i) {
        t_.press(Key::Backspace);
        // One star fewer per key: 23 after the first Backspace, 0 after the twenty-fourth. Had the
        // two extra letters been kept unseen, the first Backspace would leave 24 stars and this
        // wait would fail.
        ASSERT_TRUE(t_.wait_until([&] { return stars(t_) == 23 - i; }, std::to_string(23 - i) + " stars"));
    }
    EXPECT_EQ(t_.cursor_col(), 29);
    // A right entry straight after the erasing shows that nothing of the old one remains: any
    // leftover letter would make it wrong.
    ASSERT_TRUE(e2e::type_password(t_, TEST_PASSWORD));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(t_.wait_until([&] { return e2e::main_menu_shown(t_); }, "the main menu"));
    quit_and_restore(t_);
}

TEST_F(PasswordE2e, F12AndCtrlELeaveWithStatus0AndABlankConsole) {
    const std::vector<std::pair<std::string, std::string>> ways = {
        {"F12", e2e::key_bytes(Key::F12)},
        {"Ctrl+E", e2e::CTRL_E},
    };
    // Each way out ends its program, so each pass makes its own folder and terminal; the fixture's
    // pair stays unused here.
    for (const auto& [name, bytes] : ways) {
        SCOPED_TRACE(name);
        e2e::TempDir dir;
        ASSERT_TRUE(e2e::use_test_password(dir));
        e2e::Terminal t;
        ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path()));
        ASSERT_TRUE(t.wait_until([&] { return e2e::password_window_shown(t); }, "the password window"));
        ASSERT_TRUE(e2e::type_password(t, "Abcd"));  // in the middle of an entry
        t.send(bytes);
        const e2e::ExitResult end = t.wait_exit();
        EXPECT_TRUE(end.exited_with(0)) << end.describe() << "\n" << t.screen_text();
        EXPECT_TRUE(t.terminal_restored());
        for (int y = 1; y <= 25; ++y) EXPECT_EQ(t.row_trimmed(y), "") << "row " << y << "\n" << t.screen_text();
    }
}

TEST_F(PasswordE2e, ABadSettingIsReportedAfterTheTerminalIsRestored) {
    struct Case {
        std::string name;
        std::string content;
        std::string what;
    };
    // The second case has the right key but a plain password where the hash belongs; it gets the
    // same message as a line that makes no sense.
    const std::vector<Case> cases = {
        {"garbage", "garbage\n", "est mal forme"},
        {"the password in the clear", "scrambled_password=Abcd1234\n", "est mal forme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        ASSERT_TRUE(dir.write_file("aeroports.conf", c.content));
        e2e::Terminal t;
        ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path()));
        const e2e::ExitResult end = t.wait_exit();
        // Status 1 is for a setting that cannot be used; leaving through F12 or Ctrl+E gives 0.
        EXPECT_TRUE(end.exited_with(1)) << end.describe() << "\n" << t.screen_text();
        EXPECT_TRUE(t.terminal_restored());
        const std::string screen = t.screen_text();
        EXPECT_NE(screen.find("aeroports.conf"), std::string::npos) << screen;
        EXPECT_NE(screen.find(c.what), std::string::npos) << screen;
        EXPECT_NE(screen.find("aeroports-motdepasse"), std::string::npos) << screen;
        // The bad file must stay byte for byte as it was: the program reports it and does not
        // repair or replace it.
        EXPECT_EQ(read_file(dir.file("aeroports.conf")), c.content);
    }
}

TEST(MotdepasseE2e, RefusesBadInputFromAScriptWithStatus2) {
    // The blank and punctuation cases are eight characters long, so only a check of the characters
    // themselves refuses them. The accented one is eight bytes but seven characters (4 + 1 + 2);
    // its literal is split because the digits 23 would otherwise be read as part of the hex
    // escape.
    struct Case {
        std::string name;
        std::string input;
        std::string why;  // part of the message
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"nothing", "", "exactement 8"},
        {"empty line", "\n", "exactement 8"},
        {"7 characters", "Abcd123\n", "exactement 8"},
        {"9 characters", "Abcd12345\n", "exactement 8"},
        {"a blank", "Abcd 234\n", "exactement 8"},
        {"punctuation", "Abcd-234\n", "exactement 8"},
        {"accented letter", "Abcd\xc3\xa9""23\n", "exactement 8"},
        {"a long line", std::string(500, 'A') + "\n", "exactement 8"},
    };
    // clang-format on
    for (const Case& c : cases) {
        e2e::TempDir dir;
        std::string out;
        // EXPECT lets the remaining cases run after a failure, and the case name goes into each
        // message because no trace is set in this loop.
        EXPECT_EQ(e2e::run_captured(e2e::motdepasse_path(), {}, dir.path(), c.input, &out), 2) << c.name << ": " << out;
        EXPECT_NE(out.find(c.why), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find("Rien n'a ete modifie"), std::string::npos) << c.name << ": " << out;
        EXPECT_FALSE(dir.exists("aeroports.conf")) << c.name;
    }
    // An argument is not understood either.
    e2e::TempDir dir;
    std::string out;
    EXPECT_EQ(e2e::run_captured(e2e::motdepasse_path(), {"Abcd1234"}, dir.path(), "", &out), 2) << out;
    // The argument is a well-formed password, so the absent file shows that it was not taken as
    // one and stored.
    EXPECT_FALSE(dir.exists("aeroports.conf"));
}

TEST(MotdepasseE2e, StoresFromAScriptWithMode0600AndReplacesTheOldSetting) {
    e2e::TempDir dir;
    std::string out;
    // The carriage return must not count as part of the password: with it the line would have nine
    // characters and be refused with status 2.
    ASSERT_EQ(e2e::run_captured(e2e::motdepasse_path(), {}, dir.path(), "Abcd1234\r\n", &out), 0) << out;
    EXPECT_EQ(mode_of(dir.file("aeroports.conf")), 0600);
    const std::string first = read_file(dir.file("aeroports.conf"));
    EXPECT_EQ(first.rfind("scrambled_password=$argon2id$", 0), 0u) << first;

    // A malformed or readable old file is replaced, in mode 0600.
    ASSERT_TRUE(dir.write_file("aeroports.conf", "garbage\n"));
    // The old file is opened to other readers first, so the 0600 found afterwards has to come from
    // the replacement and cannot be left over from the first run.
    ASSERT_EQ(chmod(dir.file("aeroports.conf").c_str(), 0644), 0);
    ASSERT_EQ(e2e::run_captured(e2e::motdepasse_path(), {}, dir.path(), "Zz9Yy8Xx\n", &out), 0) << out;
    EXPECT_EQ(mode_of(dir.file("aeroports.conf")), 0600);
    EXPECT_EQ(read_file(dir.file("aeroports.conf")).rfind("scrambled_password=$argon2id$", 0), 0u);
    int others = 0;
    // Adds one for each entry of the folder with another name, so zero means that the setting is
    // alone there.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) others += e.path().filename() != "aeroports.conf";
    EXPECT_EQ(others, 0) << "a temporary file was left";

    // A refusal leaves the stored setting alone.
    const std::string kept = read_file(dir.file("aeroports.conf"));
    EXPECT_EQ(e2e::run_captured(e2e::motdepasse_path(), {}, dir.path(), "short\n", &out), 2) << out;
    EXPECT_EQ(read_file(dir.file("aeroports.conf")), kept);

    // The program takes the new password.
    e2e::Terminal t;
    // The hash checks above look only at how the value begins; logging in proves that the stored
    // value really belongs to the second password.
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path()));
    ASSERT_TRUE(e2e::reach_main_menu(t, "Zz9Yy8Xx"));
    quit_and_restore(t);
}

TEST(MotdepasseE2e, OnATerminalAsksTwiceWithoutEcho) {
    struct Case {
        std::string name;
        std::string first;
        std::string again;  // empty: no confirmation is asked
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"same twice", "Abcd1234", "Abcd1234", 0, "Mot de passe enregistre"},
        {"confirmation differs", "Abcd1234", "Abcd1235", 2, "different"},
        {"too short: no confirmation", "Abc", "", 2, "exactement 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        e2e::Terminal t;
        ASSERT_TRUE(t.start(e2e::motdepasse_path(), {}, dir.path()));
        ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Nouveau mot de passe") != std::string::npos; },
                                 "the first question"));
        t.send(c.first + "\r");
        if (!c.again.empty()) {
            // The second entry is sent only once its question is on the screen. The short entry
            // skips this step, and the program must then end without asking for more.
            ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Confirmez") != std::string::npos; },
                                     "the confirmation question"));
            t.send(c.again + "\r");
        }
        const e2e::ExitResult end = t.wait_exit();
        EXPECT_TRUE(end.exited_with(c.status)) << end.describe() << "\n" << t.screen_text();
        EXPECT_TRUE(t.terminal_restored());
        const std::string screen = t.screen_text();
        EXPECT_NE(screen.find(c.says), std::string::npos) << screen;
        // Looked for after the end, on the whole screen, so an echo at either question would be
        // found.
        EXPECT_EQ(screen.find(c.first), std::string::npos) << "echoed:\n" << screen;
        // An empty string is found at position 0 of any text, so without this condition the short
        // case would fail.
        if (!c.again.empty()) {
            EXPECT_EQ(screen.find(c.again), std::string::npos) << "echoed:\n" << screen;
        }
        // The file exists exactly when the status is 0: neither a differing confirmation nor a
        // short entry may store anything.
        EXPECT_EQ(dir.exists("aeroports.conf"), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(mode_of(dir.file("aeroports.conf")), 0600);
        }
    }
}
