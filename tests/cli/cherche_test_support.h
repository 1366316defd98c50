// Shared helpers of the aeroports-cherche tests: a folder holding the sample
// lists and the files that creer builds from them, the program run in it as
// a child process or in this process, and an oracle that reads the text
// files by their columns, apart from the queries, to say what each answer
// must hold.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cherche/cherche.h"
#include "support/scratch_folder.h"

namespace cli_test {

namespace fs = std::filesystem;

// Sets LC_ALL for the life of the object (the answers read it as they start).
class ScopedLocale {
public:
    explicit ScopedLocale(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) previous_ = old, had_ = true;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLocale() {
        if (had_)
            ::setenv("LC_ALL", previous_.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::string previous_;
    bool had_ = false;
};

inline std::string read_file(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A scratch folder, removed with everything in it at the end.
class TempFolder : public test_support::ScratchFolder {
public:
    TempFolder() : ScratchFolder("aeroports-cherche") {}
    // Copies the sample lists (aeroports_base.txt, pays.txt) in.
    void copy_sample() const {
        const fs::path sample = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
        for (const char* name : {"aeroports_base.txt", "pays.txt"})
            fs::copy_file(sample / name, path() / name, fs::copy_options::overwrite_existing);
    }
};

// The content of every regular file of a folder, by name; the folder's lock
// file, which any command may make and which holds nothing, left out.
inline std::map<std::string, std::string> folder_snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "aeroports.lock")
            files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

struct Outcome {
    int status;       // exit status, or -1 when the process did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string describe(const std::vector<std::string>& args) {
    std::string text = "aeroports-cherche";
    for (const std::string& a : args) text += " '" + a + "'";
    return text;
}

// cherche_run in this process, with folder as the current directory.
inline Outcome run_here(const fs::path& folder, const std::vector<std::string>& args) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    std::ostringstream out, err;
    const int status = cherche_run(args, out, err);
    fs::current_path(previous);
    return {status, out.str(), err.str()};
}

// A file for a child that runs as another user: the file itself when every
// user may reach and read it, else a copy that every user may read (and run),
// made once a test process in a folder of its own and removed at its end. A
// clone in root's home (mode 0700) is out of the other users' reach.
inline fs::path for_any_user(const fs::path& file) {
    bool reachable = true;
    for (fs::path p = file; reachable; p = p.parent_path()) {
        struct stat st {};
        reachable = ::stat(p.c_str(), &st) == 0 && (st.st_mode & (p == file ? S_IROTH : S_IXOTH));
        if (p == p.root_path() || p.empty()) break;
    }
    if (reachable) return file;
    static const test_support::ScratchFolder copies("aeroports-for-all");
    if (::chmod(copies.path().c_str(), 0755) != 0) return file;
    // One folder a source folder, so that files of the same name stay apart.
    const fs::path folder = copies.path() / std::to_string(std::hash<std::string>{}(file.parent_path().string()));
    const fs::path copy = folder / file.filename();
    std::error_code failed;
    if (!fs::exists(copy)) {
        fs::create_directories(folder, failed);
        if (failed || ::chmod(folder.c_str(), 0755) != 0 || !fs::copy_file(file, copy, failed) ||
            ::chmod(copy.c_str(), 0755) != 0)
            return file;
    }
    return copy;
}

// The built program's path for a child that runs as another user.
inline std::string program_for_any_user(const std::string& program) {
    return for_any_user(fs::path(AEROPORTS_BINARY_DIR) / program).string();
}

// --- Child processes --------------------------------------------------------

constexpr int NO_START = 126;  // exit status of a child that could not open its files or enter its folder
constexpr int NO_USER = 125;   // exit status of a child that could not drop its privileges
constexpr int TIMED_OUT = -2;  // Outcome::status of a run killed at its deadline
// The deadline of a child run against a lock held or stopped: far past any
// wait of the program's own, not a timing, only a hang turned into a failure.
constexpr int HANG_BOUND_MS = 60000;

// A program run as a child of the test: what it runs, where, with which
// standard files, and what the child does before its exec.
struct ChildRun {
    std::string binary;                    // the program's path, also its argv[0]
    std::vector<std::string> args;         // its arguments
    fs::path folder;                       // its current directory; empty: the test's (or set by a step)
    std::string stdin_path = "/dev/null";  // opened for reading
    std::string stdout_path;               // opened for writing (made, emptied); empty: /dev/null
    std::string stderr_path;               // likewise
    // Steps in the child, before and after it enters folder (before its
    // standard files are in place): 0 to go on, else the status it ends with.
    std::function<int()> before_chdir;
    std::function<int()> after_chdir;
};

// Starts the child; its process id, or -1 when it could not be made. The
// child ends with NO_START when a file or the folder fails it, 127 when the
// exec fails.
inline pid_t start_child(const ChildRun& run) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.binary.c_str()));
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* out_path = run.stdout_path.empty() ? "/dev/null" : run.stdout_path.c_str();
    const char* err_path = run.stderr_path.empty() ? "/dev/null" : run.stderr_path.c_str();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int in = ::open(run.stdin_path.c_str(), O_RDONLY);
    const int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(NO_START);
    if (run.before_chdir)
        if (const int failed = run.before_chdir()) ::_exit(failed);
    if (!run.folder.empty() && ::chdir(run.folder.c_str()) != 0) ::_exit(NO_START);
    if (run.after_chdir)
        if (const int failed = run.after_chdir()) ::_exit(failed);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(run.binary.c_str(), argv.data());
    ::_exit(127);
}

