// Checks of the pseudo-terminal harness itself, on small shell scripts, so
// that a failing program test is never the harness's fault.
#include "harness.h"

#include <signal.h>
#include <termios.h>

namespace {

using e2e::Terminal;

::testing::AssertionResult run_script(Terminal& t, const std::string& script, const std::string& dir = "/") {
    // The script is one argument after -c, so the shell's own printf turns each \033 into the
    // escape byte; C++ only halves the backslashes.
    return t.start("/bin/sh", {"-c", script}, dir);
}

// The cursor sequence takes row then column, while char_at, attr and cell take column then row:
// "2;3H" is checked at (3, 2). The final read keeps the shell alive until the carriage return is
// sent.
TEST(HarnessE2e, TextColoursAndCursorLandInTheRightCells) {
    Terminal t;
    // Red on blue at (3, 2), bright white on cyan at (10, 5), then cursor to (7, 9).
    ASSERT_TRUE(run_script(t,
                           "printf '\\033[2;3H\\033[31;44mAB\\033[0m\\033[5;10H\\033[97;46mC\\033[0m\\033[9;7H'; "
                           "read x"));
    // The cursor move is the last thing printed, so a cursor on row 9 means that every cell
    // checked below has already been written.
    ASSERT_TRUE(t.wait_until([&] { return t.char_at(10, 5) == 'C' && t.cursor_row() == 9; }, "script output"));
    EXPECT_EQ(t.text_at(3, 2, 2), "AB");
    // Terminal red (1) on blue (4) is PC red (4) on PC blue (1).
    EXPECT_EQ(t.attr(3, 2), 0x14);
    // cell() keeps the terminal's colour number, where attr() has converted it to PC order.
    EXPECT_EQ(t.cell(3, 2).fg, 1);
    // Code 97 is colour 15, and 46 is terminal cyan 6, which is PC cyan 3: 3 * 16 + 15 = 0x3F.
    EXPECT_EQ(t.attr(10, 5), 0x3F);
    EXPECT_EQ(t.attr(1, 1), 0x07);  // default colours
    EXPECT_EQ(t.cursor_col(), 7);
    t.send("\r");
    auto end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(0)) << end.describe();
}

TEST(HarnessE2e, TerminfoKeysAndUtf8ReachTheProgram) {
    Terminal t;
    // The shell echoes what it reads, byte by byte in octal, after a raw read.
    ASSERT_TRUE(run_script(t,
                           "stty raw -echo; printf 'ready\\r\\n'; dd bs=1 count=3 2>/dev/null | od -An -c; "
                           "printf '\\r\\342\\225\\220|\\r\\n'; stty sane; echo done; read x"));
    ASSERT_TRUE(t.wait_text(1, "ready"));
    t.send_now(e2e::key_bytes(e2e::Key::Up));  // sh waits for dd: not a key wait of its own
    // dd stops after exactly three bytes, the length of ESC O A, and only then does od print them.
    // "ready" took row 1, so they land on row 2.
    ASSERT_TRUE(t.wait_until([&] { return t.row_contains(2, "033   O   A"); }, "ESC O A echoed"));
    // Octal 342 225 220 is E2 95 90, the UTF-8 form of U+2550. Raw mode leaves od's newline
    // without a carriage return, hence the \r before the glyph that brings it to column 1.
    ASSERT_TRUE(t.wait_until([&] { return t.char_at(1, 3) == 0x2550; }, "a double line glyph"));
    EXPECT_EQ(e2e::key_bytes(e2e::Key::F12), "\x1b[24~");
    ASSERT_TRUE(t.wait_text(4, "done"));  // the line discipline is cooked again
    t.send("\r");
    EXPECT_TRUE(t.wait_exit().exited_with(0));
}

