// The writes to the terminal per settled frame: the program in a
// pseudo-terminal, traced by strace (attached to it, reads and writes only),
// one key at a time, each waited for until its screen has settled. A key's
// frame is every write to standard output between the read that brought the
// key and the next read of the keyboard. The peer is the frame's floor, one
// write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "harness.h"

namespace bench {

namespace {

using e2e::Key;
using e2e::Terminal;

constexpr int STEP_TIMEOUT_MS = 20000;

[[noreturn]] void fail(const Terminal& t, const std::string& what) {
    std::fprintf(stderr, "aeroports_bench: %s\n%s\n", what.c_str(), t.screen_text().c_str());
    std::exit(2);
}

void check(const Terminal& t, const ::testing::AssertionResult& r, const std::string& what) {
    if (!r) fail(t, what + ": " + r.message());
}

// strace, found on the PATH; empty when it is not installed.
std::string strace_path() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/strace";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return "";
}

// The tracer of one process: strace attached, its log in a file.
struct Trace {
    pid_t tracer = -1;
    std::string log;
};

// The process that traces target, per /proc: 0 when none.
long tracer_of(pid_t target) {
    std::ifstream in("/proc/" + std::to_string(target) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10);
    return 0;
}

Trace attach(const std::string& strace, pid_t target, const std::string& log) {
    Trace t;
    t.log = log;
    t.tracer = ::fork();
    if (t.tracer == 0) {
        const std::string pid = std::to_string(target);
        ::execl(strace.c_str(), "strace", "-qq", "-s", "0", "-e", "trace=read,write", "-e", "signal=none", "-o",
                log.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Attached once the kernel names strace as the tracer.
    const auto start = Clock::now();
    while (tracer_of(target) != t.tracer) {
        int status = 0;
        if (t.tracer < 0 || ::waitpid(t.tracer, &status, WNOHANG) == t.tracer || ms_since(start) > STEP_TIMEOUT_MS) {
            t.tracer = -1;
            return t;
        }
        ::usleep(1000);
    }
    return t;
}

void detach(Trace& t) {
    if (t.tracer <= 0) return;
    ::kill(t.tracer, SIGINT);  // strace detaches and writes out its log
    ::waitpid(t.tracer, nullptr, 0);
    t.tracer = -1;
}

struct KeyWrites {
    std::vector<int> terminal;  // writes to standard output, per key
    std::vector<int> all;       // every write, per key
};

// Splits the log at the reads of the keyboard (descriptor 0) and counts the
// writes after each; what comes before the first read is no key's.
KeyWrites writes_per_key(const std::string& log) {
    KeyWrites k;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("read(0,", 0) == 0) {
            // A key whose bytes came in two reads stays one frame: only a
            // read after a write starts the next key.
            if (k.terminal.empty() || k.all.back() > 0) {
                k.terminal.push_back(0);
                k.all.push_back(0);
            }
        } else if (line.rfind("write(", 0) == 0 && !k.all.empty()) {
            ++k.all.back();
            if (line.rfind("write(1,", 0) == 0) ++k.terminal.back();
        }
    }
    return k;
}

// One key, then its settled screen with done() true.
void key(Terminal& t, const std::string& bytes, const std::function<bool()>& done, const std::string& what) {
    check(t, t.wait_idle(STEP_TIMEOUT_MS), "idle before " + what);
    t.send(bytes);
    check(t, t.wait_until(done, what, STEP_TIMEOUT_MS), what);
    check(t, t.wait_settled(40, STEP_TIMEOUT_MS), what + " settled");
}

int stars(const Terminal& t) {
    int n = 0;
    for (int x = 29; x <= 59; ++x) n += t.char_at(x, 11) == '*';
    return n;
}

// The highlighted row of a menu (colours 0x73), 0 when none.
int highlighted_row(const Terminal& t) {
    for (int r = 2; r <= 24; ++r)
        for (int c = 2; c < 80; ++c)
            if (t.attr(c, r) == 0x73) return r;
    return 0;
}

// The keys of the run, each one frame: the password typed, the menus, the
// code field and its answer, the full listing scrolled by every key.
void drive(Terminal& t, int pages) {
    const std::string password = e2e::TEST_PASSWORD;
    for (size_t i = 0; i < password.size(); ++i)
        key(
            t, password.substr(i, 1), [&] { return stars(t) == int(i) + 1; }, "a password star");
    key(
        t, e2e::ENTER, [&] { return e2e::main_menu_shown(t); }, "the main menu");
    key(
        t, e2e::key_bytes(Key::Down), [&] { return highlighted_row(t) == 11; }, "the search entry");
    key(
        t, e2e::ENTER, [&] { return t.row_contains(2, "|Recherche|"); }, "the search menu");
    key(
        t, e2e::ENTER, [&] { return t.row_contains(5, "Entrez le code OACI"); }, "the code field");
    const std::string code = "LFPG";
    for (size_t i = 0; i < code.size(); ++i)
        key(
            t, code.substr(i, 1), [&] { return t.char_at(65 + int(i), 5) == uint32_t(code[i]); }, "a code letter");
    key(
        t, e2e::ENTER, [&] { return t.row_contains(12, "Resultat pour LFPG") && t.text_at(65, 5, 4) == "    "; },
        "the answer");
    key(
        t, e2e::key_bytes(Key::F12), [&] { return e2e::main_menu_shown(t); }, "back to the main menu");
    key(
        t, e2e::key_bytes(Key::Down), [&] { return highlighted_row(t) == 11; }, "the search entry");
    key(
        t, e2e::ENTER, [&] { return t.row_contains(2, "|Recherche|"); }, "the search menu");
    for (int row = 4; row <= 7; ++row)
        key(
            t, e2e::key_bytes(Key::Down), [&] { return highlighted_row(t) == row; }, "a search entry");
    key(
        t, e2e::ENTER, [&] { return t.row_contains(2, "Listing de tous les aeroports"); }, "the full listing");
    auto first_line = [&] { return t.row_text(3); };
    for (Key k : {Key::PageDown, Key::Down, Key::PageUp, Key::Up}) {
        for (int i = 0; i < pages; ++i) {
            const std::string before = first_line();
            key(
                t, e2e::key_bytes(k), [&] { return first_line() != before; }, "a scroll step");
        }
    }
    const std::string top = first_line();
    key(
        t, e2e::key_bytes(Key::End), [&] { return first_line() != top; }, "End");
    key(
        t, e2e::key_bytes(Key::Home), [&] { return first_line() == top; }, "Home");
}

}  // namespace

