// Builds the OACI index from the codes of the large station list, in file
// order, and looks every code up on an open handle; the same work is done in
// the same run by SQLite (a table with a UNIQUE index, on disk, one
// transaction) and by std::map. Prints the ratios, and the heap that the
// index module holds at several key counts. The build is also timed with the
// file under construction written by pwrite instead of through its mapping.
#include "files/file_io.h"
#include "index/index.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/station_line.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Returns the codes in file order and keeps repeats, so the list can be longer than the number of
// distinct keys that the three containers end up with.
std::vector<std::string> station_codes(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> codes;
    std::string line;
    while (std::getline(in, line)) {
        // The length test comes first, so the first character and the fixed columns are read only
        // from a line at least STATION_LINE_LENGTH long; a longer line passes.
        if (line.size() < size_t{STATION_LINE_LENGTH} || line[0] == STATION_COMMENT_MARK ||
            line.compare(0, 2, "CD") == 0)
            continue;
        // The blanks after the state, the name and the code.
        if (line[STATION_NAME_COLUMN.offset - 1] != ' ' || line[STATION_CODE_COLUMN.offset - 1] != ' ' ||
            line[STATION_CODE_COLUMN.offset + STATION_CODE_COLUMN.width] != ' ')
            continue;
        codes.push_back(line.substr(STATION_CODE_COLUMN.offset, STATION_CODE_COLUMN.width));
    }
    return codes;
}

IndexEntry entry_of(const std::string& key, int32_t value) {
    IndexEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.key, key.c_str(), key.size() + 1);
    e.value = value;
    return e;
}

// The bytes glibc's malloc has handed out from its arenas. Static storage is not in this figure,
// nor are large blocks that malloc maps separately, so it is useful only as a difference between
// two calls.
size_t heap_in_use() { return mallinfo2().uordblks; }

// build and lookup are in seconds; found adds up the hits of the lookup pass, which also gives
// that loop a result that is used.
struct Timing {
    double build = 0;
    double lookup = 0;
    long found = 0;
};

// The build time runs from index_create through index_close, so the work done at closing is
// counted. The lookups then use a handle opened afresh, with the opening itself left out of their
// time.
Timing run_index(const std::vector<std::string>& codes, const std::string& path, size_t* heap_growth) {
    Timing t;
    size_t heap_before = heap_in_use();
    auto start = Clock::now();
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        // The value grows by 44 with the position in the list: the first code gets 0, the third
        // 88.
        IndexEntry e = entry_of(codes[i], int32_t(i * 44));
        index_add(e, h);
    }
    // Read before index_close, while the handle is still open, so that the memory held during a
    // build is what gets measured.
    if (heap_growth) *heap_growth = heap_in_use() - heap_before;
    index_close(h);
    t.build = seconds_since(start);

    index_open(path.c_str(), h, 0);
    start = Clock::now();
    for (const std::string& c : codes) {
        IndexEntry e = entry_of(c, 0);
        t.found += index_find(e, h);
    }
    t.lookup = seconds_since(start);
    index_close(h);
    return t;
}

// Takes the results of both exec and step: a successful step answers SQLITE_DONE or SQLITE_ROW,
// not SQLITE_OK.
bool sql_ok(int rc, sqlite3* db) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    return false;
}

