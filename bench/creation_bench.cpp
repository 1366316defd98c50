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
    if (!ok || !ok2 || codes <= 0 || pays <= 0)
        std::fprintf(stderr, "our creation failed\n");
    if (verbose)
        std::printf("  ours: %d OACI keys, %d airport state keys, %d airport country keys, %d state keys, %d country keys\n",
                    codes, states, countries, state_lines, pays);
    return t;
}

// ---------------------------------------------------------------------------
// SQLite's side: the same rows from the same files, one transaction a run,
// with an index for each of ours (unique where ours refuses duplicates).

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// Text of a line without its newline (and CR).
size_t content_length(const char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
    return n;
}

void bind(sqlite3_stmt* s, int i, const char* text, int n) { sqlite3_bind_text(s, i, text, n, SQLITE_STATIC); }

double sqlite_airports(sqlite3* db) {
    auto start = std::chrono::steady_clock::now();
    exec(db, "BEGIN");
    exec(db, "DROP TABLE IF EXISTS airport");
    exec(db, "CREATE TABLE airport(state TEXT, name TEXT, code TEXT, lat TEXT, lon TEXT, country TEXT)");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO airport VALUES(?,?,?,?,?,?)", -1, &insert, nullptr), db, "prepare");
    FILE* f = std::fopen(STATION_LIST_FILE, "r");
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        // Station lines: the full-width lines other than comments and
        // column headings.
        size_t n = content_length(line);
        if (n < 83 || line[0] == '!' || (line[0] == 'C' && line[1] == 'D'))
            continue;
        char state[2] = {line[0], line[1]};
        if (state[0] < 'A' || state[0] > 'Z') {
            state[0] = line[81];
            state[1] = line[82];
        }
        bind(insert, 1, state, 2);
        bind(insert, 2, line + 3, 16);
        bind(insert, 3, line + 20, 4);
        bind(insert, 4, line + 39, 6);
        bind(insert, 5, line + 47, 7);
        bind(insert, 6, line + 81, 2);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    std::fclose(f);
    sqlite3_finalize(insert);
    // Ours refuses duplicate codes (the first keeps it): the nearest SQLite
    // equivalent is a plain index on each key, since a unique one would
    // reject the list.
    exec(db, "CREATE INDEX airport_code ON airport(code)");
    exec(db, "CREATE INDEX airport_state ON airport(country, state)");
    exec(db, "CREATE INDEX airport_country ON airport(country)");
    exec(db, "COMMIT");
    return seconds_since(start);
}

double sqlite_states(sqlite3* db) {
    auto start = std::chrono::steady_clock::now();
    exec(db, "BEGIN");
    exec(db, "DROP TABLE IF EXISTS state");
    exec(db, "CREATE TABLE state(state TEXT, name TEXT, country TEXT)");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO state VALUES(?,?,?)", -1, &insert, nullptr), db, "prepare");
    FILE* f = std::fopen(STATION_LIST_FILE, "r");
    char line[128], heading[128] = "", previous[128] = "";
    bool want_first = false;
    while (std::fgets(line, sizeof line, f)) {
        if (want_first) {
            bind(insert, 1, line, 2);
            bind(insert, 2, heading, 18);
            size_t n = content_length(line);
            bind(insert, 3, line + (n >= 2 ? n - 2 : 0), 2);
            check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
            want_first = false;
        }
        if (line[0] == 'C' && line[1] == 'D') {
            std::snprintf(heading, sizeof heading, "%-18.18s", previous);
            want_first = true;
        }
        std::memcpy(previous, line, sizeof previous);
    }
    std::fclose(f);
    sqlite3_finalize(insert);
    exec(db, "CREATE INDEX state_key ON state(country, state)");
    exec(db, "COMMIT");
    return seconds_since(start);
}

double sqlite_countries(sqlite3* db) {
    auto start = std::chrono::steady_clock::now();
    exec(db, "BEGIN");
    exec(db, "DROP TABLE IF EXISTS country");
    exec(db, "CREATE TABLE country(name TEXT, code TEXT)");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO country VALUES(?,?)", -1, &insert, nullptr), db, "prepare");
    FILE* f = std::fopen(COUNTRY_FILE, "r");
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        int n = static_cast<int>(content_length(line));
        if (n < 3)
            continue;
        bind(insert, 1, line, n - 3);
        bind(insert, 2, line + n - 2, 2);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    std::fclose(f);
    sqlite3_finalize(insert);
    exec(db, "CREATE INDEX country_code ON country(code)");
    exec(db, "COMMIT");
    return seconds_since(start);
}

Timings run_sqlite() {
    std::filesystem::remove("bench.db");
    std::filesystem::remove("bench.db-journal");
    sqlite3* db = nullptr;
    if (sqlite3_open("bench.db", &db) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open bench.db\n");
        std::exit(2);
    }
    Timings t;
    t.airports = sqlite_airports(db);
    t.states = sqlite_states(db);
    t.countries = sqlite_countries(db);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT code) FROM airport", -1, &count, nullptr);
    if (verbose && sqlite3_step(count) == SQLITE_ROW)
        std::printf( "  sqlite: %d rows, %d distinct codes\n", sqlite3_column_int(count, 0),
                     sqlite3_column_int(count, 1));
    sqlite3_finalize(count);
    sqlite3_close(db);
    return t;
}

// Runs one side in a child process: its timings through a pipe, its peak
// resident memory (KB) from the child's resource usage.
Timings in_child(Timings (*side)(), long& peak_kb) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(2);
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Timings t = side();
        std::fflush(stdout);
        if (::write(fds[1], &t, sizeof t) != static_cast<ssize_t>(sizeof t))
            ::_exit(3);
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
    if (!::mkdtemp(scratch))
        return 2;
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
