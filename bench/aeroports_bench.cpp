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
//     aeroports_bench [DATA_FOLDER] [--quick] [--creation-only] [--memory-only]
//
// DATA_FOLDER holds aeroports_base.txt and pays.txt (default: the large set
// in ../shared/data/grand); --quick repeats each measurement a few times
// only, for a smoke run; --creation-only measures the airport creation run
// alone, --memory-only the listings' peak memory alone.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        std::printf("\nQuick run: figures only, no target checked. The targets are for the large data set:\n"
                    "bash scripts/bench measures them there.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (int child = bench::child_main(argc, argv); child >= 0) return child;

    bench::Workplace w;
    bool creation_only = false;  // the airport creation run alone, for a closer look
    bool memory_only = false;    // the listings' peak memory alone
    w.data = AEROPORTS_SHARED_DIR "/data/grand";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            w.quick = true;
        else if (std::strcmp(argv[i], "--creation-only") == 0)
            creation_only = true;
        else if (std::strcmp(argv[i], "--memory-only") == 0)
            memory_only = true;
        else
            w.data = argv[i];
    }
    w.data = std::filesystem::absolute(w.data).lexically_normal().string();
    if (!std::filesystem::exists(w.data + "/aeroports_base.txt") || !std::filesystem::exists(w.data + "/pays.txt")) {
        std::printf("aeroports_bench: %s holds no aeroports_base.txt and pays.txt; nothing measured\n",
                    w.data.c_str());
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
    std::printf("aeroports_bench: %s (%d stations), %s%s\n", w.data.c_str(), count_lines(w.data + "/aeroports_base.txt"),
                w.quick ? "quick run, " : "", "ratios against peers measured in this run");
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
        bench::import_rows(w, rows);
        bench::memory_rows(w, rows);
    }
    print_table(rows, !w.quick);

    if (::chdir("/") != 0) return 2;
    return 0;
}
