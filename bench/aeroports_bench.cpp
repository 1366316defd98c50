// Every user-visible action of the program measured on one data set, each
// beside its peer measured in the same run, printed as one table: the
// creation runs against SQLite, lookups by code against SQLite point
// queries, the nearest-three scan against the plain loop that is its limit,
// and, on the real program in a pseudo-terminal, the searches, the full
// listing (against SQLite producing the same text), its scroll steps and the
// start; the peak memory of the listings against their bound; the open
// data importer against the SQLite shell's CSV import. Timings
// are figures to read, never a pass or a failure: the program exits 0
// whatever the targets say (2 when a measurement itself failed).
//
//     aeroports_bench [DATA_FOLDER] [--quick] [--creation-only] [--memory-only] [--import-only]
//                     [--names-only]
//
// DATA_FOLDER holds aeroports_base.txt and pays.txt (default: the large set
// in ../shared/data/grand); --quick repeats each measurement a few times
// only, for a smoke run; --creation-only measures the airport creation run
// alone, --memory-only the listings' peak memory alone, --import-only the
// importer and the query processes alone, --names-only the name search alone.
#include <fcntl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/folder_lock.h"
#include "data/station_line.h"
#include "table/bench_common.h"

namespace {

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown processor";
}

int count_lines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.size() == size_t{STATION_LINE_LENGTH} && line[0] != STATION_COMMENT_MARK;
    return n;
}

// The table; with verdicts, each row's target and whether it was met. A
// quick run prints the figures alone: its few repetitions on a small set
// say nothing of the targets, which are set for the large set.
void print_table(const std::vector<bench::Row>& rows, bool verdicts) {
    std::printf("%-52s %16s  %-40s %16s %9s", "action", "ours", "peer (same run)", "peer", "ratio");
    if (verdicts) std::printf("  %-9s %s", "target", "met");
    std::printf("\n");
    for (const bench::Row& r : rows) {
        std::printf("%-52s %16s  %-40s %16s %8.3fx", r.action.c_str(), r.ours.c_str(), r.peer_name.c_str(),
                    r.peer.c_str(), r.ratio);
        if (verdicts) std::printf("  %-9s %s", r.target.c_str(), r.met ? "yes" : "NO");
        std::printf("\n");
    }
    std::printf("\n");
    for (const bench::Row& r : rows)
        if (!r.note.empty()) std::printf("  %s: %s\n", r.action.c_str(), r.note.c_str());
    if (!verdicts)
        std::printf(
            "\nQuick run: figures only, no target checked. The targets are for the large data set:\n"
            "bash scripts/bench measures them there.\n");
}

// --- A creation's wait behind search loops -----------------------------------

// aeroports-cherche with args in folder, its output thrown away; its pid.
pid_t start_cherche(const std::string& folder, const std::vector<std::string>& args) {
    const std::string binary = AEROPORTS_BINARY_DIR "/aeroports-cherche";
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
}

