// The pseudo-terminal and the program in it (see harness.h): the start in
// a pty of its own (under a small job-control shell when asked), keys sent,
// output read and handed to the screen, the waits, the end and the
// terminal's modes afterwards.
#include "harness.h"
#include "harness_detail.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>

// Runs a program on a pseudo-terminal and lets a test act as its user. start() forks it with the
// slave side as its terminal, while the parent keeps the master: keys are written there, and
// pump() reads the output back and feeds the screen model that the waits look at. Whether the
// program is ready for a key is judged from /proc, not from the output. Under job control pid_ is
// a small shell and the program is its child, so signals go through program_pid(). running()
// collects the exit status once and stores it in wait_status_ for the later reports.
extern char** environ;

namespace e2e {

using harness_detail::c_strings;
using harness_detail::deadline_after;
using harness_detail::ms_left;
using harness_detail::set_cloexec;
using harness_detail::write_all;

namespace {

// A UTF-8 locale that this machine has, for the program's LC_ALL.
std::string utf8_locale() {
    // The probe runs once per process and its result is kept. newlocale tests a name without
    // changing the test process's own locale.
    static const std::string chosen = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8"}) {
            locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
            if (l != static_cast<locale_t>(0)) {
                freelocale(l);
                return std::string(name);
            }
        }
        // With no candidate installed, a name is still returned, so LC_ALL is set in any case.
        return std::string("C.UTF-8");
    }();
    return chosen;
}

// Environment variables that would change how the program sees its terminal.
bool dropped_variable(const std::string& entry) {
    static const char* const names[] = {"TERM",  "TERMINFO", "TERMINFO_DIRS", "TERMCAP",  "COLUMNS",
                                        "LINES", "LANG",     "LANGUAGE",      "ESCDELAY", "NCURSES_NO_UTF8_ACS",
                                        "TMUX"};
    // "LC_TIME=C" gives the name "LC_TIME" and is dropped by the prefix test below; the other
    // names must match whole, so "LINES_MAX=3" is kept.
    const std::string name = entry.substr(0, entry.find('='));
    if (name.rfind("LC_", 0) == 0) return true;
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Builds the list in order of precedence: inherited entries, then the fixed TERM and LC_ALL, then
// extra, whose entries have the form NAME=value and replace what came before.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!dropped_variable(*e)) env.emplace_back(*e);
    env.emplace_back("TERM=xterm-256color");
    env.emplace_back("LC_ALL=" + utf8_locale());
    for (const std::string& x : extra) {
        // The '=' stays in the name so that the prefix test matches this one variable: "TERM="
        // removes "TERM=xterm-256color" but leaves "TERM_PROGRAM=x" alone.
        const std::string name = x.substr(0, x.find('=') + 1);
        for (auto it = env.begin(); it != env.end();) {
            if (it->rfind(name, 0) == 0)
                it = env.erase(it);
            else
                ++it;
        }
        env.push_back(x);
    }
    return env;
}