Timing run_sqlite(const std::vector<std::string>& codes, const std::string& path) {
    Timing t;
    // The previous round's database goes first; otherwise CREATE TABLE would fail on the existing
    // table.
    unlink(path.c_str());
    auto start = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return t;
    sql_ok(sqlite3_exec(db, "CREATE TABLE oaci (code TEXT NOT NULL UNIQUE, offset INTEGER)", nullptr, nullptr, nullptr),
           db);
    // Without an explicit transaction each INSERT would commit by itself and pay for its own disk
    // synchronisation.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // OR IGNORE makes a repeated code a silent success: the first offset stays and the step still
    // ends in SQLITE_DONE.
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO oaci VALUES (?, ?)", -1, &insert, nullptr);
    for (size_t i = 0; i < codes.size(); ++i) {
        // SQLITE_STATIC lets SQLite read the string in place, without a copy; codes outlives every
        // step that uses it.
        sqlite3_bind_text(insert, 1, codes[i].c_str(), int(codes[i].size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, int(i * 44));
        sql_ok(sqlite3_step(insert), db);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sql_ok(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    t.build = seconds_since(start);

    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT offset FROM oaci WHERE code = ?", -1, &select, nullptr);
    start = Clock::now();
    for (const std::string& c : codes) {
        sqlite3_bind_text(select, 1, c.c_str(), int(c.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) ++t.found;
        sqlite3_reset(select);
    }
    t.lookup = seconds_since(start);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return t;
}

// As with OR IGNORE, emplace leaves the first value in place for a repeated code. The map is
// destroyed on return, outside both timings.
Timing run_map(const std::vector<std::string>& codes, size_t* heap_growth) {
    Timing t;
    size_t heap_before = heap_in_use();
    auto start = Clock::now();
    std::map<std::string, int32_t> m;
    for (size_t i = 0; i < codes.size(); ++i) m.emplace(codes[i], int32_t(i * 44));
    t.build = seconds_since(start);
    if (heap_growth) *heap_growth = heap_in_use() - heap_before;
    start = Clock::now();
    for (const std::string& c : codes) t.found += long(m.count(c));
    t.lookup = seconds_since(start);
    return t;
}

}  // namespace

int main() {
    const std::string source = AEROPORTS_SHARED_DIR "/data/grand/aeroports_base.txt";
    struct stat st;
    if (stat(source.c_str(), &st) != 0) {
        std::printf("index_bench: %s is absent; nothing measured\n", source.c_str());
        return 0;
    }
    std::vector<std::string> codes = station_codes(source);
    if (codes.empty()) {
        std::printf("index_bench: no station codes in %s; nothing measured\n", source.c_str());
        return 0;
    }
    char dir_template[] = "/tmp/index_bench_XXXXXX";
    // mkdtemp fills in the template in place and returns a pointer to it, so dir stays valid only
    // as long as dir_template.
    const char* dir = mkdtemp(dir_template);
    if (!dir) return 1;
    const std::string idx_path = std::string(dir) + "/aeroportsOACI.idx";
    const std::string db_path = std::string(dir) + "/oaci.sqlite";

    // Best of five rounds for each, interleaved so that all see the same machine.
    const int rounds = 5;
    // The times start at 1e9 seconds so that the first round replaces them. Build and lookup keep
    // their minimum separately and may come from different rounds; found is the last round's.
    Timing ours{1e9, 1e9, 0}, lite{1e9, 1e9, 0}, map{1e9, 1e9, 0}, written{1e9, 1e9, 0};
    for (int r = 0; r < rounds; ++r) {
        // The switch outlasts the call, so it is turned back on right after this run; the mapped
        // run below and the heap runs at the end depend on that.
        file_io_use_mapping(false);
        Timing w = run_index(codes, idx_path, nullptr);
        file_io_use_mapping(true);
        written = {std::min(written.build, w.build), std::min(written.lookup, w.lookup), w.found};
        Timing a = run_index(codes, idx_path, nullptr);
        Timing b = run_sqlite(codes, db_path);
        Timing c = run_map(codes, nullptr);
        ours = {std::min(ours.build, a.build), std::min(ours.lookup, a.lookup), a.found};
        lite = {std::min(lite.build, b.build), std::min(lite.lookup, b.lookup), b.found};
        map = {std::min(map.build, c.build), std::min(map.lookup, c.lookup), c.found};
    }
    struct stat idx_stat, db_stat;
    stat(idx_path.c_str(), &idx_stat);
    stat(db_path.c_str(), &db_stat);

    double n = double(codes.size());
    std::printf("codes: %zu (found: index %ld, sqlite %ld, map %ld)\n", codes.size(), ours.found, lite.found,
                map.found);
    std::printf("%-10s %12s %16s %12s\n", "", "build (ms)", "lookups (/s)", "file (KiB)");
    std::printf("%-10s %12.2f %16.0f %12lld\n", "index", ours.build * 1e3, n / ours.lookup,
                (long long)idx_stat.st_size / 1024);
    std::printf("%-10s %12.2f %16.0f %12lld\n", "sqlite", lite.build * 1e3, n / lite.lookup,
                (long long)db_stat.st_size / 1024);
    std::printf("%-10s %12.2f %16.0f %12s\n", "index pw", written.build * 1e3, n / written.lookup, "-");
    std::printf("%-10s %12.2f %16.0f %12s\n", "std::map", map.build * 1e3, n / map.lookup, "-");
    std::printf("build time   index/sqlite: %.3f  (target <= 1)\n", ours.build / lite.build);
    // A rate is n divided by time, so the ratio of rates is the inverse ratio of times: 0.1 s
    // against SQLite's 0.2 s gives 2.
    std::printf("lookup rate  index/sqlite: %.3f  (target >= 1)\n", lite.lookup / ours.lookup);
    std::printf("build time   index/map:    %.3f\n", ours.build / map.build);
    std::printf("build time   mapped/pwrite: %.3f\n", ours.build / written.build);
    std::printf("lookup rate  index/map:    %.3f\n", map.lookup / ours.lookup);

    // Heap held while a build is under way, at growing key counts.
    std::printf("%-10s %14s %14s\n", "keys", "index heap (B)", "map heap (B)");
    size_t first_index = 0, first_map = 0, last_index = 0, last_map = 0;
    // Each count takes a prefix of the list, with integer division: 80000 codes give 10000, 20000,
    // 40000 and 80000.
    for (size_t count : {codes.size() / 8, codes.size() / 4, codes.size() / 2, codes.size()}) {
        std::vector<std::string> part(codes.begin(), codes.begin() + long(count));
        size_t index_heap = 0, map_heap = 0;
        run_index(part, idx_path, &index_heap);
        run_map(part, &map_heap);
        // The first pair that is not zero on both sides becomes the base of the growth printed
        // below.
        if (!first_index && !first_map) {
            first_index = index_heap;
            first_map = map_heap;
        }
        last_index = index_heap;
        last_map = map_heap;
        std::printf("%-10zu %14zu %14zu\n", count, index_heap, map_heap);
    }
    std::printf(
        "memory growth 8x keys: index %+zd B, map %+zd B; index module static state fixed: "
        "cache %zu blocks of %d bytes\n",
        ssize_t(last_index) - ssize_t(first_index), ssize_t(last_map) - ssize_t(first_map), size_t(INDEX_CACHE_SLOTS),
        INDEX_BLOCK_SIZE);

    // rmdir removes only an empty folder, so the index, the database and any journal left beside
    // it go first.
    unlink(idx_path.c_str());
    unlink(db_path.c_str());
    unlink((db_path + "-journal").c_str());
    rmdir(dir);
    return 0;
}
