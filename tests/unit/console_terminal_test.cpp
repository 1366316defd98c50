// The terminal backend in a pseudo-terminal: a child process takes the
// terminal with console_terminal_start and reports every key byte it reads
// (and whether console_key_waiting is true right after) through a pipe; the
// parent types on the master side, reads what the child draws, and checks
// how the child ends and the terminal modes it leaves behind.
#include "console/console.h"
#include "console/console_terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void child_main(int report_fd) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    console_terminal_start();
    console_set_colors(0x1F);
    console_clear_all();
    console_write_text("pret");
    console_show_cursor(0);
    for (;;) {
        const int key = console_read_key();
        const unsigned char report[2] = {static_cast<unsigned char>(key),
                                         static_cast<unsigned char>(console_key_waiting() ? 1 : 0)};
        if (write(report_fd, report, 2) != 2) std::_Exit(99);
    }
}

struct Key {
    int byte;
    bool waiting_after;
};

class ConsoleTerminal : public ::testing::Test {
protected:
    pid_t pid = -1;
    int master = -1;
    int report = -1;
    std::string output;     // everything the child sent to the terminal
    std::vector<Key> keys;  // the key bytes it reported
    int status = 0;
    bool ended = false;

    void start(unsigned short rows = 25, unsigned short cols = 80) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        struct winsize ws = {rows, cols, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &ws);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(p[0]);
            child_main(p[1]);
        }
        close(p[1]);
        report = p[0];
    }

    void TearDown() override {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        if (master >= 0) close(master);
        if (report >= 0) close(report);
    }

    // Reads output and reports until done() holds or 5 seconds pass.
    template <class Done>
    bool pump(Done done) {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (Clock::now() > limit) return false;
            struct pollfd fds[2] = {{master, POLLIN, 0}, {report, POLLIN, 0}};
            if (poll(fds, 2, 20) < 0 && errno != EINTR) return false;
            char buf[4096];
            if (fds[0].revents) {
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) output.append(buf, static_cast<size_t>(n));
            }
            if (fds[1].revents) {
                unsigned char r[2];
                if (read(report, r, 2) == 2) keys.push_back({r[0], r[1] != 0});
            }
            if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        }
        return true;
    }

    bool wait_ready() {
        return pump([&] { return output.find("pret") != std::string::npos; });
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::vector<int> bytes_read(size_t n) {
        EXPECT_TRUE(pump([&] { return keys.size() >= n; })) << "keys read: " << keys.size();
        std::vector<int> b;
        for (const Key& k : keys) b.push_back(k.byte);
        return b;
    }

    bool wait_end() {
        return pump([&] { return ended; });
    }
};

TEST_F(ConsoleTerminal, KeysArriveAsConsoleBytes) {
    start();
    ASSERT_TRUE(wait_ready());
    // Each key on its own, in the forms a terminal sends.
    // clang-format off
    const std::vector<std::pair<std::string, std::vector<int>>> sent = {
        {"a", {'a'}},         {"\x1bOA", {224, 72}}, {"\x1b[B", {224, 80}}, {"\x1bOP", {0, 59}},
        {"\x1b[24~", {224, 134}}, {"\x7f", {8}},     {"\r", {13}},          {"\x05", {5}},
        {"\x13", {19}},       {"\x11", {17}},        // Ctrl+S, Ctrl+Q: no flow control
        {"\xc3\xa9z", {'z'}}, {"\x1b[6;5~", {224, 81}}, {"\x1b", {27}},     // lone Esc, after its delay
    };
    // clang-format on
    std::vector<int> expected;
    for (const auto& [bytes, key] : sent) {
        type(bytes);
        expected.insert(expected.end(), key.begin(), key.end());
        EXPECT_EQ(bytes_read(expected.size()), expected) << "after sending a key of " << bytes.size() << " bytes";
    }
    // After a prefix the code is waiting already.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (keys[i].byte == 0 || keys[i].byte == 224) {
            EXPECT_TRUE(keys[i].waiting_after) << i;
        }
}

TEST_F(ConsoleTerminal, KeysInOneBurstAreSplitRight) {
    start();
    ASSERT_TRUE(wait_ready());
    type("x\x1b[Ay\x1b\x1b[C\x1bOQ\r");
    EXPECT_EQ(bytes_read(10), (std::vector<int>{'x', 224, 72, 'y', 27, 224, 77, 0, 60, 13}));
}

TEST_F(ConsoleTerminal, UsesTheAlternateScreen) {
    start();
    ASSERT_TRUE(wait_ready());
    const size_t enter = output.find("\x1b[?1049h");
    ASSERT_NE(enter, std::string::npos);
    EXPECT_LT(enter, output.find("pret"));
    kill(pid, SIGTERM);
    ASSERT_TRUE(wait_end());
    const size_t leave = output.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_GT(leave, output.rfind("pret"));
    EXPECT_NE(output.find("\x1b[?25h", output.rfind("pret")), std::string::npos);  // cursor shown again
}