// The job-control shell, in the child that owns the terminal: runs the
// program as a foreground job in a process group of its own, takes the
// terminal back when the job stops (without touching the terminal's modes:
// putting them back is the program's business), gives it back on SIGUSR1 and
// continues the job, and ends as the program ended.
[[noreturn]] void job_shell(const char* program, char* const* argv, char* const* envp) {
    // SIGUSR1 is blocked before the fork, so one that comes before the shell reaches sigwait stays
    // pending. Unblocked, its default action would end the shell.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    const pid_t job = fork();
    if (job < 0) _exit(125);
    if (job == 0) {
        // Parent and child both make this call, since either may run first after the fork and each
        // goes on to rely on the group being there.
        setpgid(0, 0);
        // The new group is still in the background, where tcsetpgrp raises SIGTTOU and would stop
        // the job before it starts. Blocking the signal lets the call through.
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        tcsetpgrp(STDIN_FILENO, getpid());
        // A signal mask survives execve, so SIGTTOU and the SIGUSR1 inherited from the shell are
        // unblocked before the program starts.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program, argv, envp);
        _exit(127);
    }
    setpgid(job, job);
    // While the job holds the terminal the shell is in the background, and its own tcsetpgrp would
    // stop it by SIGTTOU. This comes after the fork because ignored signals survive execve and the
    // program would inherit them.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    for (;;) {
        int st = 0;
        // WUNTRACED makes waitpid report a stop as well as an end; without it the shell would
        // sleep on through a stopped job.
        const pid_t r = waitpid(job, &st, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) _exit(125);
        if (WIFSTOPPED(st)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            int sig = 0;
            // Sleeps until Terminal::resume() sends SIGUSR1; one already pending is taken at once.
            sigwait(&usr1, &sig);
            // The terminal is handed over before SIGCONT, so the program is in the foreground when
            // it wakes. The negative pid continues the job's whole process group.
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
        // The shell dies of the same signal, so that the harness's waitpid sees a signal death as
        // if it had started the program directly. The default action and an empty mask are needed
        // for the signal to take effect; if it still does not end the shell, the status is 128 +
        // sig, such as 143 for SIGTERM (15).
        if (WIFSIGNALED(st)) {
            const int sig = WTERMSIG(st);
            signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            kill(getpid(), sig);
            _exit(128 + sig);
        }
    }
}

// The state letter of /proc/PID/stat ('S' sleeping, 'T' stopped, ...), 0 if unknown.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or ')', so the search is
    // for the last one. In "42 (vi) S 7" it is at index 6 and the state letter at 8.
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos || paren + 2 >= line.size()) return 0;
    return line[paren + 2];
}

// The parent of PID from /proc/PID/stat, -1 if unknown.
pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos) return -1;
    // What follows the name is " S 7 ...": the state letter, then the parent's pid.
    std::istringstream rest(line.substr(paren + 1));
    char state = 0;
    long parent = -1;
    rest >> state >> parent;
    return rest ? static_cast<pid_t>(parent) : -1;
}

// Sends sig to the job shell's program only while the shell has not reaped
// it: after that its pid is free, and may already be another test's process.
void signal_job(pid_t program, pid_t shell, int sig) {
    if (program > 0 && parent_of(program) == shell) kill(program, sig);
}

}  // namespace