// Waits for a child's end: its exit status, -1 when it did not exit normally.
// timeout_ms > 0: a child still running then is killed, and the status is
// TIMED_OUT.
inline int wait_child(pid_t pid, int timeout_ms = 0) {
    if (pid < 0) return -1;
    int wstatus = 0;
    if (timeout_ms <= 0) {
        ::waitpid(pid, &wstatus, 0);
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            return TIMED_OUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Runs the child to its end (see wait_child for timeout_ms), its standard
// output and error caught in files. A stdout_path set beforehand (such as
// "/dev/full") is kept, and out is then "".
inline Outcome run_child(ChildRun run, int timeout_ms = 0) {
    TempFolder catcher;
    const bool catch_out = run.stdout_path.empty();
    if (catch_out) run.stdout_path = catcher.file("out");
    run.stderr_path = catcher.file("err");
    const int status = wait_child(start_child(run), timeout_ms);
    return {status, catch_out ? read_file(run.stdout_path) : std::string(), read_file(run.stderr_path)};
}

// A stopped or running child killed (SIGKILL) and reaped when the guard
// goes, on every path out of a test; release() hands it back instead.
struct ChildGuard {
    pid_t pid = -1;
    ChildGuard() = default;
    explicit ChildGuard(pid_t p) : pid(p) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard() { kill(); }
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t release() {
        const pid_t p = pid;
        pid = -1;
        return p;
    }
};

// A step (ChildRun::before_chdir) for a child that the test stops (SIGSTOP):
// a process group of its own. In the test's group, a stopped child dies when
// that group is orphaned: once the last of its processes whose parent is
// outside it ends (such as the shell job that started the test run in the
// background and returned), the kernel sends SIGHUP, then SIGCONT, to a group
// with a stopped member. The child's own group stays joined to the session
// through the test, its parent, for as long as the test lives; when the test
// is gone, a child still stopped is hung up rather than left stopped.
inline int own_process_group() { return ::setpgid(0, 0) == 0 ? 0 : NO_START; }

// The built program as a child in folder, with its arguments.
inline ChildRun program_child(const fs::path& folder, const std::vector<std::string>& args,
                              const char* program = "aeroports-cherche") {
    ChildRun child;
    child.binary = (fs::path(AEROPORTS_BINARY_DIR) / program).string();
    child.args = args;
    child.folder = folder;
    return child;
}

// The built program as a child process in folder, its outputs caught in
// files. unprivileged: run as "nobody" when the tests run as root, so that
// the folder's permissions hold for the program as for any user. stdout_to:
// standard output goes there instead (such as "/dev/full"); out is then "".
inline Outcome run_program(const fs::path& folder, const std::vector<std::string>& args,
                           const char* program = "aeroports-cherche", bool unprivileged = false,
                           const char* stdout_to = nullptr) {
    const bool drop = unprivileged && ::geteuid() == 0;
    ChildRun child = program_child(folder, args, program);
    if (drop) child.binary = program_for_any_user(program);
    if (stdout_to) child.stdout_path = stdout_to;
    if (drop) child.after_chdir = [] { return ::setgid(65534) != 0 || ::setuid(65534) != 0 ? NO_USER : 0; };
    return run_child(child);
}

// --- The oracle ------------------------------------------------------------

// One line of aeroports.txt by its columns.
struct RawAirport {
    std::string state, name_field, code, latitude, longitude, country;
    std::string entry() const { return name_field + " " + code + " " + latitude + " " + longitude; }
};

// A fixed-width name as the answers give it: up to its first blank followed
// by another blank, and without the blank that a full field may end with.
inline std::string trimmed(const std::string& field) {
    const size_t pair = field.find("  ");
    std::string name = pair == std::string::npos ? field : field.substr(0, pair);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

struct Oracle {
    std::vector<RawAirport> airports;              // aeroports.txt in file order
    std::map<std::string, std::string> countries;  // pays.txt: code -> name (first line of a code)
    std::map<std::string, std::string> states;     // etats.txt: country + state -> trimmed name

    explicit Oracle(const fs::path& folder) {
        for (const std::string& line : split_lines(read_file(folder / "aeroports.txt"))) {
            RawAirport a;
            a.state = line.substr(0, 2);
            a.name_field = line.substr(3, 16);
            a.code = line.substr(20, 4);
            a.latitude = line.substr(25, 6);
            a.longitude = line.substr(32, 7);
            a.country = line.substr(line.size() - 2);
            airports.push_back(a);
        }
        for (const std::string& line : split_lines(read_file(folder / "pays.txt")))
            if (line.size() > 3) countries.emplace(line.substr(line.size() - 2), line.substr(0, line.size() - 3));
        for (const std::string& line : split_lines(read_file(folder / "etats.txt")))
            states.emplace(line.substr(line.size() - 2) + line.substr(0, 2), trimmed(line.substr(3, 18)));
    }
    std::string country_name(const std::string& code) const {
        auto it = countries.find(code);
        return it == countries.end() ? "non trouve" : it->second;
    }
    std::string state_name(const std::string& country, const std::string& state) const {
        auto it = states.find(country + state);
        return it == states.end() ? "non trouve" : it->second;
    }
    const RawAirport* by_code(const std::string& code) const {
        for (const RawAirport& a : airports)
            if (a.code == code) return &a;
        return nullptr;
    }
};

// Builds the sample's files once for a whole suite, in a folder of its own.
class SampleFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        folder_->copy_sample();
        const Outcome made = run_here(folder_->path(), {"creer"});
        ASSERT_EQ(made.status, 0) << made.err;
        oracle_ = new Oracle(folder_->path());
    }
    static void TearDownTestSuite() {
        delete oracle_;
        delete folder_;
        oracle_ = nullptr;
        folder_ = nullptr;
    }
    static const fs::path& folder() { return folder_->path(); }
    static const Oracle& oracle() { return *oracle_; }

private:
    static inline TempFolder* folder_ = nullptr;
    static inline Oracle* oracle_ = nullptr;
};

// Seconds of arc of a stored latitude ("48 43N") or longitude ("002 23E").
inline long stored_seconds(const std::string& field) {
    const size_t blank = field.find(' ');
    const long value = (std::stol(field.substr(0, blank)) * 60 + std::stol(field.substr(blank + 1, 2))) * 60;
    const char letter = field.back();
    return letter == 'S' || letter == 'W' ? -value : value;
}

// The great-circle distance as the position search computes it, worked out
// apart from the program: spherical law of cosines, earth radius 6378 km,
// truncated.
inline unsigned distance(long lat1, long lon1, long lat2, long lon2) {
    const double k = 0.017453292519943295 / 3600.0;
    double x = std::cos(lat1 * k) * (std::cos(lat2 * k) * std::cos(lon2 * k - lon1 * k)) +
               std::sin(lat1 * k) * std::sin(lat2 * k);
    x = std::clamp(x, -1.0, 1.0);
    return static_cast<unsigned>((1.5707963267948966 - std::asin(x)) * 6378.0);
}

// The same distance in whole nautical miles (1.852 km), worked out by the
// haversine formula rather than the law of cosines, then truncated.
inline unsigned distance_nm(long lat1, long lon1, long lat2, long lon2) {
    const double k = 0.017453292519943295 / 3600.0;
    const double a = std::pow(std::sin((lat2 - lat1) * k / 2), 2) +
                     std::cos(lat1 * k) * std::cos(lat2 * k) * std::pow(std::sin((lon2 - lon1) * k / 2), 2);
    const double km = 2 * 6378.0 * std::asin(std::min(1.0, std::sqrt(a)));
    return static_cast<unsigned>(km / 1.852);
}

// The initial bearing in whole degrees, 0 for a point and its antipode.
inline int bearing(long lat1, long lon1, long lat2, long lon2) {
    const bool same = lat1 == lat2 && lon1 == lon2;
    const bool antipodal = lat1 == -lat2 && std::labs(lon1 - lon2) == 180 * 3600;
    if (same || antipodal) return 0;
    const double k = M_PI / 180.0 / 3600.0;
    const double y = std::sin((lon2 - lon1) * k) * std::cos(lat2 * k);
    const double x =
        std::cos(lat1 * k) * std::sin(lat2 * k) - std::sin(lat1 * k) * std::cos(lat2 * k) * std::cos((lon2 - lon1) * k);
    const double degrees = std::fmod(std::atan2(y, x) * 180.0 / M_PI + 360.0, 360.0);
    return static_cast<int>(std::lround(degrees)) % 360;
}

inline std::string compass(int degrees) {
    static const char* const points[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                         "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    return points[static_cast<int>(std::lround(degrees / 22.5)) % 16];
}

}  // namespace cli_test
