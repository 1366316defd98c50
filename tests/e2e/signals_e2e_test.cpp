// Ways out other than "Quitter", and terminal size changes: the real program
// in a pseudo-terminal must leave the terminal as it found it whatever ends
// it, and must cope with a terminal that becomes too small.
#include "harness.h"

#include <signal.h>
#include <termios.h>

#include <string>

namespace {

using e2e::Key;
using e2e::Terminal;

class SignalsE2e : public e2e::MainMenuTest {};

enum class Where { MainMenu, SearchMenu, PasswordScreen };

// How a case ends the program, and how it must end.
struct SignalCase {
    const char* name;
    int signo;           // sent with kill(), unless by_key
    const char* by_key;  // bytes typed instead (the terminal's signal keys)
    Where where;         // the screen shown when it comes
    int status;          // expected exit status, -1: must die of signo
    bool killed_ok;      // dying of signo is also accepted
};

class SignalEndE2e : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::use_test_password(dir_));
        // Crash signals go to the program's own handlers, also in a sanitizer build.
        const std::vector<std::string> env{e2e::asan_options_without_crash_handlers()};
        if (GetParam().where == Where::PasswordScreen) {
            ASSERT_TRUE(t_.start(e2e::program_path(), {}, dir_.path(), env));
            ASSERT_TRUE(t_.wait_until([&] { return e2e::password_window_shown(t_); }, "the password window"));
            ASSERT_TRUE(e2e::type_password(t_, "Ab1"));  // in the middle of an entry
        } else {
            ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_, env));
        }
    }
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_P(SignalEndE2e, EndsTheProgramWithTheTerminalRestored) {
    const SignalCase& c = GetParam();
    if (c.where == Where::SearchMenu) {
        t_.press(Key::Down);
        ASSERT_TRUE(t_.wait_until([&] { return t_.attr(30, 11) == 0x73; }, "highlight on the search entry"));
        t_.send(e2e::ENTER);
        ASSERT_TRUE(t_.wait_text(2, "|Recherche|"));
    }
    if (c.by_key)
        t_.send(c.by_key);
    else
        t_.send_signal(c.signo);
    const e2e::ExitResult end = t_.wait_exit();
    ASSERT_TRUE(end.ended) << end.describe() << "\n" << t_.screen_text();
    if (c.status >= 0) {
        EXPECT_TRUE(end.exited_with(c.status) || (c.killed_ok && end.killed_by(c.signo)))
            << end.describe() << ", wanted status " << c.status;
    } else {
        EXPECT_TRUE(end.killed_by(c.signo)) << end.describe();
    }
    EXPECT_TRUE(t_.terminal_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalEndE2e,
    ::testing::Values(
        SignalCase{"SIGTERM", SIGTERM, nullptr, Where::MainMenu, 128 + SIGTERM, false},
        SignalCase{"SIGHUP", SIGHUP, nullptr, Where::MainMenu, 128 + SIGHUP, false},
        SignalCase{"SIGQUIT", SIGQUIT, nullptr, Where::MainMenu, 128 + SIGQUIT, false},
        SignalCase{"SIGINT", SIGINT, nullptr, Where::MainMenu, 128 + SIGINT, true},
        SignalCase{"CtrlC", SIGINT, e2e::CTRL_C, Where::MainMenu, 128 + SIGINT, true},
        SignalCase{"CtrlC_in_search_menu", SIGINT, e2e::CTRL_C, Where::SearchMenu, 128 + SIGINT, true},
        SignalCase{"SIGTERM_in_search_menu", SIGTERM, nullptr, Where::SearchMenu, 128 + SIGTERM, false},
        SignalCase{"CtrlC_on_password_screen", SIGINT, e2e::CTRL_C, Where::PasswordScreen, 128 + SIGINT, true},
        SignalCase{"SIGTERM_on_password_screen", SIGTERM, nullptr, Where::PasswordScreen, 128 + SIGTERM, false},
        SignalCase{"SIGHUP_on_password_screen", SIGHUP, nullptr, Where::PasswordScreen, 128 + SIGHUP, false},
        // Crash signals: the terminal is put back, then the signal does its work.
        SignalCase{"SIGSEGV", SIGSEGV, nullptr, Where::MainMenu, -1, false},
        SignalCase{"SIGABRT", SIGABRT, nullptr, Where::MainMenu, -1, false},
        SignalCase{"SIGFPE", SIGFPE, nullptr, Where::MainMenu, -1, false},
        SignalCase{"SIGSEGV_on_password_screen", SIGSEGV, nullptr, Where::PasswordScreen, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Z under a shell with job control: the program stops with the terminal
// put back as it found it; after "fg" the screen comes back whole and the
// program goes on. Twice, to see that the stop handling survives a round.
TEST(SignalsJobE2e, CtrlZSuspendsWithTheTerminalRestoredAndFgRedrawsTheScreen) {
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    t.use_job_control();
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry"));
    const std::string before = t.snapshot();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        t.send("\x1a");
        ASSERT_TRUE(t.wait_until([&] { return t.stopped() && !t.alt_screen(); }, "the program stopped"));
        t.settle(50);
        EXPECT_TRUE(t.terminal_restored());
        t.resume();
        ASSERT_TRUE(t.wait_until([&] { return t.snapshot() == before; }, "the whole screen back after fg"));
    }
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return t.attr(37, 13) == 0x73; }, "highlight on Quitter"));
    t.send(e2e::ENTER);
    const e2e::ExitResult end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(0)) << end.describe();
    EXPECT_TRUE(t.terminal_restored());
}

