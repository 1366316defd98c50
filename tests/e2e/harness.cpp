// The pseudo-terminal harness (see harness.h).
#include "harness.h"

#include <vterm.h>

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
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs a program on a pseudo-terminal, keeps what it draws in a libvterm screen, and gives tests
// ways to send keys and wait for results. Terminal::start opens the pty and forks; keys go out
// through the master end, while pump() reads the output back and feed() hands it to the emulator,
// whose callbacks update the cursor and screen state. Nothing is read in the background, so the
// screen advances only while a wait is pumping. Waits judge the program by its screen text, by
// /proc, or by its exit status, which running() collects once. The rest covers temporary folders,
// piped helper programs and the steps to the main menu.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps the timeouts right when the wall clock is changed during a run.
Clock::time_point deadline_after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Never negative, because the result may go straight to poll(), where a negative timeout means
// wait forever. Less than one millisecond left already counts as 0, which callers take as expired.
int ms_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A UTF-8 locale that this machine has, for the program's LC_ALL.
std::string utf8_locale() {
    // The search runs on the first call only; later calls return the same name.
    static const std::string chosen = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8"}) {
            // This only probes: newlocale gives 0 for a locale that is not installed, and the
            // harness's own locale is not switched.
            locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
            if (l != static_cast<locale_t>(0)) {
                freelocale(l);
                return std::string(name);
            }
        }
        return std::string("C.UTF-8");
    }();
    return chosen;
}

// Environment variables that would change how the program sees its terminal.
bool dropped_variable(const std::string& entry) {
    // The LC_ variables are not listed here, since the prefix test below takes the whole family.
    static const char* const names[] = {"TERM", "TERMINFO", "TERMINFO_DIRS", "TERMCAP", "COLUMNS", "LINES",
                                        "LANG", "LANGUAGE", "ESCDELAY", "NCURSES_NO_UTF8_ACS", "TMUX"};
    // An entry without '=' is taken whole as the name, since find then gives npos.
    const std::string name = entry.substr(0, entry.find('='));
    // rfind with position 0 can match only at the start, so this is a prefix test: LC_ALL and
    // LC_CTYPE both go.
    if (name.rfind("LC_", 0) == 0) return true;
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Builds the environment in layers: the inherited variables less the dropped ones, then TERM and
// LC_ALL, then the test's own entries. A later layer replaces an earlier one, so a test may set
// another TERM through extra.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (!dropped_variable(*e)) env.emplace_back(*e);
    env.emplace_back("TERM=xterm-256color");
    env.emplace_back("LC_ALL=" + utf8_locale());
    for (const std::string& x : extra) {
        // The name keeps its '=' so that HOME= removes HOME=/root but leaves a variable such as
        // HOMEPAGE=x alone.
        const std::string name = x.substr(0, x.find('=') + 1);
        for (auto it = env.begin(); it != env.end();) {
            // erase returns the next entry, so the iterator moves on by itself only when nothing
            // was removed.
            if (it->rfind(name, 0) == 0) it = env.erase(it);
            else ++it;
        }
        env.push_back(x);
    }
    return env;
}

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged while
// it is used. The null at the end is what the exec calls need to find the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Encodes one code point in one to four bytes, six bits in each byte after the first. U+00E9 gives
// C3 A9 (0xE9 >> 6 is 3, the low six bits are 0x29), and U+2500 gives E2 94 80.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Terminal palette index 0..15 <-> PC colour number: red and blue swap.
int pc_colour(int index) { return (index & 0x0A) | ((index & 1) << 2) | ((index & 4) >> 2); }

// Keeps the other descriptor flags. A pty end leaking into some other program started by the tests
// could hold the terminal open after the tested program has closed it.
void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Writes everything if it can and reports nothing if it cannot. A short write moves on to the
// rest, and an interrupted one is tried again.
void write_all(int fd, const char* p, size_t n) {
    int stalls = 0;
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // The pty master is non-blocking, so a full input queue shows up as EAGAIN. Each stall
        // waits up to 10 ms and the count covers the whole call, so 200 stalls give up after about
        // 2 seconds.
        if (w < 0 && errno == EAGAIN && stalls++ < 200) {
            struct pollfd pfd {fd, POLLOUT, 0};
            poll(&pfd, 1, 10);
            continue;
        }
        return;  // the program is gone, or the pty is stuck: the waits will say so
    }
}

// The job-control shell, in the child that owns the terminal: runs the
// program as a foreground job in a process group of its own, takes the
// terminal back when the job stops (without touching the terminal's modes:
// putting them back is the program's business), gives it back on SIGUSR1 and
// continues the job, and ends as the program ended.
[[noreturn]] void job_shell(const char* program, char* const* argv, char* const* envp) {
    // SIGUSR1 is blocked before the fork so that an early one stays pending for sigwait;
    // unblocked, its default action would end the shell.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    const pid_t job = fork();
    if (job < 0) _exit(125);
    if (job == 0) {
        // Parent and child both set the group, so it exists whichever of them runs first.
        setpgid(0, 0);
        sigset_t ttou;
        sigemptyset(&ttou);
        // The new group is not yet in the foreground, and tcsetpgrp from a background group raises
        // SIGTTOU, which would stop the child here before it runs anything.
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        tcsetpgrp(STDIN_FILENO, getpid());
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives execve, so SIGUSR1 and SIGTTOU have to be unblocked again
        // before the program starts.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program, argv, envp);
        _exit(127);
    }
    setpgid(job, job);
    // Ignored only after the fork: ignored signals stay ignored across execve, and the job must
    // still be able to stop itself with SIGTSTP. The shell needs this because it is in the
    // background while the job runs, yet has to call tcsetpgrp when the job stops.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    for (;;) {
        int st = 0;
        // WUNTRACED makes waitpid report a stop as well as an end.
        const pid_t r = waitpid(job, &st, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) _exit(125);
        if (WIFSTOPPED(st)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            int sig = 0;
            // Sleeps until Terminal::resume sends SIGUSR1. The signal is consumed here, so the
            // next stop waits for a new one.
            sigwait(&usr1, &sig);
            // The terminal is handed over before SIGCONT, so that the job is already in the
            // foreground when it wakes and sets its modes again. The negative id signals the whole
            // group.
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
        if (WIFSIGNALED(st)) {
            const int sig = WTERMSIG(st);
            // The shell dies of the same signal as the job, so that the harness's waitpid sees the
            // death as if it had started the program directly. For that the signal must have its
            // default action and be unblocked.
            signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            kill(getpid(), sig);
            // Reached only if the signal did not end the shell; SIGTERM (15) would then give
            // status 143.
            _exit(128 + sig);
        }
    }
}

