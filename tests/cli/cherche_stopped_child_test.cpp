// A child that a test stops, and the end of the shell job that started the
// test run. The kernel hangs up (SIGHUP, then SIGCONT) a process group left
// orphaned with a stopped member: a child stopped in the test's own group
// dies as soon as the last process of that group whose parent is outside it
// ends, such as the job of a shell that started the run in the background
// and went on. In a group of its own (own_process_group) the child stays
// stopped until the test itself continues it.
#include "cherche_test_support.h"

#include <poll.h>

using namespace cli_test;

namespace {

// What became of the stopped child once the job's leader had ended, as the
// stand-in for the test process tells it.
constexpr char STILL_STOPPED = 'T';
constexpr char WOKEN = 'W';     // continued by someone else, or ended
constexpr char NO_RULE = 'N';   // the group was not orphaned: a process of the session took the stand-in in
constexpr char NO_CHILD = 'X';  // the child could not be started or stopped

// One byte read within timeout_ms; 0 at the end, on an error or at the time-out.
char read_byte(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return ::poll(&p, 1, timeout_ms) == 1 && ::read(fd, &c, 1) == 1 ? c : 0;
}

void on_hang_up(int) {}

// The stand-in for a test process, in the job's group: starts sleep (in a
// group of its own when own_group), stops it and says so on ready, waits for
// go (the job's leader ended and reaped), then tells on report what became of
// the child, which it kills and reaps.
[[noreturn]] void stand_in(bool own_group, int ready, int go, int report) {
    // A hang-up of the whole group is caught here, so that this process can
    // tell; a handler, unlike an ignored signal, does not go on to the child.
    ::signal(SIGHUP, on_hang_up);
    ChildRun sleeper;
    sleeper.binary = "/bin/sleep";
    sleeper.args = {"30"};
    if (own_group) sleeper.before_chdir = own_process_group;
    const pid_t child = start_child(sleeper);
    // Here too, as a shell does, so that the stop cannot come before the
    // child's own call.
    if (own_group && child > 0) ::setpgid(child, child);
    int status = 0;
    char fate = NO_CHILD;
    if (child > 0 && ::kill(child, SIGSTOP) == 0 && ::waitpid(child, &status, WUNTRACED) == child &&
        WIFSTOPPED(status)) {
        (void)!::write(ready, "r", 1);
        if (read_byte(go, HANG_BOUND_MS) != 0) {
            const pid_t parent = ::getppid();
            const bool adopted_in_session = ::getsid(parent) == ::getsid(0) && ::getpgid(parent) != ::getpgrp();
            // SIGCONT marks the child continued at once, so no wait is needed
            // to see it: the hang-up came, if at all, before go.
            const pid_t changed = ::waitpid(child, &status, WNOHANG | WCONTINUED);
            fate = changed != 0 ? WOKEN : adopted_in_session ? NO_RULE : STILL_STOPPED;
        }
    }
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    (void)!::write(report, &fate, 1);
    ::_exit(0);
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { (void)!::pipe2(fd, O_CLOEXEC); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

TEST(StoppedChild, InAGroupOfItsOwnItOutlivesTheJobThatStartedTheTestsWhereInTheTestsGroupItIsHungUp) {
    const struct {
        const char* what;
        bool own_group;
        char fate;
    } cases[] = {
        {"in a group of its own", true, STILL_STOPPED},
        {"in the test's group", false, WOKEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pipe ready, go, report;
        ASSERT_TRUE(ready.fd[0] >= 0 && go.fd[0] >= 0 && report.fd[0] >= 0);
        // The job: a leader in a group of its own, whose parent (this test)
        // is in the session outside it, and the stand-in it starts, which
        // outlives it as a test run outlives the command that started it.
        const pid_t leader = ::fork();
        ASSERT_GE(leader, 0);
        if (leader == 0) {
            ::setpgid(0, 0);
            const pid_t started = ::fork();
            if (started == 0) stand_in(c.own_group, ready.fd[1], go.fd[0], report.fd[1]);
            ready.close_end(1);
            ::_exit(started > 0 && read_byte(ready.fd[0], HANG_BOUND_MS) == 'r' ? 0 : 1);
        }
        ready.close_end(1);
        go.close_end(0);
        report.close_end(1);
        ASSERT_EQ(wait_child(leader, HANG_BOUND_MS), 0) << "the stand-in did not stop its child";
        ASSERT_EQ(::write(go.fd[1], "g", 1), 1);
        const char fate = read_byte(report.fd[0], HANG_BOUND_MS);
        if (fate == NO_RULE) {
            std::cout << "the stand-in was taken in by a process of this session: no group was orphaned\n";
            continue;
        }
        EXPECT_EQ(fate, c.fate);
    }
}

}  // namespace
