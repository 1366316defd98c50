// Statistics, child processes and the data folder of the one-table benchmark.
#include "bench_common.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace bench {

// Takes a copy, so sorting leaves the caller's list alone. With 5 values and q = 0.9, ceil(4.5) =
// 5 picks the largest; with 4 values and q = 0.5 the second smallest is returned. An empty list
// gives 0.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(q * double(values.size())));
    // q = 0 gives rank 0, which would index before the first value.
    if (rank < 1) rank = 1;
    if (rank > values.size()) rank = values.size();
    return values[rank - 1];
}

std::string format(const char* fmt, ...) {
    char small[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0) return std::string();
    // n leaves out the terminator: 255 characters still fit in small, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up args, so the list must be started again.
    va_start(args, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    va_end(args);
    big.resize(static_cast<size_t>(n));
    return big;
}

void copy_file(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    // The copy takes over the mode of its source; the owner's rights are added so that a read-only
    // data set still gives files that can be rewritten.
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

void fresh_folder(const std::string& folder, const std::string& data) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    copy_file(data + "/aeroports_base.txt", folder + "/aeroports_base.txt");
    copy_file(data + "/pays.txt", folder + "/pays.txt");
}

// The child has its own copy of memory, so what work changes in captured variables is lost to the
// parent; the returned number is all that comes back.
double in_child(const std::function<double()>& work, long* peak_kb) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(2);
    // Text still buffered at the fork would be printed by both processes.
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) std::exit(2);
    if (pid == 0) {
        ::close(fds[0]);
        double result = work();
        std::fflush(stdout);
        if (::write(fds[1], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    double result = 0;
    // Blocks until the result arrives or the child ends. The parent has closed its own write end,
    // so a child that dies early gives an end of file here instead of a wait without end.
    ssize_t got = ::read(fds[0], &result, sizeof result);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof result) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "aeroports_bench: a measuring child failed\n");
        std::exit(2);
    }
    if (peak_kb) *peak_kb = usage.ru_maxrss;
    return result;
}

double whole_process(const Workplace& w, const std::vector<std::string>& args, long* peak_kb) {
    std::vector<std::string> all = {w.self};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must therefore stay unchanged until the
    // spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, w.self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) std::exit(2);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    double ms = ms_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "aeroports_bench: %s failed\n", args.empty() ? "child" : args[0].c_str());
        std::exit(2);
    }
    if (peak_kb) *peak_kb = usage.ru_maxrss;
    return ms;
}

int peak_of_main(int argc, char** argv) {
    if (argc < 4) return 2;
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        // Only standard output is redirected, and in the child, so the figure printed by the
        // parent still reaches the caller. As the folder changes before execv, a relative program
        // path is resolved from the new folder.
        if (null < 0 || ::dup2(null, 1) < 0 || ::chdir(argv[2]) != 0) ::_exit(127);
        ::execv(argv[3], argv + 3);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return 2;
    std::printf("%ld\n", usage.ru_maxrss);
    // A program ended by a signal has no exit status and is reported as 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// Called before main reads its options: -1 lets an ordinary run go on, while 0 or more is the exit
// status of a child mode. The mode has to be the first argument, with its folder second.
int child_main(int argc, char** argv) {
    if (argc < 3) return -1;
    const std::string mode = argv[1];
    if (mode == "--peak-of") return peak_of_main(argc, argv);
    if (mode != "--sqlite-creations" && mode != "--sqlite-listing") return -1;
    if (::chdir(argv[2]) != 0) return 2;
    if (mode == "--sqlite-creations") {
        sqlite_all_creations("creation.db");
        return 0;
    }
    if (mode == "--sqlite-listing") {
        long lines = 0;
        sqlite_listing("listing.db", &lines);
        return lines > 0 ? 0 : 2;
    }
    return -1;
}

}  // namespace bench