// The state letter of /proc/PID/stat ('S' sleeping, 'T' stopped, ...), 0 if unknown.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the one to trust: in "12 (a) b) S 1" the state is the S two places after it. An unreadable
    // file leaves the line empty and gives 0.
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos || paren + 2 >= line.size()) return 0;
    return line[paren + 2];
}

}  // namespace

// libvterm's callbacks into a Terminal.
struct TerminalCallbacks {
    static void output(const char* s, size_t len, void* user) {
        auto* t = static_cast<Terminal*>(user);
        // After hang_up() there is no terminal left to answer on.
        if (t->master_ < 0) return;
        // Answers land in the program's input just as keys do, so they are counted too; otherwise
        // wait_input_consumed would take reading an answer for reading a key. The count comes
        // before the write because the program may read at once.
        t->note_sent(len);
        write_all(t->master_, s, len);  // answers to the program's queries
    }
    static int termprop(VTermProp prop, VTermValue* val, void* user) {
        // These three fields are kept current from here, while feed_now is still running, so
        // feed() can rely on alt_screen_ right after each piece.
        auto* t = static_cast<Terminal*>(user);
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE: t->cursor_visible_ = val->boolean != 0; break;
            case VTERM_PROP_ALTSCREEN: t->alt_screen_ = val->boolean != 0; break;
            case VTERM_PROP_CURSORSHAPE: t->cursor_shape_ = val->number; break;
            default: break;
        }
        return 1;
    }
};

std::string program_path() { return std::string(AEROPORTS_BINARY_DIR) + "/aeroports"; }
std::string motdepasse_path() { return std::string(AEROPORTS_BINARY_DIR) + "/aeroports-motdepasse"; }
std::string sample_dir() { return std::string(AEROPORTS_SOURCE_DIR) + "/data/sample"; }