// While the program runs the terminal delivers keys one by one without echo,
// keeps its signal keys, and has flow control off: Ctrl+S does not freeze
// the screen.
TEST_F(SignalsE2e, RunningModesKeepSignalKeysAndTurnFlowControlOff) {
    const struct termios now = t_.current_termios();
    EXPECT_FALSE(now.c_lflag & ICANON);
    EXPECT_FALSE(now.c_lflag & ECHO);
    EXPECT_TRUE(now.c_lflag & ISIG);
    EXPECT_FALSE(now.c_iflag & IXON);
    t_.send("\x13");  // Ctrl+S
    ASSERT_TRUE(t_.wait_input_consumed());
    t_.press(Key::Down);
    ASSERT_TRUE(t_.wait_until([&] { return t_.attr(30, 11) == 0x73; }, "highlight moved after Ctrl+S"));
    t_.send("\x11");  // Ctrl+Q
    ASSERT_TRUE(t_.wait_input_consumed());
    t_.press(Key::Down);
    ASSERT_TRUE(t_.wait_until([&] { return t_.attr(37, 13) == 0x73; }, "highlight on Quitter after Ctrl+Q"));
}

// The terminal goes away (its window is closed): the program must end, not
// spin on read errors.
TEST_F(SignalsE2e, HangUpOfTheTerminalEndsTheProgram) {
    t_.hang_up();
    const e2e::ExitResult end = t_.wait_exit();
    EXPECT_TRUE(end.ended) << "the program was still running after the terminal was closed";
    EXPECT_TRUE(end.exited_with(128 + SIGHUP) || end.killed_by(SIGHUP) || end.exited_with(1)) << end.describe();
}

// Too small a terminal: a message naming the size needed and the size found;
// back to 80x25, the screen is whole again, redrawn from the program's own
// copy of it, and the program goes on.
bool names_sizes(const Terminal& t, const std::string& needed, const std::string& found) {
    std::string all;
    for (int y = 1; y <= t.rows(); ++y) all += t.row_text(y) + "\n";
    return all.find(needed) != std::string::npos && all.find(found) != std::string::npos;
}

struct ResizeCase {
    const char* name;
    int cols, rows;
    const char* found;    // the size found, as the message should show it
    bool in_search_menu;  // resize in the search menu (status bar shown) rather than the main menu
};

class ResizeE2e : public SignalsE2e, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeE2e, TooSmallShowsTheNeededSizeAndBackRedrawsTheWholeScreen) {
    const ResizeCase& c = GetParam();
    t_.press(Key::Down);
    ASSERT_TRUE(t_.wait_until([&] { return t_.attr(30, 11) == 0x73; }, "highlight on the search entry"));
    if (c.in_search_menu) {
        t_.send(e2e::ENTER);
        ASSERT_TRUE(
            t_.wait_until([&] { return t_.row_contains(25, "<F12> - Menu Principal") && t_.attr(10, 3) == 0x73; },
                          "the search menu"));
    }
    const std::string before = t_.snapshot();

    t_.resize(c.cols, c.rows);
    ASSERT_TRUE(t_.wait_until([&] { return names_sizes(t_, "80x25", c.found); },
                              std::string("a message naming 80x25 and ") + c.found));
    EXPECT_FALSE(e2e::main_menu_shown(t_)) << "the menu is still drawn in a terminal too small for it";