TEST_F(ConsoleTerminal, EndingSignalsAndHangUpRestoreTheTerminal) {
    struct Case {
        const char* how;
        int exit_status;
    };
    const Case cases[] = {{"SIGTERM", 143}, {"SIGINT", 130},  {"SIGHUP", 129}, {"SIGQUIT", 131},
                          {"Ctrl+C", 130},  {"Ctrl+\\", 131}, {"hang-up", 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TearDown();
        pid = -1, master = -1, report = -1, ended = false, output.clear(), keys.clear();
        start();
        ASSERT_TRUE(wait_ready());
        struct termios before;
        ASSERT_EQ(tcgetattr(master, &before), 0);
        EXPECT_EQ(before.c_lflag & (ECHO | ICANON), 0u);  // the program's modes
        EXPECT_EQ(before.c_iflag & IXON, 0u);
        EXPECT_NE(before.c_lflag & ISIG, 0u);
        const std::string how = c.how;
        if (how == "SIGTERM") kill(pid, SIGTERM);
        if (how == "SIGINT") kill(pid, SIGINT);
        if (how == "SIGHUP") kill(pid, SIGHUP);
        if (how == "SIGQUIT") kill(pid, SIGQUIT);
        if (how == "Ctrl+C") type("\x03");
        if (how == "Ctrl+\\") type("\x1c");
        if (how == "hang-up") {
            // The child's only terminal goes away: it must end, not spin.
            close(master);
            master = -1;
        }
        ASSERT_TRUE(wait_end());
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
        if (master >= 0) {
            struct termios after;
            ASSERT_EQ(tcgetattr(master, &after), 0);
            EXPECT_NE(after.c_lflag & ECHO, 0u);
            EXPECT_NE(after.c_lflag & ICANON, 0u);
            EXPECT_NE(after.c_iflag & IXON, 0u);
            EXPECT_NE(output.rfind("\x1b[?1049l"), std::string::npos);
        }
    }
}

TEST_F(ConsoleTerminal, CrashSignalRestoresThenDies) {
    start();
    ASSERT_TRUE(wait_ready());
    kill(pid, SIGSEGV);
    ASSERT_TRUE(wait_end());
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own handler comes after ours: it reports and exits.
    if (WIFEXITED(status)) {
        EXPECT_NE(WEXITSTATUS(status), 0);
    } else
#endif
    {
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    }
    struct termios after;
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    const size_t leave = output.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_NE(output.find("\x1b[?25h", output.rfind("\x1b[?25l")), std::string::npos);  // cursor shown again
}

TEST_F(ConsoleTerminal, SmallTerminalShowsTheSizesAndHoldsTheKeys) {
    start(24, 80);
    ASSERT_TRUE(
        pump([&] { return output.find("Terminal trop petit : 80x25 requis, 80x24 actuel") != std::string::npos; }));
    type("q");
    // Held while the terminal is too small: read only once it has grown.
    struct winsize ws = {25, 80, 0, 0};
    const size_t drawn_before = output.size();
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);  // the child gets SIGWINCH
    ASSERT_TRUE(pump([&] { return output.find("pret", drawn_before) != std::string::npos; }));
    EXPECT_EQ(bytes_read(1), std::vector<int>{'q'});

    // Smaller again, then back: the whole screen drawn again.
    ws = {24, 100, 0, 0};
    const size_t mark = output.size();
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
    ASSERT_TRUE(pump([&] { return output.find("100x24 actuel", mark) != std::string::npos; }));
    ws = {30, 100, 0, 0};
    const size_t mark2 = output.size();
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
    ASSERT_TRUE(pump([&] { return output.find("pret", mark2) != std::string::npos; }));
}

}  // namespace

namespace {

// The child leads a session of its own, so its process group is orphaned and
// the kernel does not really stop it: Ctrl+Z runs the way out and the way back
// in at once. Both must show: the main screen back with the shell's modes,
// then the alternate screen again with the whole screen drawn anew.
TEST_F(ConsoleTerminal, StopAndContinueDrawsTheWholeScreenAgain) {
    start();
    ASSERT_TRUE(wait_ready());
    const size_t mark = output.size();
    type("\x1a");
    ASSERT_TRUE(pump([&] {
        const size_t leave = output.find("\x1b[?1049l", mark);
        const size_t enter = leave == std::string::npos ? leave : output.find("\x1b[?1049h", leave);
        return enter != std::string::npos && output.find("pret", enter) != std::string::npos;
    }));
    struct termios t;
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);  // the program's modes again
    type("k");
    EXPECT_EQ(bytes_read(1), std::vector<int>{'k'});
}

}  // namespace