std::string ExitResult::describe() const {
    // Tested first, because wait_exit leaves the other fields at their defaults when the time ran
    // out.
    if (!ended) return "still running at the timeout (killed)";
    if (exited) return "exited with status " + std::to_string(status);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

Terminal::Terminal() = default;

Terminal::~Terminal() {
    // Once the process is reaped its id may belong to another process, so nothing is signalled
    // after that.
    if (pid_ > 0 && !reaped_) {
        // Under job control the program is in a process group of its own and would outlive its
        // shell, so it is killed separately.
        if (program_pid_ > 0) kill(program_pid_, SIGKILL);
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught, so this wait is short, and it leaves no zombie behind.
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (vt_) vterm_free(vt_);
}

::testing::AssertionResult Terminal::start(const std::string& program, const std::vector<std::string>& args,
                                           const std::string& dir, const std::vector<std::string>& env_extra,
                                           int cols, int rows) {
    // One Terminal runs one program: the emulator, the pty and the exit status are not reset for a
    // second.
    if (pid_ > 0) return ::testing::AssertionFailure() << "Terminal::start called twice";
    program_ = program;
    cols_ = cols;
    rows_ = rows;
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TerminalCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    // Static, so that the table stays valid for as long as a screen may call through it.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &TerminalCallbacks::termprop;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // libvterm has no alternate buffer until it is enabled, and without one a switch to that
    // screen would not be followed.
    vterm_screen_enable_altscreen(screen_, 1);
    // The reset comes after the callbacks are set, so that they also hear the initial values of
    // the properties.
    vterm_screen_reset(screen_, 1);

    // The size is given to openpty itself, so the program finds the right one at its first query,
    // the same as the emulator's.
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0)
        return ::testing::AssertionFailure() << "openpty: " << strerror(errno);
    set_cloexec(master_);
    set_cloexec(slave);
    // Taken before the program can touch the modes; terminal_restored() compares against this
    // copy.
    tcgetattr(slave, &initial_termios_);
    // wait_input_consumed() opens the slave again by this name.
    if (const char* name = ptsname(master_)) slave_name_ = name;

    // Everything the child needs is built before the fork.
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = child_environment(env_extra);
    std::vector<char*> argv = c_strings(argv_s);
    std::vector<char*> envp = c_strings(env_s);
    // Written to the pty, these messages turn up in the screen text of the failing test. The \r is
    // there because the screen needs a return to column 1 as well as a new line.
    const std::string cd_error = "harness: cannot enter " + dir + "\r\n";
    const std::string exec_error = "harness: cannot run " + program + "\r\n";

    pid_ = fork();
    if (pid_ < 0) return ::testing::AssertionFailure() << "fork: " << strerror(errno);
    if (pid_ == 0) {
        close(master_);
        // login_tty starts a new session, makes the slave its controlling terminal and puts it on
        // descriptors 0, 1 and 2.
        if (login_tty(slave) != 0) _exit(125);
        // Blocked and ignored signals are inherited across fork and execve. The test process may
        // have some, for instance SIGPIPE, which run_captured ignores, so the program is given a
        // clean start.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
            signal(sig, SIG_DFL);
        struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // crash-signal tests leave no core files
        if (chdir(dir.c_str()) != 0) {
            ssize_t ignored = write(STDOUT_FILENO, cd_error.data(), cd_error.size());
            (void)ignored;
            // The child's own failures have distinct statuses: 125 for the terminal or the job
            // shell, 126 for the folder, 127 for the program.
            _exit(126);
        }
        // job_shell does not return, so the execve below runs only without job control. The choice
        // must be made before start() is called.
        if (job_control_) job_shell(program.c_str(), argv.data(), envp.data());
        execve(program.c_str(), argv.data(), envp.data());
        ssize_t ignored = write(STDOUT_FILENO, exec_error.data(), exec_error.size());
        (void)ignored;
        _exit(127);
    }
    // While the harness held a slave end too, reading the master could never report that the
    // program had closed its last one.
    close(slave);
    // Non-blocking, so that pump() can read until nothing is left and write_all() can give up on a
    // stuck pty.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return ::testing::AssertionSuccess();
}

void Terminal::send(const std::string& bytes) {
    // The result is not looked at: if the program never gets to waiting, the bytes are sent anyway
    // and the test's next wait reports the trouble.
    wait_idle(10000);
    send_now(bytes);
}

void Terminal::send_now(const std::string& bytes) {
    // Sends without waiting, for keys that must arrive while the program is busy. After hang_up()
    // it does nothing.
    if (master_ < 0) return;
    note_sent(bytes.size());
    write_all(master_, bytes.data(), bytes.size());
}

pid_t Terminal::program_pid() {
    if (!job_control_) return pid_;
    // Under job control pid_ is the shell, and the program's id is looked up once and then kept.
    if (program_pid_ > 0 || pid_ <= 0) return program_pid_;
    // The shell's only child, once it has forked.
    const auto deadline = deadline_after(DEFAULT_TIMEOUT_MS);
    while (program_pid_ <= 0 && ms_left(deadline) > 0) {
        std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
        // The file is empty until the shell has forked. The extraction then fails, and the loop
        // pumps for up to 2 ms and looks again unless the shell has ended.
        long child = -1;
        if (children >> child) program_pid_ = static_cast<pid_t>(child);
        else if (!running()) break;
        else pump(2);
    }
    return program_pid_;
}

bool Terminal::stopped() {
    // Under job control the shell stays alive while the job is stopped, so running() holds and the
    // state letter must come from the program itself.
    const pid_t p = program_pid();
    return p > 0 && running() && process_state(p) == 'T';
}

void Terminal::resume() {
    // The shell keeps SIGUSR1 blocked, so one sent before the job has stopped stays pending and
    // lets the job go on as soon as it stops.
    if (pid_ > 0 && !reaped_ && job_control_) kill(pid_, SIGUSR1);
}

bool Terminal::program_waiting() {
    // Tells whether the program is asleep in a call that could be waiting for a key. A busy,
    // stopped or ended program gives false.
    const pid_t target = program_pid();
    if (target <= 0 || !running()) return false;
    const std::string proc = "/proc/" + std::to_string(target);
    if (process_state(target) != 'S') return false;
    // The system call it sleeps in, where the kernel tells (x86-64 numbers).
    std::ifstream sc(proc + "/syscall");
    long nr = -1;
    if (!(sc >> nr)) return true;  // unknown: sleeping will do
#if defined(__x86_64__)
    // Sleeping in another call, such as a wait for a child process, does not count as waiting for
    // a key.
    static const long waits[] = {0 /*read*/, 7 /*poll*/, 23 /*select*/, 35 /*nanosleep*/, 230 /*clock_nanosleep*/,
                                 232 /*epoll_wait*/, 270 /*pselect6*/, 271 /*ppoll*/, 281 /*epoll_pwait*/};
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
        // A program that has ended also counts as idle, since there is nothing left to wait for;
        // callers that care look at the exit afterwards.
        if (!running() || program_waiting()) return ::testing::AssertionSuccess();
        if (ms_left(deadline) == 0) break;
        // Pumping gives the program time and also keeps its output flowing, since a full pty would
        // block it. After the end of output pump() returns at once, so a plain 2 ms sleep keeps
        // the loop from spinning.
        if (!pump(2) && eof_) poll(nullptr, 0, 2);
    }
    return ::testing::AssertionFailure() << "the program did not come to wait for a key within " << timeout_ms
                                         << " ms\n" << state_text() << screen_text();
}

::testing::AssertionResult Terminal::wait_settled(int quiet_ms, int timeout_ms) {
    // Idle is checked twice because output read while settling can contain queries, and the
    // emulator's answers wake the program again.
    auto r = wait_idle(timeout_ms);
    if (!r) return r;
    settle(quiet_ms, timeout_ms);
    return wait_idle(timeout_ms);
}