void frame_write_rows(const Workplace& w, std::vector<Row>& rows) {
    Row row;
    row.action = "writes per settled frame (pty)";
    row.peer_name = "one write a frame";
    row.peer = "1 write";
    row.target = "<= 2";
    const std::string strace = strace_path();
    if (strace.empty()) {
        row.ours = "not measured";
        row.note = "strace is not installed (scripts/install-deps installs it)";
        rows.push_back(row);
        return;
    }
    e2e::TempDir dir;
    fresh_folder(dir.path(), w.data);
    if (!e2e::use_test_password(dir)) {
        std::fprintf(stderr, "aeroports_bench: no password file for the program\n");
        std::exit(2);
    }
    {
        // The files built once, through the creation menu.
        Terminal t;
        check(t, e2e::start_at_main_menu(t, dir), "the main menu");
        check(t, e2e::run_every_creation(t), "the creation runs");
    }
    Terminal t;
    check(t, t.start(e2e::program_path(), {}, dir.path()), "start");
    check(t, t.wait_until([&] { return e2e::password_window_shown(t); }, "the password window", STEP_TIMEOUT_MS),
          "the password window");
    check(t, t.wait_settled(40, STEP_TIMEOUT_MS), "the password window settled");
    Trace trace = attach(strace, t.pid(), w.scratch + "/frame-writes.strace");
    if (trace.tracer <= 0) {
        row.ours = "not measured";
        row.note = "strace could not attach to the program";
        rows.push_back(row);
        return;
    }
    drive(t, w.quick ? 3 : 20);
    check(t, t.wait_settled(40, STEP_TIMEOUT_MS), "the last frame");
    detach(trace);
    const KeyWrites k = writes_per_key(trace.log);
    if (k.terminal.empty()) fail(t, "no key read in the trace");
    const int most = *std::max_element(k.terminal.begin(), k.terminal.end());
    double sum = 0, sum_all = 0;
    for (int n : k.terminal) sum += n;
    for (int n : k.all) sum_all += n;
    const double keys = double(k.terminal.size());
    row.ours = format("max %d, mean %.2f", most, sum / keys);
    row.ratio = most;
    row.met = most <= 2;
    row.note = format(
        "over %.0f keys (password, menus, code field and answer, listing scrolled, Home, End); "
        "every write, the terminal's and the frame buffer's, mean %.2f a key",
        keys, sum_all / keys);
    rows.push_back(row);
}

}  // namespace bench