TEST(HarnessE2e, SeesAlternateScreenCursorAndTermiosChanges) {
    Terminal t;
    ASSERT_TRUE(run_script(t, "tput smcup; tput civis; stty -icanon -echo; printf X; read x; exit 3"));
    // X is printed after tput and stty have run, so seeing it also proves that the termios changes
    // are in place, which the screen alone can't show.
    ASSERT_TRUE(t.wait_until([&] { return t.alt_screen() && !t.cursor_visible() && t.char_at(1, 1) == 'X'; },
                             "alternate screen, hidden cursor"));
    t.send("\n");
    auto end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(3)) << end.describe();
    // Nothing was put back: every check must complain.
    auto restored = t.terminal_restored();
    ASSERT_FALSE(restored);
    const std::string msg = restored.message();
    EXPECT_NE(msg.find("alternate screen"), std::string::npos) << msg;
    EXPECT_NE(msg.find("cursor still hidden"), std::string::npos) << msg;
    EXPECT_NE(msg.find("ICANON off"), std::string::npos) << msg;
    EXPECT_NE(msg.find("ECHO off"), std::string::npos) << msg;
}

// The leave sequence ESC[?1049l goes out as "ESC[?10" and, 0.2 s later, "49l". The frame must be
// kept at the moment the sequence becomes complete, whichever read brings its end.
TEST(HarnessE2e, KeepsTheLastAlternateScreenFrameEvenWhenTheLeaveSequenceIsSplit) {
    Terminal t;
    ASSERT_TRUE(run_script(t,
                           "printf 'main'; printf '\\033[?1049h\\033[3;5HALT'; printf '\\033[?10'; sleep 0.2; "
                           "printf '49l'; read x"));
    ASSERT_TRUE(t.wait_until([&] { return t.left_alt_screen() && !t.alt_screen(); }, "back on the normal screen"));
    // ALT starts at column 5 of row 3, so A, L and T fill columns 5 to 7 and the cursor stops at
    // 8. The blank at (1, 1) shows that "main" did not leak into the alternate screen.
    EXPECT_EQ(t.left_alt_cell(5, 3).ch, uint32_t('A'));
    EXPECT_EQ(t.left_alt_cell(7, 3).ch, uint32_t('T'));
    EXPECT_EQ(t.left_alt_cell(1, 1).ch, uint32_t(' '));
    EXPECT_EQ(t.left_alt_cursor_col(), 8);
    EXPECT_EQ(t.left_alt_cursor_row(), 3);
    EXPECT_EQ(t.text_at(1, 1, 4), "main");
    t.send("\r");
    EXPECT_TRUE(t.wait_exit().exited_with(0));
}

TEST(HarnessE2e, RestoredTerminalPassesTheCheck) {
    Terminal t;
    ASSERT_TRUE(run_script(t,
                           "tput smcup; tput civis; stty -icanon -echo; printf X; "
                           "dd bs=1 count=1 >/dev/null 2>&1; stty icanon echo; tput cnorm; tput rmcup"));
    ASSERT_TRUE(t.wait_until([&] { return t.alt_screen() && t.char_at(1, 1) == 'X'; }, "alternate screen"));
    // With ICANON off, dd gets this single byte without Enter; the script then undoes its changes
    // and ends.
    t.send_now("q");
    ASSERT_TRUE(t.wait_exit().exited_with(0));
    EXPECT_TRUE(t.terminal_restored());
    // The terminal must have begun in canonical mode, or the script's "stty icanon" would be a
    // change and not a restoration.
    EXPECT_TRUE(t.initial_termios().c_lflag & ICANON);
}

// The shell runs a trap only once its foreground command ends, so the short sleeps keep the answer
// to WINCH quick. stty prints rows first: resize(80, 24) gives "24 80".
TEST(HarnessE2e, ResizeReachesTheProgramAsWinch) {
    Terminal t;
    ASSERT_TRUE(run_script(t,
                           "trap 'printf \"size %s\\r\\n\" \"$(stty size)\"' WINCH; printf 'go\\r\\n'; "
                           "while :; do sleep 0.05; done"));
    ASSERT_TRUE(t.wait_text(1, "go"));
    t.resize(80, 24);
    ASSERT_TRUE(t.wait_text(2, "size 24 80"));
    EXPECT_EQ(t.rows(), 24);
    t.send_signal(SIGTERM);
    auto end = t.wait_exit();
    EXPECT_TRUE(end.killed_by(SIGTERM)) << end.describe();
}