// The total number of bytes the program has got from read calls, files included, so only the
// difference between two values means something. Gives -1 when /proc does not tell.
long long Terminal::read_count() {
    const pid_t target = program_pid();
    if (target <= 0) return -1;
    std::ifstream io("/proc/" + std::to_string(target) + "/io");
    std::string key;
    long long value = -1;
    // Each line is a name and a number, such as "rchar: 1234".
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

void Terminal::note_sent(size_t n) {
    // The base is taken at the first send since the last successful check, and later sends only
    // add to the count. With a base of 500 and sends of 3 and 2 bytes, all is read once the
    // program's count has grown to 505.
    if (unchecked_ == 0) rchar_base_ = read_count();
    unchecked_ += n;
}

void Terminal::press(Key key) { send(key_bytes(key)); }

void Terminal::feed_now(const char* bytes, size_t n) {
    if (n == 0) return;
    vterm_input_write(vt_, bytes, n);
    vterm_screen_flush_damage(screen_);
}

void Terminal::keep_alt_screen() {
    // Cells are stored row by row with the width of that moment, so a later resize() does not
    // upset the lookup.
    last_alt_.clear();
    last_alt_cols_ = cols_;
    for (int y = 1; y <= rows_; ++y)
        for (int x = 1; x <= cols_; ++x) last_alt_.push_back(cell(x, y));
    last_alt_cursor_col_ = cursor_col();
    last_alt_cursor_row_ = cursor_row();
}

Cell Terminal::left_alt_cell(int col, int row) const {
    // Gives a default Cell when no frame has been kept yet or the place lies outside it.
    if (last_alt_cols_ <= 0 || col < 1 || col > last_alt_cols_ || row < 1) return Cell{};
    // Places count from 1: with 80 columns, column 5 of row 3 is element 2 * 80 + 4 = 164.
    const size_t i = static_cast<size_t>(row - 1) * static_cast<size_t>(last_alt_cols_) + static_cast<size_t>(col - 1);
    return i < last_alt_.size() ? last_alt_[i] : Cell{};
}

// Output goes to libvterm as it comes, except that the alternate screen is
// copied just before each sequence that leaves it (ESC [ ? 1049 l, as in
// the terminfo entry), so tests can see the program's last frame. Bytes that
// could begin that sequence wait for the next read.
void Terminal::feed(const char* bytes, size_t n) {
    static const std::string leave = "\x1b[?1049l";
    // output_ gets the raw bytes at once; holding back a tail affects only what the emulator has
    // seen.
    output_.append(bytes, n);
    // Bytes held from the last read go first, so a sequence split between two reads is found
    // whole.
    std::string data = held_ + std::string(bytes, n);
    held_.clear();
    size_t from = 0;
    for (;;) {
        const size_t at = data.find(leave, from);
        if (at == std::string::npos) break;
        // Whatever precedes the sequence is drawn first, so that the copy shows the finished last
        // frame.
        feed_now(data.data() + from, at - from);
        // On the normal screen there is no frame to keep, and copying would overwrite the one
        // saved earlier.
        if (alt_screen_) keep_alt_screen();
        feed_now(data.data() + at, leave.size());
        from = at + leave.size();
    }
    // A tail that is a prefix of the sequence waits.
    size_t keep = 0;
    // Tries the longest possible tail first, at most 7 of the sequence's 8 bytes, and never
    // reaches back into bytes already fed. Data ending in ESC [ ? 1 0 holds 5 bytes; data ending
    // in a letter such as 'x' holds none.
    for (size_t k = std::min(leave.size() - 1, data.size() - from); k > 0; --k)
        if (data.compare(data.size() - k, k, leave, 0, k) == 0) {
            keep = k;
            break;
        }
    feed_now(data.data() + from, data.size() - from - keep);
    held_ = data.substr(data.size() - keep);
}

bool Terminal::pump(int timeout_ms) {
    // The one place that reads the master. True means that bytes arrived and the screen may have
    // changed; false means silence for timeout_ms or the end of output.
    if (master_ < 0 || eof_) return false;
    struct pollfd pfd {master_, POLLIN, 0};
    const int ready = poll(&pfd, 1, timeout_ms);
    if (ready <= 0) return false;
    bool got = false;
    char buf[8192];
    // Reads all that is there, not just one buffer, so that a redraw larger than 8192 bytes is not
    // left half done for no reason.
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
    // The condition is tested before the clock, so even a timeout of 0 gets one look at the
    // screen.
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (pred()) return ::testing::AssertionSuccess();
        // With the output over, the screen can no longer change, so waiting out the time would be
        // useless.
        if (eof_) break;
        const int left = ms_left(deadline);
        if (left == 0) break;
        // Slices of at most 50 ms, so that a condition that does not depend on output is also
        // tested again soon.
        pump(left < 50 ? left : 50);
    }
    if (pred()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << timeout_ms << " ms for: " << what << "\n"
                                         << state_text() << screen_text();
}

::testing::AssertionResult Terminal::wait_text(int row, const std::string& text, int col, int timeout_ms) {
    // A col of 0 or less means anywhere on the row; otherwise the text must start exactly there.
    std::ostringstream what;
    what << "\"" << text << "\" on row " << row;
    if (col > 0) what << " at column " << col;
    return wait_until(
        [&] {
            if (col > 0) return text_at(col, row, static_cast<int>(text.size())) == text;
            return row_contains(row, text);
        },
        what.str(), timeout_ms);
}

void Terminal::settle(int quiet_ms, int timeout_ms) {
    // Ends when quiet_ms pass without output. The deadline is for a program that never stops
    // drawing, and reaching it is not reported.
    const auto deadline = deadline_after(timeout_ms);
    while (ms_left(deadline) > 0 && pump(quiet_ms)) {
    }
}

Cell Terminal::cell(int col, int row) const {
    Cell out;
    // Columns and rows count from 1 here and from 0 in libvterm. A place off the screen gives a
    // default Cell, not an error.
    if (!screen_ || col < 1 || row < 1 || col > cols_ || row > rows_) return out;
    VTermScreenCell c{};
    VTermPos pos;
    pos.row = row - 1;
    pos.col = col - 1;
    if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
    // A cell never written has 0, and the right half of a wide character has all bits set; both
    // read as a space, so each column yields one character.
    out.ch = (c.chars[0] == 0 || c.chars[0] == 0xFFFFFFFFu) ? ' ' : c.chars[0];
    VTermState* state = vterm_obtain_state(vt_);
    auto index_of = [&](VTermColor col_value, bool foreground) {
        // The terminal's default colours count as light grey on black, 7 on 0.
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&col_value)) return 7;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&col_value)) return 0;
        if (VTERM_COLOR_IS_INDEXED(&col_value) && col_value.indexed.idx < 16) return int(col_value.indexed.idx);
        // Any other colour: the nearest of the 16 palette colours.
        vterm_state_convert_color_to_rgb(state, &col_value);
        int best = 0;
        // -1 means no candidate yet. The distance is the sum of squared differences, so a colour
        // off by (3, 0, 4) scores 25; on a tie the lower index stays.
        long best_d = -1;
        for (int i = 0; i < 16; ++i) {
            VTermColor p;
            vterm_state_get_palette_color(state, i, &p);
            vterm_state_convert_color_to_rgb(state, &p);
            const long dr = long(p.rgb.red) - col_value.rgb.red;
            const long dg = long(p.rgb.green) - col_value.rgb.green;
            const long db = long(p.rgb.blue) - col_value.rgb.blue;
            const long d = dr * dr + dg * dg + db * db;
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        return best;
    };
    out.fg = index_of(c.fg, true);
    out.bg = index_of(c.bg, false);
    out.bold = c.attrs.bold != 0;
    out.reverse = c.attrs.reverse != 0;
    // After the swap fg and bg are the colours as seen, so attr() has no need to look at reverse.
    if (out.reverse) std::swap(out.fg, out.bg);
    return out;
}