    t_.resize(80, 25);
    ASSERT_TRUE(t_.wait_until([&] { return t_.snapshot() == before; }, "the whole screen as before the resize"));
    // Still working: Down moves the highlight ("Quitter", or "par pays").
    t_.press(Key::Down);
    if (c.in_search_menu) {
        ASSERT_TRUE(t_.wait_until([&] { return t_.attr(13, 4) == 0x73 && t_.attr(10, 3) == 0x70; },
                                  "highlight on par pays after the resize"));
    } else {
        ASSERT_TRUE(t_.wait_until([&] { return t_.attr(37, 13) == 0x73 && t_.attr(30, 11) == 0x70; },
                                  "highlight on Quitter after the resize"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeE2e,
                         ::testing::Values(ResizeCase{"rows24", 80, 24, "80x24", false},
                                           ResizeCase{"cols79", 79, 25, "79x25", false},
                                           ResizeCase{"both_small", 60, 20, "60x20", false},
                                           ResizeCase{"rows24_in_search_menu", 80, 24, "80x24", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many terminals open at 80x24: the program says so at once, and shows its
// first screen whole when the terminal grows to 80x25.
TEST(SignalsStartE2e, StartInTooSmallTerminalWaitsForTheSize) {
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path(), {}, 80, 24));
    ASSERT_TRUE(t.wait_until([&] { return names_sizes(t, "80x25", "80x24"); }, "a message naming 80x25 and 80x24"));
    t.resize(80, 25);
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry"));
}

// A larger terminal is fine: the screen stays whole in its top-left 80x25.
TEST_F(SignalsE2e, LargerTerminalKeepsTheScreenWhole) {
    const std::string banner = t_.row_text(1);
    t_.resize(100, 30);
    ASSERT_TRUE(t_.wait_input_consumed(150));
    EXPECT_TRUE(e2e::main_menu_shown(t_)) << t_.screen_text();
    EXPECT_EQ(t_.row_text(1).substr(0, banner.size()), banner);
    t_.resize(80, 25);
    t_.press(Key::Down);
    ASSERT_TRUE(t_.wait_until([&] { return t_.attr(30, 11) == 0x73; }, "highlight on the search entry"));
}

}  // namespace

namespace {

// The cursor after the size message: back where the screen had it, shown
// again where the screen shows it (the password entry, a search field) and
// hidden where it hides it (the menus). A terminal whose "very visible"
// cursor string does not show a hidden cursor kept it hidden.
enum class CursorScreen { PasswordAtStart, PasswordTyping, MainMenu, SearchField };

struct CursorCase {
    const char* name;
    CursorScreen screen;
    bool visible;  // the cursor as the screen shows it
    int col, row;  // its place, when visible
};

// From the main menu to the field of the search by OACI code.
void open_code_field(Terminal& t) {
    t.press(Key::Down);
    ASSERT_TRUE(t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry"));
    t.send(e2e::ENTER);
    ASSERT_TRUE(t.wait_until([&] { return t.row_contains(25, "<F12> - Menu Principal") && t.attr(10, 3) == 0x73; },
                             "the search menu"));
    t.send(e2e::ENTER);
    ASSERT_TRUE(t.wait_until(
        [&] { return t.row_contains(5, "Entrez le code OACI:") && t.cursor_col() == 65 && t.cursor_row() == 5; },
        "the field of the search by code"));
}

class CursorAfterResizeE2e : public ::testing::TestWithParam<CursorCase> {
protected:
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_P(CursorAfterResizeE2e, SizeMessageThenTheCursorAsTheScreenHadIt) {
    const CursorCase& c = GetParam();
    ASSERT_TRUE(e2e::use_test_password(dir_));
    if (c.screen == CursorScreen::PasswordAtStart) {
        ASSERT_TRUE(t_.start(e2e::program_path(), {}, dir_.path(), {}, 80, 24));
    } else {
        if (c.screen == CursorScreen::MainMenu) {
            ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_));
        } else if (c.screen == CursorScreen::SearchField) {
            ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_));
            open_code_field(t_);
            t_.send("A");
            ASSERT_TRUE(t_.wait_until([&] { return t_.char_at(65, 5) == 'A'; }, "A in the field"));
            t_.send("B");
            ASSERT_TRUE(t_.wait_until([&] { return t_.char_at(66, 5) == 'B'; }, "B in the field"));
        } else {
            ASSERT_TRUE(t_.start(e2e::program_path(), {}, dir_.path()));
            ASSERT_TRUE(t_.wait_until([&] { return e2e::password_window_shown(t_); }, "the password window"));
            ASSERT_TRUE(e2e::type_password(t_, "Ab1"));
        }
        ASSERT_TRUE(t_.wait_settled());
        EXPECT_EQ(t_.cursor_visible(), c.visible) << "before the resize";
        t_.resize(80, 24);
    }
    ASSERT_TRUE(t_.wait_until([&] { return names_sizes(t_, "80x25", "80x24"); }, "a message naming 80x25 and 80x24"));
    t_.resize(80, 25);
    ASSERT_TRUE(t_.wait_until(
        [&] {
            const bool screen = c.screen == CursorScreen::MainMenu ? e2e::main_menu_shown(t_)
                                : c.screen == CursorScreen::SearchField
                                    ? t_.row_contains(3, "Recherche par OACI") && t_.text_at(65, 5, 2) == "AB"
                                    : e2e::password_window_shown(t_);
            if (!screen || t_.cursor_visible() != c.visible) return false;
            return !c.visible || (t_.cursor_col() == c.col && t_.cursor_row() == c.row);
        },
        std::string("the screen back with its cursor ") + (c.visible ? "visible" : "hidden")));
}

INSTANTIATE_TEST_SUITE_P(Screens, CursorAfterResizeE2e,
                         ::testing::Values(CursorCase{"password_at_start", CursorScreen::PasswordAtStart, true, 29, 11},
                                           CursorCase{"password_while_typing", CursorScreen::PasswordTyping, true, 32,
                                                      11},
                                           CursorCase{"main_menu", CursorScreen::MainMenu, false, 0, 0},
                                           CursorCase{"search_field", CursorScreen::SearchField, true, 67, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