// The order of the tests matters: after a timeout wait_exit() leaves ended false and the other
// fields say nothing about the end.
std::string ExitResult::describe() const {
    if (!ended) return "still running at the timeout (killed)";
    if (exited) return "exited with status " + std::to_string(status);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

Terminal::Terminal() = default;

// The program is killed before its shell, because signal_job() checks that the shell is still its
// parent, which no longer holds once the shell is gone. The waitpid leaves no zombie behind.
Terminal::~Terminal() {
    if (pid_ > 0 && !reaped_) {
        signal_job(program_pid_, pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    close_screen();
}

::testing::AssertionResult Terminal::start(const std::string& program, const std::vector<std::string>& args,
                                           const std::string& dir, const std::vector<std::string>& env_extra, int cols,
                                           int rows) {
    // An object serves for one program: pid_ keeps its value after the end, so a second start is
    // refused even then.
    if (pid_ > 0) return ::testing::AssertionFailure() << "Terminal::start called twice";
    program_ = program;
    cols_ = cols;
    rows_ = rows;
    open_screen(cols, rows);

    // The size is given at creation, so the program finds it at its first look and needs no
    // SIGWINCH.
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0)
        return ::testing::AssertionFailure() << "openpty: " << strerror(errno);
    // Keeps both descriptors out of other programs the test runs; a stray copy of the slave would
    // hold back the end of output that pump() looks for. The child's standard streams are made by
    // login_tty and stay open across execve.
    set_cloexec(master_);
    set_cloexec(slave);
    // Taken before the program can change anything; terminal_restored() compares against it.
    tcgetattr(slave, &initial_termios_);
    if (const char* name = ptsname(master_)) slave_name_ = name;

    // Everything the child needs is built before the fork.
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = child_environment(env_extra);
    std::vector<char*> argv = c_strings(argv_s);
    std::vector<char*> envp = c_strings(env_s);
    const std::string cd_error = "harness: cannot enter " + dir + "\r\n";
    const std::string exec_error = "harness: cannot run " + program + "\r\n";

    pid_ = fork();
    if (pid_ < 0) return ::testing::AssertionFailure() << "fork: " << strerror(errno);
    if (pid_ == 0) {
        close(master_);
        // Starts a new session with the slave as controlling terminal and as standard input,
        // output and error. Messages written to STDOUT below therefore appear on the test's
        // screen.
        if (login_tty(slave) != 0) _exit(125);
        // Blocked and ignored signals pass through execve, so the test runner's own settings are
        // undone here.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
            signal(sig, SIG_DFL);
        struct rlimit no_core {
            0, 0
        };
        setrlimit(RLIMIT_CORE, &no_core);  // crash-signal tests leave no core files
        if (chdir(dir.c_str()) != 0) {
            ssize_t ignored = write(STDOUT_FILENO, cd_error.data(), cd_error.size());
            (void)ignored;
            _exit(126);
        }
        if (job_control_) job_shell(program.c_str(), argv.data(), envp.data());
        execve(program.c_str(), argv.data(), envp.data());
        ssize_t ignored = write(STDOUT_FILENO, exec_error.data(), exec_error.size());
        (void)ignored;
        _exit(127);
    }
    // With the parent's copy closed, the slave stays open only on the program's side, and reading
    // the master fails with EIO once the last holder is gone.
    close(slave);
    // pump() reads until EAGAIN, which needs a master that does not block.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return ::testing::AssertionSuccess();
}

// Waits up to ten seconds for the program to be ready for a key. The result is not looked at: the
// bytes go out after the wait either way.
void Terminal::send(const std::string& bytes) {
    wait_idle(10000);
    send_now(bytes);
}

void Terminal::send_now(const std::string& bytes) {
    if (master_ < 0) return;
    // Must precede the write: the read counter's base has to be taken before the program can read
    // any of these bytes.
    note_sent(bytes.size());
    write_all(master_, bytes.data(), bytes.size());
}

// Without job control the program is pid_ itself. Otherwise its pid is looked up once and kept,
// and a result that is not positive means it was not found.
pid_t Terminal::program_pid() {
    if (!job_control_) return pid_;
    if (program_pid_ > 0 || pid_ <= 0) return program_pid_;
    // The shell's only child, once it has forked.
    const auto deadline = deadline_after(DEFAULT_TIMEOUT_MS);
    while (program_pid_ <= 0 && ms_left(deadline) > 0) {
        // The list is empty until the shell has forked, so the loop tries again, pumping output
        // meanwhile, until the shell ends or the time is up.
        std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
        long child = -1;
        if (children >> child)
            program_pid_ = static_cast<pid_t>(child);
        else if (!running())
            break;
        else
            pump(2);
    }
    return program_pid_;
}

bool Terminal::stopped() {
    const pid_t p = program_pid();
    return p > 0 && running() && process_state(p) == 'T';
}

// Wakes the sigwait in job_shell(), which then gives the terminal back and continues the job.
void Terminal::resume() {
    if (pid_ > 0 && !reaped_ && job_control_) kill(pid_, SIGUSR1);
}

bool Terminal::program_waiting() {
    const pid_t target = program_pid();
    if (target <= 0 || !running()) return false;
    const std::string proc = "/proc/" + std::to_string(target);
    if (process_state(target) != 'S') return false;
    // The system call it sleeps in, where the kernel tells (x86-64 numbers).
    std::ifstream sc(proc + "/syscall");
    // The read fails when the file cannot be opened or does not begin with a number.
    long nr = -1;
    if (!(sc >> nr)) return true;  // unknown: sleeping will do
#if defined(__x86_64__)
    // restart_syscall: a wait taken up again after a stop or a tracer's attach.
    static const long waits[] = {0 /*read*/,
                                 7 /*poll*/,
                                 23 /*select*/,
                                 35 /*nanosleep*/,
                                 219 /*restart_syscall*/,
                                 230 /*clock_nanosleep*/,
                                 232 /*epoll_wait*/,
                                 270 /*pselect6*/,
                                 271 /*ppoll*/,
                                 281 /*epoll_pwait*/};
    // A program asleep in write (1) on a full pty is not in the list and does not count as waiting
    // for a key, so wait_idle() goes on pumping and makes room for it.
    for (long w : waits)
        if (nr == w) return true;
    return false;
#else
    return true;
#endif
}

::testing::AssertionResult Terminal::wait_idle(int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        // A program that has ended also counts as success, so callers that need it alive must
        // check that themselves.
        if (!running() || program_waiting()) return ::testing::AssertionSuccess();
        if (ms_left(deadline) == 0) break;
        // After the end of output pump() returns at once; the empty poll keeps this loop from
        // spinning.
        if (!pump(2) && eof_) poll(nullptr, 0, 2);
    }
    return ::testing::AssertionFailure() << "the program did not come to wait for a key within " << timeout_ms
                                         << " ms\n"
                                         << state_text() << screen_text();
}

::testing::AssertionResult Terminal::wait_settled(int quiet_ms, int timeout_ms) {
    // Idleness is checked again after the quiet time, because the program may have gone back to
    // work while its output was being read.
    auto r = wait_idle(timeout_ms);
    if (!r) return r;
    settle(quiet_ms, timeout_ms);
    return wait_idle(timeout_ms);
}

// Looks up "rchar:" in the name and value pairs of /proc/PID/io, the running total of bytes the
// program has got from read calls. Gives -1 when it cannot be had.
long long Terminal::read_count() {
    const pid_t target = program_pid();
    if (target <= 0) return -1;
    std::ifstream io("/proc/" + std::to_string(target) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// The base is taken with the first bytes sent since the last check, and later sends only add to
// the count: 3 bytes and then 2 give 5 against the same base. wait_input_consumed() sets the count
// back to 0.
void Terminal::note_sent(size_t n) {
    if (unchecked_ == 0) rchar_base_ = read_count();
    unchecked_ += n;
}

void Terminal::press(Key key) { send(key_bytes(key)); }

// Waits up to timeout_ms for output, then takes all there is. True means that bytes came; false
// covers a quiet time, the end of output and a closed master alike, and eof_ tells the end apart.
bool Terminal::pump(int timeout_ms) {
    if (master_ < 0 || eof_) return false;
    struct pollfd pfd {
        master_, POLLIN, 0
    };
    const int ready = poll(&pfd, 1, timeout_ms);
    if (ready <= 0) return false;
    bool got = false;
    char buf[8192];
    for (;;) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            output_bytes_ += n;
            feed(buf, static_cast<size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        eof_ = true;  // EIO: no slave end is open any more
        break;
    }
    return got;
}

::testing::AssertionResult Terminal::wait_until(const std::function<bool()>& pred, const std::string& what,
                                                int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (pred()) return ::testing::AssertionSuccess();
        if (eof_) break;
        const int left = ms_left(deadline);
        if (left == 0) break;
        // Waits in slices of at most 50 ms, so that a condition that does not depend on output is
        // looked at again too.
        pump(left < 50 ? left : 50);
    }
    if (pred()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << timeout_ms << " ms for: " << what << "\n"
                                         << state_text() << screen_text();
}

::testing::AssertionResult Terminal::wait_text(int row, const std::string& text, int col, int timeout_ms) {
    std::ostringstream what;
    what << "\"" << text << "\" on row " << row;
    if (col > 0) what << " at column " << col;
    return wait_until(
        [&] {
            // A col of 0 accepts the text anywhere on the row; a positive one requires it to begin
            // there.
            if (col > 0) return text_at(col, row, static_cast<int>(text.size())) == text;
            return row_contains(row, text);
        },
        what.str(), timeout_ms);
}

void Terminal::settle(int quiet_ms, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    // Each arrival of output starts a new quiet period. The loop ends at the first period without
    // any, or at the timeout if output keeps coming.
    while (ms_left(deadline) > 0 && pump(quiet_ms)) {
    }
}

std::string Terminal::state_text() {
    std::ostringstream out;
    // running() comes before the WIF tests because it is what fills in wait_status_ when the
    // program has just ended.
    out << "program " << program_ << ": ";
    if (pid_ <= 0)
        out << "not started";
    else if (running())
        out << "running";
    else if (WIFEXITED(wait_status_))
        out << "exited with status " << WEXITSTATUS(wait_status_);
    else if (WIFSIGNALED(wait_status_))
        out << "killed by signal " << WTERMSIG(wait_status_);
    else
        out << "ended";
    if (eof_) out << ", pty output ended";
    out << "\n";
    return out.str();
}

void Terminal::resize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The screen model changes size before the kernel is told, so the redraw that SIGWINCH brings
    // about is fed to a screen of the new size.
    resize_screen(cols, rows);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

// Closing the master hangs up the terminal. The -1 keeps the destructor from closing it again, and
// eof_ stops pump() and the waits from expecting more output.
void Terminal::hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;
    eof_ = true;
}

::testing::AssertionResult Terminal::wait_input_consumed(int quiet_ms, int timeout_ms) {
    // Opens the slave anew, since FIONREAD on it tells how many input bytes are queued. O_NOCTTY
    // keeps it from becoming the test's own controlling terminal.
    const int fd = slave_name_.empty() ? -1 : open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ::testing::AssertionFailure() << "cannot open " << slave_name_ << ": " << strerror(errno);
    const auto deadline = deadline_after(timeout_ms);
    int queued = 0;
    long long unread = 0;
    for (;;) {
        if (ioctl(fd, FIONREAD, &queued) != 0) queued = 0;
        // With a base of 5000, 6 bytes sent and a counter now at 5004, 6 - 4 = 2 bytes are still
        // unread.
        const long long now = read_count();
        // Without /proc, the input queue alone has to do.
        unread = (rchar_base_ < 0 || now < 0) ? 0 : static_cast<long long>(unchecked_) - (now - rchar_base_);
        if ((queued <= 0 && unread <= 0) || ms_left(deadline) == 0) break;
        pump(5);
    }
    close(fd);
    if (queued <= 0 && unread <= 0) {
        // Bytes that were read may not have been acted on yet, so the program must also come back
        // to waiting.
        auto idle = wait_idle(timeout_ms);
        if (!idle) return idle;
    }
    if (queued > 0 || unread > 0)
        return ::testing::AssertionFailure() << "key bytes still unread after " << timeout_ms << " ms (" << queued
                                             << " queued, " << unread << " not read)\n"
                                             << state_text() << screen_text();
    // The next send starts a new count with a new base.
    unchecked_ = 0;
    settle(quiet_ms, timeout_ms);
    return ::testing::AssertionSuccess();
}

void Terminal::send_signal(int sig) {
    const pid_t target = program_pid();
    if (target <= 0 || reaped_) return;
    // Our own child stays ours until we reap it; the job shell's may not.
    if (job_control_)
        signal_job(target, pid_, sig);
    else
        kill(target, sig);
}

// Polls without blocking. The kernel hands out an exit status once, so it is stored here and
// reaped_ stops later calls from waiting on a pid that is no longer ours.
bool Terminal::running() {
    if (pid_ <= 0 || reaped_) return false;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        wait_status_ = st;
        return false;
    }
    return true;
}

void Terminal::drain_after_exit() {
    // Once the program is gone its last output is already in the pty.
    const auto deadline = deadline_after(1000);
    // Ends at the end of output, after 50 ms without any, or after a second in all, as another
    // process may still hold the slave open.
    while (!eof_ && ms_left(deadline) > 0 && pump(50)) {
    }
    const std::string rest = held_;  // nothing more can complete it
    held_.clear();
    feed_now(rest.data(), rest.size());
}

ExitResult Terminal::wait_exit(int timeout_ms) {
    ExitResult r;
    const auto deadline = deadline_after(timeout_ms);
    // Output is read while waiting; otherwise a program with much left to write would block on a
    // full pty and not reach its end.
    while (running()) {
        if (ms_left(deadline) == 0) {
            // Program first, then shell, for the same reason as in the destructor.
            signal_job(program_pid_, pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, &wait_status_, 0);
            reaped_ = true;
            drain_after_exit();
            return r;  // ended stays false
        }
        if (!eof_)
            pump(20);
        else
            poll(nullptr, 0, 5);  // output over, the exit status not yet reported
    }
    drain_after_exit();
    r.ended = true;
    if (WIFEXITED(wait_status_)) {
        r.exited = true;
        r.status = WEXITSTATUS(wait_status_);
    } else if (WIFSIGNALED(wait_status_)) {
        r.signal = WTERMSIG(wait_status_);
    }
    return r;
}

// On Linux the master reports the modes that the program set on the slave side. After hang_up()
// the result is all zeros.
struct termios Terminal::current_termios() const {
    struct termios now {};
    if (master_ >= 0) tcgetattr(master_, &now);
    return now;
}

::testing::AssertionResult Terminal::terminal_restored() {
    std::ostringstream problems;
    if (alt_screen_) problems << "still on the alternate screen; ";
    if (!cursor_visible_) problems << "cursor still hidden; ";
    // Only what follows the last switch-on counts: on, off passes, while on, off, on is reported.
    // A program that did not use the mode passes too.
    const size_t paste_on = output_.rfind(PASTE_MODE_ON);
    if (paste_on != std::string::npos && output_.find(PASTE_MODE_OFF, paste_on) == std::string::npos)
        problems << "bracketed paste mode still on; ";
    struct termios now {};
    if (tcgetattr(master_, &now) != 0) {
        problems << "tcgetattr: " << strerror(errno) << "; ";
    } else {
        const struct termios& was = initial_termios_;
        // Prints in hexadecimal and then returns to decimal, because the control characters below
        // go to the same stream. On Linux, leaving ICANON (0x2) and ECHO (0x8) off shows as
        // c_lflag was 8a3b now 8a31.
        auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
            if (a != b) problems << name << " was " << std::hex << a << " now " << b << std::dec << "; ";
        };
        flags("c_iflag", was.c_iflag, now.c_iflag);
        flags("c_oflag", was.c_oflag, now.c_oflag);
        flags("c_cflag", was.c_cflag, now.c_cflag);
        flags("c_lflag", was.c_lflag, now.c_lflag);
        if (!(now.c_lflag & ICANON)) problems << "ICANON off; ";
        if (!(now.c_lflag & ECHO)) problems << "ECHO off; ";
        const struct {
            const char* name;
            int index;
        } chars[] = {
            {"VINTR", VINTR}, {"VQUIT", VQUIT},   {"VERASE", VERASE}, {"VKILL", VKILL}, {"VEOF", VEOF},
            {"VSUSP", VSUSP}, {"VSTART", VSTART}, {"VSTOP", VSTOP},   {"VMIN", VMIN},   {"VTIME", VTIME},
        };
        // The values are cast to int since cc_t is a character type and would print as a raw
        // control character.
        for (const auto& c : chars)
            if (was.c_cc[c.index] != now.c_cc[c.index])
                problems << c.name << " was " << int(was.c_cc[c.index]) << " now " << int(now.c_cc[c.index]) << "; ";
    }
    const std::string p = problems.str();
    if (p.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal not restored: " << p << "\n" << screen_text();
}

}  // namespace e2e