int Terminal::attr(int col, int row) const {
    // Packs the colours as background * 16 + foreground in PC numbering. Palette colour 6 on 7
    // becomes 3 on 7, which gives 0x73. Bold is not part of the value.
    const Cell c = cell(col, row);
    return pc_colour(c.bg) * 16 + pc_colour(c.fg);
}

std::string Terminal::text_at(int col, int row, int len) const {
    std::string out;
    // len counts screen columns, and the text stops at the right edge, so it may cover fewer
    // columns than asked.
    for (int x = col; x < col + len && x <= cols_; ++x) append_utf8(out, cell(x, row).ch);
    return out;
}

std::string Terminal::row_text(int row) const { return text_at(1, row, cols_); }

std::string Terminal::row_trimmed(int row) const {
    std::string s = row_text(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool Terminal::row_contains(int row, const std::string& text) const {
    return row_text(row).find(text) != std::string::npos;
}

int Terminal::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    // libvterm counts from 0, the harness from 1.
    return pos.col + 1;
}

int Terminal::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

// The two differ in one thing: snapshot() leaves out where a hidden cursor stands, so a move
// nobody can see does not make two snapshots differ.
std::string Terminal::screen_text() const { return dump(true); }
std::string Terminal::snapshot() const { return dump(false); }

::testing::AssertionResult same_screen(const std::string& before, const std::string& now) {
    if (before == now) return ::testing::AssertionSuccess();
    std::istringstream a(before), b(now);
    std::string la, lb;
    auto r = ::testing::AssertionFailure();
    r << "the screen changed; differing lines (before / now):\n";
    // Stops after 12 differing lines so that a full redraw does not bury the message; the whole
    // new screen follows anyway.
    int shown = 0;
    while (shown < 12) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb) break;
        if (la != lb) {
            r << "  - " << la << "\n  + " << lb << "\n";
            ++shown;
        }
        if (!ga) la.clear();
        if (!gb) lb.clear();
    }
    return r << "whole screen now:\n" << now;
}

std::string Terminal::dump(bool hidden_cursor_place) const {
    std::ostringstream out;
    out << "screen " << cols_ << "x" << rows_;
    if (cursor_visible_ || hidden_cursor_place) out << ", cursor at (" << cursor_col() << ", " << cursor_row() << ")";
    out << " " << (cursor_visible_ ? "visible" : "hidden") << " (shape " << cursor_shape_ << "), "
        << (alt_screen_ ? "alternate" : "normal") << " screen\n";
    out << "    ";
    // Two ruler lines above the screen, tens over units: column 20 has a 2 above a 0. The four
    // leading spaces match the width of the row labels.
    for (int x = 1; x <= cols_; ++x) out << (x % 10 == 0 ? char('0' + (x / 10) % 10) : ' ');
    out << "\n    ";
    for (int x = 1; x <= cols_; ++x) out << char('0' + x % 10);
    out << "\n";
    for (int y = 1; y <= rows_; ++y) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d |", y);
        out << num << row_text(y) << "|\n";
    }
    // Colours, one run of equal attributes at a time: "first-last:attr".
    out << "attributes (columns:hex):\n";
    for (int y = 1; y <= rows_; ++y) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d ", y);
        out << num;
        int start = 1;
        int a = attr(1, y);
        // Goes one column past the edge, where -1 equals no attribute and so closes the last run.
        // Columns 1 to 25 in 07 and 26 to 80 in 73 print as " 1-25:07 26-80:73".
        for (int x = 2; x <= cols_ + 1; ++x) {
            const int b = x <= cols_ ? attr(x, y) : -1;
            if (b == a) continue;
            char run[32];
            std::snprintf(run, sizeof run, " %d-%d:%02X", start, x - 1, a);
            out << run;
            start = x;
            a = b;
        }
        out << "\n";
    }
    return out.str();
}

