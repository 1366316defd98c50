// The three creation runs' work on the large station list, side by side with
// SQLite importing the same rows and building the equivalent indexes in one
// transaction. Prints the time ratios (ours / SQLite; the airport creation
// aims at 0.4 or less) and the peak memory of each side.
//
// Each side runs in a child process of its own, so that ru_maxrss is its own
// peak; the runs alternate and the best of several rounds is kept.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/builders.h"
#include "table/bench_common.h"

namespace {

constexpr int ROUNDS = 5;
int verbose = 0;  // 1 in the first round: the children print what they built

struct Timings {
    double airports = 0;   // seconds: airport file and its three indexes
    double states = 0;     // state file and its index
    double countries = 0;  // country index
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// Our side: exactly what the creation runs do, without the windows.

Timings run_ours() {
    Timings t;
    auto start = std::chrono::steady_clock::now();
    int ok = build_airport_file(STATION_LIST_FILE);
    int codes = build_code_index(AIRPORT_FILE);
    int states = build_airport_state_index(AIRPORT_FILE);
    int countries = build_airport_country_index(AIRPORT_FILE);
    t.airports = seconds_since(start);
    start = std::chrono::steady_clock::now();
    int ok2 = build_state_file(STATION_LIST_FILE);
    int state_lines = build_state_index(STATE_FILE);
    t.states = seconds_since(start);
    start = std::chrono::steady_clock::now();
    int pays = build_country_index(COUNTRY_FILE);
    t.countries = seconds_since(start);
    if (!ok || !ok2 || codes <= 0 || pays <= 0) std::fprintf(stderr, "our creation failed\n");
    if (verbose)
        std::printf(
            "  ours: %d OACI keys, %d airport state keys, %d airport country keys, %d state keys, %d country keys\n",
            codes, states, countries, state_lines, pays);
    return t;
}

// ---------------------------------------------------------------------------
// SQLite's side: the same rows from the same files, one transaction a run,
// with an index for each of ours (unique where ours refuses duplicates).

Timings run_sqlite() {
    std::filesystem::remove("bench.db");
    std::filesystem::remove("bench.db-journal");
    sqlite3* db = nullptr;
    if (sqlite3_open("bench.db", &db) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open bench.db\n");
        std::exit(2);
    }
    Timings t;
    // The importers of the one-table benchmark, in milliseconds.
    t.airports = bench::sqlite_airports(db) / 1000.0;
    t.states = bench::sqlite_states(db) / 1000.0;
    t.countries = bench::sqlite_countries(db) / 1000.0;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT code) FROM airport", -1, &count, nullptr);
    if (verbose && sqlite3_step(count) == SQLITE_ROW)
        std::printf("  sqlite: %d rows, %d distinct codes\n", sqlite3_column_int(count, 0),
                    sqlite3_column_int(count, 1));
    sqlite3_finalize(count);
    sqlite3_close(db);
    return t;
}

// Runs one side in a child process: its timings through a pipe, its peak
// resident memory (KB) from the child's resource usage.
Timings in_child(Timings (*side)(), long& peak_kb) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(2);
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Timings t = side();
        std::fflush(stdout);
        if (::write(fds[1], &t, sizeof t) != static_cast<ssize_t>(sizeof t)) ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    Timings t;
    ssize_t got = ::read(fds[0], &t, sizeof t);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof t) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a benchmark child failed\n");
        std::exit(2);
    }
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
    return t;
}

void keep_best(Timings& best, const Timings& t, bool first) {
    if (first) {
        best = t;
        return;
    }
    best.airports = std::min(best.airports, t.airports);
    best.states = std::min(best.states, t.states);
    best.countries = std::min(best.countries, t.countries);
}

}  // namespace

int main() {
    const std::filesystem::path grand = std::filesystem::path(AEROPORTS_SHARED_DIR) / "data" / "grand";
    if (!std::filesystem::exists(grand / "aeroports_base.txt") || !std::filesystem::exists(grand / "pays.txt")) {
        std::printf("creation_bench: %s is absent, nothing measured\n", grand.c_str());
        return 0;
    }
    char scratch[] = "/tmp/aeroports-bench-XXXXXX";
    if (!::mkdtemp(scratch)) return 2;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    std::filesystem::copy_file(grand / "aeroports_base.txt", STATION_LIST_FILE);
    std::filesystem::copy_file(grand / "pays.txt", COUNTRY_FILE);

    Timings ours, theirs;
    long ours_kb = 0, theirs_kb = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        verbose = round == 0;
        keep_best(ours, in_child(run_ours, ours_kb), round == 0);
        keep_best(theirs, in_child(run_sqlite, theirs_kb), round == 0);
    }

    std::printf("creation_bench: %s, best of %d rounds, each side durable (fsync)\n", grand.c_str(), ROUNDS);
    std::printf("  %-40s %10s %10s %8s\n", "work", "ours ms", "sqlite ms", "ratio");
    auto row = [](const char* what, double a, double b) {
        std::printf("  %-40s %10.2f %10.2f %8.3f\n", what, a * 1000, b * 1000, a / b);
    };
    row("airport file + 3 indexes (target <= 0.4)", ours.airports, theirs.airports);
    row("state file + index", ours.states, theirs.states);
    row("country index", ours.countries, theirs.countries);
    row("all three runs", ours.airports + ours.states + ours.countries,
        theirs.airports + theirs.states + theirs.countries);
    std::printf("  peak memory (ru_maxrss): ours %ld KB, sqlite %ld KB\n", ours_kb, theirs_kb);
    std::printf("  airport creation target %s\n", ours.airports <= 0.4 * theirs.airports ? "met" : "NOT met");

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    return 0;
}