int end_of(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a creation holds the folder's lock now: its mark, a read lock on
// the lock file's first byte, seen without taking any lock.
bool creation_holds(const std::string& folder) {
    const int fd = ::open((folder + "/" + FOLDER_LOCK_FILE).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// The time (ms) from the start of creer to the moment it holds the lock;
// -1 when it ended without (refused after its whole wait).
double time_to_lock(const std::string& folder) {
    const bench::Clock::time_point start = bench::Clock::now();
    const pid_t pid = start_cherche(folder, {"creer"});
    double held = -1;
    while (held < 0) {
        if (creation_holds(folder)) held = bench::ms_since(start);
        int status = 0;
        if (held < 0 && ::waitpid(pid, &status, WNOHANG) == pid) return -1;
        if (held < 0) ::usleep(100);
    }
    return end_of(pid) == 0 ? held : -1;
}

// A creation's wait for the folder behind 1 to 8 loops of full listings
// (each loop starts the next listing as the last ends), against one listing
// beside the same loops (on the bench's two cores, 8 loops make each
// listing about four times as long as alone, the creation's wait with
// them): the wait is the time creer takes to hold the lock less the same
// time alone. The row gives the count of loops with the largest ratio.
void writer_wait_rows(const bench::Workplace& w, std::vector<bench::Row>& rows) {
    const std::string folder = w.scratch + "/verrou";
    bench::fresh_folder(folder, w.data);
    if (end_of(start_cherche(folder, {"creer"})) != 0) {
        std::printf("writer wait: creer failed in %s\n", folder.c_str());
        return;
    }
    const int rounds = w.quick ? 2 : 7;
    std::vector<double> listings, alone;
    for (int i = 0; i < rounds; ++i) {
        const bench::Clock::time_point start = bench::Clock::now();
        end_of(start_cherche(folder, {"tous"}));
        listings.push_back(bench::ms_since(start));
        alone.push_back(time_to_lock(folder));
    }
    const double base = bench::quantile(alone, 0.5);
    struct Worst {
        double ratio = -1, wait = 0, listing = 0;
        int loops = 0;
    } worst;
    int starved = 0;
    std::string waits;
    for (int loops : {1, 2, 4, 8}) {
        std::vector<double> got, beside;
        for (int r = 0; r < rounds; ++r) {
            std::atomic<bool> stop{false};
            std::mutex mutex;
            std::vector<double> lengths;  // of the listings of this round
            std::vector<std::thread> searchers;
            for (int i = 0; i < loops; ++i)
                searchers.emplace_back([&] {
                    while (!stop) {
                        const bench::Clock::time_point start = bench::Clock::now();
                        end_of(start_cherche(folder, {"tous"}));
                        const double ms = bench::ms_since(start);
                        std::lock_guard<std::mutex> hold(mutex);
                        lengths.push_back(ms);
                    }
                });
            ::usleep(static_cast<useconds_t>(std::max(50.0, 2 * loops * bench::quantile(listings, 0.5)) * 1000));
            const double held = time_to_lock(folder);
            stop = true;
            for (std::thread& t : searchers) t.join();
            if (held < 0) ++starved;
            got.push_back(held < 0 ? 1e9 : std::max(0.0, held - base));
            beside.push_back(bench::quantile(lengths, 0.5));
        }
        const double wait = bench::quantile(got, 0.5);
        double listing = bench::quantile(beside, 0.5);
        if (listing <= 0) listing = bench::quantile(listings, 0.5);  // none ended in the rounds
        waits += bench::format("%s%d: %.1f ms, a listing %.1f ms", waits.empty() ? "" : "; ", loops, wait, listing);
        if (wait / listing > worst.ratio) worst = {wait / listing, wait, listing, loops};
    }
    bench::Row row;
    row.action = bench::format("creation's wait behind %d search loops", worst.loops);
    row.ours = bench::format("%.1f ms", worst.wait);
    row.peer_name = bench::format("one full listing beside them");
    row.peer = bench::format("%.1f ms", worst.listing);
    row.ratio = worst.ratio;
    row.target = "<= 2 x";
    row.met = row.ratio <= 2 && starved == 0;
    row.note = bench::format(
        "medians of %d runs, loops: wait, listing beside them: %s; a listing alone %.1f ms; "
        "creer to the lock alone %.1f ms; %d runs starved",
        rounds, waits.c_str(), bench::quantile(listings, 0.5), base, starved);
    rows.push_back(row);
}

}  // namespace

int main(int argc, char** argv) {
    if (int child = bench::child_main(argc, argv); child >= 0) return child;

    bench::Workplace w;
    bool creation_only = false;  // the airport creation run alone, for a closer look
    bool memory_only = false;    // the listings' peak memory alone
    bool import_only = false;    // the importer and the query processes alone
    bool names_only = false;     // the name search alone
    w.data = AEROPORTS_SHARED_DIR "/data/grand";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            w.quick = true;
        else if (std::strcmp(argv[i], "--creation-only") == 0)
            creation_only = true;
        else if (std::strcmp(argv[i], "--memory-only") == 0)
            memory_only = true;
        else if (std::strcmp(argv[i], "--import-only") == 0)
            import_only = true;
        else if (std::strcmp(argv[i], "--names-only") == 0)
            names_only = true;
        else
            w.data = argv[i];
    }
    w.data = std::filesystem::absolute(w.data).lexically_normal().string();
    if (!std::filesystem::exists(w.data + "/aeroports_base.txt") || !std::filesystem::exists(w.data + "/pays.txt")) {
        std::printf("aeroports_bench: %s holds no aeroports_base.txt and pays.txt; nothing measured\n", w.data.c_str());
        return 0;
    }
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = '\0';
    w.self = self;
    char scratch[] = "/tmp/aeroports-bench-XXXXXX";
    if (!::mkdtemp(scratch)) return 2;
    w.scratch = scratch;
    // The scratch folder goes at any exit, a failed measurement's included
    // (the measuring children leave through _exit and keep it).
    static std::string scratch_folder;
    scratch_folder = w.scratch;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_folder, ignored);
    });

    utsname system{};
    ::uname(&system);
    std::printf("aeroports_bench: %s (%d stations), %s%s\n", w.data.c_str(),
                count_lines(w.data + "/aeroports_base.txt"), w.quick ? "quick run, " : "",
                "ratios against peers measured in this run");
    std::printf("machine: %s, %ld cores online, %s %s; this process on cores ", cpu_model().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const char* sep = "";
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) {
                std::printf("%s%d", sep, c);
                sep = ",";
            }
    }
    std::printf("\n\n");
    std::fflush(stdout);

    std::vector<bench::Row> rows;
    if (import_only || names_only) {
        if (import_only) {
            bench::import_rows(w, rows);
            bench::process_rows(w, rows);
        }
        if (names_only) bench::name_rows(w, rows);
        print_table(rows, !w.quick);
        return ::chdir("/") == 0 ? 0 : 2;
    }
    if (memory_only) {
        bench::memory_rows(w, rows);
        print_table(rows, !w.quick);
        return ::chdir("/") == 0 ? 0 : 2;
    }
    bench::creation_rows(w, rows);
    bench::creation_floor_rows(w, rows);
    bench::creation_growth_rows(w, rows);
    if (!creation_only) {
        bench::lookup_rows(w, rows);
        bench::scan_rows(w, rows);
        bench::screen_rows(w, rows);
        bench::frame_write_rows(w, rows);
        bench::import_rows(w, rows);
        bench::process_rows(w, rows);
        bench::name_rows(w, rows);
        bench::memory_rows(w, rows);
        writer_wait_rows(w, rows);
    }
    print_table(rows, !w.quick);

    if (::chdir("/") != 0) return 2;
    return 0;
}