std::string Terminal::state_text() {
    // Calling running() first also collects the exit status, so wait_status_ is read only once it
    // holds one.
    std::ostringstream out;
    out << "program " << program_ << ": ";
    if (pid_ <= 0) out << "not started";
    else if (running()) out << "running";
    else if (WIFEXITED(wait_status_)) out << "exited with status " << WEXITSTATUS(wait_status_);
    else if (WIFSIGNALED(wait_status_)) out << "killed by signal " << WTERMSIG(wait_status_);
    else out << "ended";
    if (eof_) out << ", pty output ended";
    out << "\n";
    return out.str();
}

void Terminal::resize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    cols_ = cols;
    rows_ = rows;
    // The emulator is resized before the program hears of it, so what the program draws for the
    // new size meets a grid of that size.
    vterm_set_size(vt_, rows, cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void Terminal::hang_up() {
    // Closing the master takes the terminal away from the program. With master_ at -1 and eof_
    // set, later sends and pumps do nothing and the destructor does not close it twice.
    if (master_ >= 0) close(master_);
    master_ = -1;
    eof_ = true;
}

::testing::AssertionResult Terminal::wait_input_consumed(int quiet_ms, int timeout_ms) {
    // Opened for a look at the input queue from the program's side. O_NOCTTY keeps the pty from
    // becoming the harness's own controlling terminal.
    const int fd = slave_name_.empty() ? -1 : open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ::testing::AssertionFailure() << "cannot open " << slave_name_ << ": " << strerror(errno);
    const auto deadline = deadline_after(timeout_ms);
    int queued = 0;
    long long unread = 0;
    for (;;) {
        if (ioctl(fd, FIONREAD, &queued) != 0) queued = 0;
        // An empty queue alone is not enough, so the program's read count is compared too: with a
        // base of 500, 5 bytes sent and a count of 503, 2 are still unread.
        const long long now = read_count();
        // Without /proc, the input queue alone has to do.
        unread = (rchar_base_ < 0 || now < 0) ? 0 : static_cast<long long>(unchecked_) - (now - rchar_base_);
        if ((queued <= 0 && unread <= 0) || ms_left(deadline) == 0) break;
        pump(5);
    }
    close(fd);
    if (queued <= 0 && unread <= 0) {
        // Read is not yet handled: the program must also be back to waiting for a key.
        auto idle = wait_idle(timeout_ms);
        if (!idle) return idle;
    }
    if (queued > 0 || unread > 0)
        return ::testing::AssertionFailure() << "key bytes still unread after " << timeout_ms << " ms (" << queued
                                             << " queued, " << unread << " not read)\n"
                                             << state_text() << screen_text();
    // The bytes are accounted for, so the next send takes a new base. After a failure the old
    // count stays.
    unchecked_ = 0;
    settle(quiet_ms, timeout_ms);
    return ::testing::AssertionSuccess();
}

void Terminal::send_signal(int sig) {
    // Under job control this reaches the program, not the shell that runs it.
    const pid_t target = program_pid();
    if (target > 0 && !reaped_) kill(target, sig);
}

bool Terminal::running() {
    if (pid_ <= 0 || reaped_) return false;
    int st = 0;
    // Looks without blocking. The call that finds the end also reaps the process, and that works
    // only once, so reaped_ and wait_status_ keep the result for all later callers.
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
    // Usually ends with eof_; the limit is for another process that still holds the terminal open.
    while (!eof_ && ms_left(deadline) > 0 && pump(50)) {
    }
    const std::string rest = held_;  // nothing more can complete it
    held_.clear();
    feed_now(rest.data(), rest.size());
}

ExitResult Terminal::wait_exit(int timeout_ms) {
    ExitResult r;
    const auto deadline = deadline_after(timeout_ms);
    while (running()) {
        if (ms_left(deadline) == 0) {
            // The program goes before its shell, and program_pid_ is set only if it was looked up
            // under job control.
            if (program_pid_ > 0) kill(program_pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, &wait_status_, 0);
            reaped_ = true;
            // The last output is still taken in, so that the screen in the failure message is up
            // to date.
            drain_after_exit();
            return r;  // ended stays false
        }
        // The output must be read while waiting: a program blocked on a full pty would never get
        // to its exit.
        if (!eof_) pump(20);
        else poll(nullptr, 0, 5);  // output over, the exit status not yet reported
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

struct termios Terminal::current_termios() const {
    struct termios now {};
    // After hang_up() the result is all zeros.
    if (master_ >= 0) tcgetattr(master_, &now);
    return now;
}

::testing::AssertionResult Terminal::terminal_restored() {
    // Collects every difference before failing, so one message shows all that was left changed.
    std::ostringstream problems;
    if (alt_screen_) problems << "still on the alternate screen; ";
    if (!cursor_visible_) problems << "cursor still hidden; ";
    struct termios now {};
    // Works through the master, which shares its settings with the slave, so the check is possible
    // after the program has closed its side.
    if (tcgetattr(master_, &now) != 0) {
        problems << "tcgetattr: " << strerror(errno) << "; ";
    } else {
        const struct termios& was = initial_termios_;
        auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
            if (a != b) problems << name << " was " << std::hex << a << " now " << b << std::dec << "; ";
        };
        flags("c_iflag", was.c_iflag, now.c_iflag);
        flags("c_oflag", was.c_oflag, now.c_oflag);
        flags("c_cflag", was.c_cflag, now.c_cflag);
        flags("c_lflag", was.c_lflag, now.c_lflag);
        // Tested apart from the comparison above, so that the two modes that matter most at a
        // prompt are named in plain words.
        if (!(now.c_lflag & ICANON)) problems << "ICANON off; ";
        if (!(now.c_lflag & ECHO)) problems << "ECHO off; ";
        const struct { const char* name; int index; } chars[] = {
            {"VINTR", VINTR}, {"VQUIT", VQUIT}, {"VERASE", VERASE}, {"VKILL", VKILL}, {"VEOF", VEOF},
            {"VSUSP", VSUSP}, {"VSTART", VSTART}, {"VSTOP", VSTOP}, {"VMIN", VMIN},  {"VTIME", VTIME},
        };
        for (const auto& c : chars)
            if (was.c_cc[c.index] != now.c_cc[c.index])
                problems << c.name << " was " << int(was.c_cc[c.index]) << " now " << int(now.c_cc[c.index]) << "; ";
    }
    const std::string p = problems.str();
    if (p.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal not restored: " << p << "\n" << screen_text();
}

// ---- temporary folders -----------------------------------------------------

TempDir::TempDir() : ScratchFolder("aeroports-e2e") {
    const char* keep = std::getenv("AEROPORTS_E2E_KEEP");
    // this-> is needed because the local variable hides the base class's method of the same name.
    if (keep && std::strcmp(keep, "1") == 0) this->keep();
}

TempDir::~TempDir() {
    // The folder's path is still available here, as the base class is destroyed after this body.
    const char* keep = std::getenv("AEROPORTS_E2E_KEEP");
    if (keep && std::strcmp(keep, "1") == 0) std::fprintf(stderr, "kept %s\n", path().c_str());
}

::testing::AssertionResult TempDir::copy_sample(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // With an error code the copy reports instead of throwing. The first failure ends the
        // loop, and files copied before it stay.
        std::error_code ec;
        std::filesystem::copy_file(sample_dir() + "/" + name, file(name),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return ::testing::AssertionFailure() << "copy " << name << ": " << ec.message();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TempDir::write_file(const std::string& name, const std::string& content) {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    // Closed before the test, because a write error may only show when the buffer is flushed.
    out.close();
    if (!out) return ::testing::AssertionFailure() << "cannot write " << file(name);
    return ::testing::AssertionSuccess();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

// ---- helper programs -------------------------------------------------------

int run_captured(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& stdin_text, std::string* output) {
    // Runs a helper to its end with the given text on stdin, and collects stdout and stderr
    // together. Returns the exit status, or -1 when it could not be started or was killed by a
    // signal.
    int in_pipe[2];
    int out_pipe[2];
    // O_CLOEXEC closes the original ends at exec, while the dup2 copies stay open. Otherwise the
    // child would hold the write end of its own stdin and never see it end.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return -1;
    }
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv = c_strings(argv_s);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(out_pipe[1], STDERR_FILENO);
        setsid();  // no controlling terminal: the program reads a plain line
        if (chdir(dir.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    // With this copy left open, the read loop below would never see the end of the output.
    close(out_pipe[1]);
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return -1;
    }
    // A helper may end without reading its input; the write then fails quietly instead of killing
    // the test process. The setting stays in force after this call.
    signal(SIGPIPE, SIG_IGN);
    write_all(in_pipe[1], stdin_text.data(), stdin_text.size());
    // Gives the helper the end of its input.
    close(in_pipe[1]);
    std::string got;
    const auto deadline = deadline_after(20000);
    char buf[4096];
    for (;;) {
        struct pollfd pfd {out_pipe[0], POLLIN, 0};
        const int left = ms_left(deadline);
        if (left == 0) {
            // The 20 seconds cover the whole run. A killed helper ends by a signal, so the result
            // is -1.
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes back to the top, where the deadline is checked.
        if (poll(&pfd, 1, left) <= 0) continue;
        const ssize_t n = read(out_pipe[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    close(out_pipe[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (output) *output = got;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

::testing::AssertionResult set_password(const std::string& dir, const std::string& password) {
    std::string out;
    // The helper gets the password as a single line on its stdin.
    const int status = run_captured(motdepasse_path(), {}, dir, password + "\n", &out);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << motdepasse_path() << " ended with status " << status << ": " << out;
}

::testing::AssertionResult use_test_password(const TempDir& dir) {
    // The password file is made once per test process and copied into each test's folder. A
    // failure is remembered in problem, so later calls report it without trying again.
    static TempDir* made = nullptr;  // lives for the whole run, removed at exit
    static std::string problem;
    if (!made) {
        made = new TempDir;
        // A static object, constructed after the folder is made, so that its destructor deletes
        // the folder at normal exit.
        static struct Cleanup {
            ~Cleanup() { delete made; }
        } cleanup;
        auto r = set_password(made->path(), TEST_PASSWORD);
        if (!r) problem = r.message();
    }
    if (!problem.empty()) return ::testing::AssertionFailure() << problem;
    std::error_code ec;
    std::filesystem::copy_file(made->file("aeroports.conf"), dir.file("aeroports.conf"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "copy aeroports.conf: " << ec.message();
    return ::testing::AssertionSuccess();
}

std::string asan_options_without_crash_handlers() {
    const char* now = std::getenv("ASAN_OPTIONS");
    std::string v = "ASAN_OPTIONS=";
    // Existing options go first because a later setting of the same option wins. The result has
    // the NAME=value form that the env_extra arguments expect, and a crash then ends the program
    // by its own signal.
    if (now && *now) v += std::string(now) + ":";
    return v + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

::testing::AssertionResult start_at_main_menu(Terminal& t, const TempDir& dir,
                                              const std::vector<std::string>& env_extra) {
    auto r = t.start(program_path(), {}, dir.path(), env_extra);
    if (!r) return r;
    return reach_main_menu(t, TEST_PASSWORD);
}

// ---- program screens -------------------------------------------------------

bool main_menu_shown(const Terminal& t) {
    // All three texts must be there, so a menu drawn only in part does not count yet.
    return t.row_contains(8, "|MENU PRINCIPAL|") && t.row_contains(13, "Quitter") &&
           t.row_contains(1, "TARVELLIONDRASKOPEN");
}

::testing::AssertionResult run_every_creation(Terminal& t) {
    // Starts from the main menu with the creation entry selected, since Enter alone has to open
    // it. Attribute 0x73 on an entry's first letter is what the waits take as the selection.
    t.send(ENTER);
    auto r = t.wait_until(
        [&] { return t.row_contains(8, "|Creation des index et fichiers de base|") && t.attr(26, 10) == 0x73; },
        "the creation menu");
    const int cols[3] = {26, 28, 24};  // the entries' first letters, rows 10 to 12
    for (int i = 0; i < 3 && r; ++i) {
        // The first entry was already found selected by the wait above; only the others need a
        // Down.
        if (i > 0) {
            t.press(Key::Down);
            r = t.wait_until([&] { return t.attr(cols[i], 10 + i) == 0x73; }, "the next creation entry");
            if (!r) return r;
        }
        t.send(ENTER);
        r = t.wait_until([&] { return t.row_contains(2, "|Resultat|") && t.row_contains(3, "Fichier cree"); },
                         "a creation run with \"Fichier cree\"", 30000);
    }
    return r;
}

bool password_window_shown(const Terminal& t) {
    // The shorter text on row 10 also matches the longer prompts for a new password and for its
    // confirmation, so those windows count too.
    return t.row_contains(7, "|TARVELLIONDRASKOPEN|") && t.row_contains(10, "mot de passe :");
}

namespace {

int stars(const Terminal& t) {
    const std::string row = t.row_text(11);
    int n = 0;
    // Adds 1 for each '*'. Counting bytes is enough, since the bytes of longer UTF-8 characters
    // are all 0x80 or more and cannot be mistaken for one.
    for (char c : row) n += c == '*';
    return n;
}

}  // namespace

::testing::AssertionResult type_password(Terminal& t, const std::string& text) {
    // Stars already in the field are counted in: with 2 there, the first new character must bring
    // the row to 3.
    const int before = stars(t);
    for (size_t i = 0; i < text.size(); ++i) {
        // One character at a time, each waiting for its star, so a lost key is reported at the
        // place where it was lost.
        t.send(std::string(1, text[i]));
        const int want = before + static_cast<int>(i) + 1;
        auto r = t.wait_until([&] { return stars(t) == want; }, std::to_string(want) + " stars on row 11");
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult reach_main_menu(Terminal& t, const std::string& password, int timeout_ms) {
    // Either window will do, because the program may or may not ask for a password.
    auto r = t.wait_until([&] { return main_menu_shown(t) || password_window_shown(t); },
                          "the password window or the main menu", timeout_ms);
    if (!r) return r;
    // At most: new password, confirmation, then the password itself.
    for (int step = 0; step < 4; ++step) {
        if (main_menu_shown(t)) return t.wait_settled();
        // Which prompt is shown must be read before typing, as Enter replaces it. The same
        // password is then typed at each one.
        const bool confirm = t.row_contains(10, "Confirmez le mot de passe :");
        const bool fresh = t.row_contains(10, "Nouveau mot de passe :");
        // Each entry starts with an empty field; the window is redrawn between entries.
        r = t.wait_until([&] { return stars(t) == 0; }, "an empty password field");
        if (!r) return r;
        r = type_password(t, password);
        if (!r) return r;
        t.send(ENTER);
        if (fresh) {
            r = t.wait_until([&] { return t.row_contains(10, "Confirmez le mot de passe :"); },
                             "the confirmation prompt", timeout_ms);
        } else if (confirm) {
            // Two outcomes are accepted after the confirmation: a prompt for the password just
            // chosen, which the next turn answers, or the menu itself.
            r = t.wait_until(
                [&] { return t.row_contains(10, "Entrez le mot de passe :") || main_menu_shown(t); },
                "the password prompt after the first start", timeout_ms);
        } else {
            // Waiting for the refusal as well makes a wrong password fail at once instead of using
            // up the timeout.
            r = t.wait_until(
                [&] { return main_menu_shown(t) || t.row_contains(9, "MOT DE PASSE INCORRECT"); },
                "the main menu after the password", timeout_ms);
            if (r && !main_menu_shown(t))
                return ::testing::AssertionFailure() << "password refused\n" << t.screen_text();
        }
        if (!r) return r;
    }
    // The fourth entry may have opened the menu after the loop's last look.
    if (main_menu_shown(t)) return t.wait_settled();
    return ::testing::AssertionFailure() << "no main menu after the password entries\n" << t.screen_text();
}

}  // namespace e2e