TEST(HarnessE2e, FailedWaitShowsTheScreenAndEndsEarlyWhenTheProgramEnds) {
    Terminal t;
    ASSERT_TRUE(run_script(t, "printf 'bye'"));
    // The condition can't come true, so the wait ends either at its 3000 ms limit or with the
    // program. The text "pty output ended" checked below tells that it was the latter.
    auto r = t.wait_until([] { return false; }, "something that never comes", 3000);
    ASSERT_FALSE(r);
    const std::string msg = r.message();
    EXPECT_NE(msg.find(" 1 |bye"), std::string::npos) << msg;
    EXPECT_NE(msg.find("something that never comes"), std::string::npos) << msg;
    EXPECT_NE(msg.find("pty output ended"), std::string::npos) << msg;
}

TEST(HarnessE2e, WaitExitKillsAHungProgram) {
    Terminal t;
    // With TERM ignored and an endless loop, SIGTERM can't end this script; ended must stay false,
    // as it did not finish within the 300 ms.
    ASSERT_TRUE(run_script(t, "trap '' TERM; while :; do sleep 1; done"));
    auto end = t.wait_exit(300);
    EXPECT_FALSE(end.ended);
}

TEST(HarnessE2e, WaitInputConsumedReturnsOnceTheProgramHasReadTheKeys) {
    Terminal t;
    ASSERT_TRUE(run_script(t,
                           "stty raw -echo; printf 'ready\\r\\n'; sleep 0.3; dd bs=1 count=2 >/dev/null 2>&1; "
                           "printf 'read\\r\\n'; read y"));
    ASSERT_TRUE(t.wait_text(1, "ready"));
    // The shell is still in its 0.3 s sleep here, so both bytes lie unread in the terminal's queue
    // and the next wait has something to wait for.
    t.send_now("ab");
    ASSERT_TRUE(t.wait_input_consumed());
    EXPECT_TRUE(t.row_contains(2, "read")) << t.screen_text();
}

TEST(HarnessE2e, SendWaitsUntilTheProgramSleepsInItsRead) {
    Terminal t;
    // A busy loop first: the key must not go out before the shell reads.
    ASSERT_TRUE(run_script(t,
                           "i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done; printf 'waiting\\r\\n'; read x; "
                           "echo \"got $x\""));
    t.send("hello\r");
    ASSERT_TRUE(t.wait_text(3, "got hello"));  // row 2 holds the echo
    // This line proves the timing. The terminal echoes a key when it arrives, so one sent too
    // early would put "hello" on row 1 and "waiting" on row 2, with "got hello" on row 3 all the
    // same.
    EXPECT_TRUE(t.row_contains(1, "waiting")) << t.screen_text();
}

TEST(HarnessE2e, HangUpSendsSighupToTheProgram) {
    Terminal t;
    ASSERT_TRUE(run_script(t, "trap 'exit 7' HUP; printf 'up\\r\\n'; while :; do sleep 0.05; done"));
    // "up" is printed after the trap is set, so the hang-up can't arrive before the handler
    // exists.
    ASSERT_TRUE(t.wait_text(1, "up"));
    t.hang_up();
    auto end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(7) || end.killed_by(SIGHUP)) << end.describe();
}

TEST(HarnessE2e, RunCapturedFeedsStdinAndReportsStatus) {
    e2e::TempDir dir;
    std::string out;
    EXPECT_EQ(e2e::run_captured("/bin/sh", {"-c", "read l; echo \"got $l\"; pwd; exit 4"}, dir.path(), "abc\n", &out),
              4);
    EXPECT_NE(out.find("got abc"), std::string::npos) << out;
    EXPECT_NE(out.find(dir.path()), std::string::npos) << out;
}

}  // namespace
