// The rows measured in this process, without the screens: the airport
// creation run against SQLite, lookups by code against SQLite point queries,
// and the nearest-three scan against a plain loop over parsed positions.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_common.h"
#include "data/builders.h"
#include "index/index.h"
#include "queries/nearest.h"

namespace bench {

namespace {

// Changes the directory of the whole process, so relative names used afterwards, such as
// AIRPORT_FILE, resolve in this folder until the next call. A failure ends the program with status
// 2, since the measurements would otherwise use the wrong files.
void enter(const std::string& folder) {
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "aeroports_bench: cannot enter %s\n", folder.c_str());
        std::exit(2);
    }
}

}  // namespace

// A name that is not there is no error, since std::filesystem::remove then just returns false; a
// real failure to delete throws.
void remove_outputs(const std::string& folder) {
    for (const char* name : {AIRPORT_FILE, STATE_FILE, CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE,
                             AIRPORT_COUNTRY_INDEX_FILE, STATE_INDEX_FILE, COUNTRY_INDEX_FILE})
        std::filesystem::remove(folder + "/" + name);
}

namespace {

// What the airport creation run does, without its windows, in a folder that
// holds no output of an earlier run (as SQLite starts from no database).
double our_airport_creation() {
    // Done before the clock starts, so the deletions are not counted.
    remove_outputs(".");
    auto start = Clock::now();
    // The order matters: this writes the airport file from the station list, and the three index
    // builders then take that file as their input.
    int ok = build_airport_file(STATION_LIST_FILE);
    int a = build_code_index(AIRPORT_FILE);
    int b = build_airport_state_index(AIRPORT_FILE);
    int c = build_airport_country_index(AIRPORT_FILE);
    double ms = ms_since(start);
    // Checked after the clock is read. A failed file build, or an index builder returning zero or
    // less, ends the process rather than giving a time for an incomplete run.
    if (!ok || a <= 0 || b <= 0 || c <= 0) std::exit(2);
    return ms;
}

// The OACI codes of the airport file, in file order.
std::vector<std::string> airport_codes() {
    std::vector<std::string> codes;
    std::ifstream in(AIRPORT_FILE);
    // std::getline drops the newline, so a line of 42 characters takes 43 bytes in the file.
    // Shorter lines are skipped, which also keeps substr(20, 4) within the line.
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 42) codes.push_back(line.substr(20, 4));
    return codes;
}

constexpr long LOOKUPS = 100000;

// Times LOOKUPS searches, going round the codes as often as needed; opening and closing the index
// are outside the clock. The codes must not be empty, because the loop takes a remainder by their
// count.
double our_lookups(const std::vector<std::string>& codes, long& found) {
    IndexHandle* h = new IndexHandle;
    index_open(CODE_INDEX_FILE, *h, 0);
    IndexEntry e;
    // The loop overwrites just the start of the key, so the remaining bytes of the entry stay zero
    // for each search.
    std::memset(&e, 0, sizeof e);
    found = 0;
    auto start = Clock::now();
    for (long i = 0; i < LOOKUPS; ++i) {
        const std::string& c = codes[size_t(i) % codes.size()];
        // The extra byte copies the terminating null: a code of 4 characters writes 5 bytes.
        std::memcpy(e.key, c.c_str(), c.size() + 1);
        found += index_find(e, *h);
    }
    double ms = ms_since(start);
    index_close(*h);
    delete h;
    return ms;
}

// The counterpart of our_lookups, with the same codes in the same order. The statement is prepared
// once, outside the clock, while binding, stepping and resetting are timed.
double sqlite_lookups(sqlite3* db, const std::vector<std::string>& codes, long& found) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT offset FROM oaci WHERE code = ?", -1, &select, nullptr);
    found = 0;
    auto start = Clock::now();
    for (long i = 0; i < LOOKUPS; ++i) {
        const std::string& c = codes[size_t(i) % codes.size()];
        // SQLITE_STATIC makes SQLite use the string where it is, without a copy; codes outlives
        // the statement, so the pointer stays valid.
        sqlite3_bind_text(select, 1, c.c_str(), int(c.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) ++found;
        // A statement that has been stepped must be reset before a new value can be bound to it.
        sqlite3_reset(select);
    }
    double ms = ms_since(start);
    sqlite3_finalize(select);
    return ms;
}

// Builds the peer's table in the current folder from an empty database. The caller owns the
// connection, and must close it and delete codes.db.
sqlite3* sqlite_code_table(const std::vector<std::string>& codes) {
    std::filesystem::remove("codes.db");
    sqlite3* db = nullptr;
    if (sqlite3_open("codes.db", &db) != SQLITE_OK) std::exit(2);
    // UNIQUE makes SQLite keep an index on code, which the point queries use. BEGIN puts all the
    // inserts in one transaction, ended by the COMMIT below, instead of one transaction per row.
    sqlite3_exec(db, "CREATE TABLE oaci(code TEXT NOT NULL UNIQUE, offset INTEGER); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // With OR IGNORE a repeated code keeps its first row, and so the offset of its first line.
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO oaci VALUES(?, ?)", -1, &insert, nullptr);
    for (size_t i = 0; i < codes.size(); ++i) {
        sqlite3_bind_text(insert, 1, codes[i].c_str(), int(codes[i].size()), SQLITE_STATIC);
        // Lines of 42 characters and a newline start 43 bytes apart, so the code at index 2 gets
        // offset 86.
        sqlite3_bind_int(insert, 2, int(i * 43));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

// The limit of the scan: positions parsed beforehand, the same distance,
// the nearest three kept as the query keeps them (earlier line first on a tie).
struct Parsed {
    Position position;
    AirportLine airport;
};

std::vector<Parsed> parsed_airports() {
    std::vector<Parsed> all;
    std::ifstream in(AIRPORT_FILE);
    for (std::string line; std::getline(in, line);) {
        // Puts back the newline that std::getline removed, so the parser receives the line as it
        // stands in the file.
        line += '\n';
        Parsed p;
        airport_line_parse(line.data(), int(line.size()), p.airport);
        p.position = parse_position(airport_position_text(p.airport));
        all.push_back(p);
    }
    return all;
}

// The distance of the query, with the trigonometry of the query's own
// position computed once, as the scan does: the same operations in the same
// order, so the same kilometres.
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double EARTH_RADIUS_KM = 6378.0;
double radians(int32_t seconds) { return seconds / 3600.0 * RADIANS_PER_DEGREE; }

// Keeps the three best in d and who, sorted by rising distance, with UINT32_MAX marking a free
// place. The pointers in who refer into all, and the airports are copied out at the end.
void nearest_by_loop(const std::vector<Parsed>& all, Position at, NearAirport best[3]) {
    const double latitude = radians(at.latitude), longitude = radians(at.longitude);
    const double sin_latitude = std::sin(latitude), cos_latitude = std::cos(latitude);
    uint32_t d[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    const Parsed* who[3] = {nullptr, nullptr, nullptr};
    for (const Parsed& p : all) {
        const double latitude2 = radians(p.position.latitude);
        const double longitude2 = radians(p.position.longitude);
        // The spherical law of cosines: x is the cosine of the angle between the two positions
        // seen from the Earth's centre.
        double x = cos_latitude * (std::cos(latitude2) * std::cos(longitude2 - longitude)) +
                   sin_latitude * std::sin(latitude2);
        // Rounding can carry x just past 1 for identical positions; asin would then return NaN,
        // which has no valid conversion to an integer.
        if (x > 1.0) x = 1.0;
        if (x < -1.0) x = -1.0;
        // Half pi minus the arcsine is the arccosine. The cast drops the fraction: one degree
        // apart is 111.3 km and counts as 111, so ties between airports are ordinary.
        const uint32_t km = static_cast<uint32_t>((HALF_PI - std::asin(x)) * EARTH_RADIUS_KM);
        // An airport level with the third is passed over, so the earlier line keeps its place.
        if (km >= d[2]) continue;
        int k = 2;
        // Shifts the farther entries down to make room. With 10, 20, 30 kept, 15 gives 10, 15, 20;
        // a new 20 stops behind the old one, because the comparison is strict.
        while (k > 0 && km < d[k - 1]) {
            d[k] = d[k - 1];
            who[k] = who[k - 1];
            --k;
        }
        d[k] = km;
        who[k] = &p;
    }
    for (int k = 0; k < 3; ++k) {
        best[k].distance = d[k];
        // With fewer than three airports, the places left over report UINT32_MAX and their airport
        // is not written.
        if (who[k]) best[k].airport = who[k]->airport;
    }
}

}  // namespace

// Must run before lookup_rows and scan_rows, which read the files left in creation-ours.
void creation_rows(const Workplace& w, std::vector<Row>& rows) {
    const std::string ours_dir = w.scratch + "/creation-ours", theirs_dir = w.scratch + "/creation-sqlite";
    fresh_folder(ours_dir, w.data);
    fresh_folder(theirs_dir, w.data);
    const int rounds = w.quick ? 1 : 11;
    // Larger than any real time in milliseconds, so the first round replaces it.
    double ours = 1e18, theirs = 1e18;
    long ours_kb = 0, theirs_kb = 0;
    for (int r = 0; r < rounds; ++r) {
        ours = std::min(ours, in_child(
                                  [&] {
                                      enter(ours_dir);
                                      return our_airport_creation();
                                  },
                                  &ours_kb));
        theirs = std::min(theirs, in_child(
                                      [&] {
                                          enter(theirs_dir);
                                          return sqlite_airport_creation("creation.db");
                                      },
                                      &theirs_kb));
    }
    Row row;
    row.action = "airport creation run (file + 3 indexes), durable";
    row.ours = format("%.2f ms", ours);
    row.peer_name = "SQLite import + 3 indexes, 1 transaction";
    row.peer = format("%.2f ms", theirs);
    // Time against time, so smaller is better: 40 ms against 100 ms gives 0.4, which just meets
    // the target.
    row.ratio = ours / theirs;
    row.target = "<= 0.4 x";
    row.met = row.ratio <= 0.4;
    row.note = format("best of %d; peak memory %ld KB, SQLite %ld KB", rounds, ours_kb, theirs_kb);
    rows.push_back(row);
}

void lookup_rows(const Workplace& w, std::vector<Row>& rows) {
    const std::string dir = w.scratch + "/creation-ours";  // built by creation_rows
    enter(dir);
    const std::vector<std::string> codes = airport_codes();
    // Without codes, the remainder in both lookup loops would divide by zero.
    if (codes.empty()) std::exit(2);
    sqlite3* db = sqlite_code_table(codes);
    const int rounds = w.quick ? 1 : 5;
    double ours = 1e18, theirs = 1e18;
    long ours_found = 0, theirs_found = 0;
    for (int r = 0; r < rounds; ++r) {
        // The best time is kept over the rounds, but the found count is that of the last round, as
        // each call starts it again from zero.
        ours = std::min(ours, our_lookups(codes, ours_found));
        theirs = std::min(theirs, sqlite_lookups(db, codes, theirs_found));
    }
    sqlite3_close(db);
    std::filesystem::remove("codes.db");
    Row row;
    // The count is written out here, so it must be changed together with LOOKUPS.
    row.action = "100,000 lookups by code, open index";
    // The times are in milliseconds, hence the factor 1000: 100,000 lookups in 50 ms are 2,000,000
    // a second.
    row.ours = format("%.0f /s", LOOKUPS / ours * 1000);
    row.peer_name = "SQLite point queries, indexed column";
    row.peer = format("%.0f /s", LOOKUPS / theirs * 1000);
    // The lookup count is the same on both sides and cancels out, leaving the times the other way
    // up: 50 ms against 500 ms gives 10.
    row.ratio = theirs / ours;  // rate against rate
    row.target = ">= 5 x";
    row.met = row.ratio >= 5;
    row.note = format("best of %d; found %ld and %ld", rounds, ours_found, theirs_found);
    rows.push_back(row);
}

void scan_rows(const Workplace& w, std::vector<Row>& rows) {
    enter(w.scratch + "/creation-ours");
    const std::vector<Parsed> all = parsed_airports();
    if (all.empty()) std::exit(2);
    // Query positions spread over the file: some airports' own positions.
    std::vector<Position> queries;
    // The step is a twentieth of the file, rounded down: 1010 airports give a step of 50 and 21
    // queries. Below 20 airports the division gives 0, and the minimum of 1 keeps the loop
    // advancing.
    for (size_t i = 0; i < all.size(); i += std::max<size_t>(1, all.size() / 20)) queries.push_back(all[i].position);
    const int rounds = w.quick ? 1 : 5;
    double ours = 1e18, limit = 1e18;
    int same = 0;
    for (int r = 0; r < rounds; ++r) {
        // New result lists each round, made before the clock starts, so no answer is carried over
        // from the round before.
        std::vector<std::vector<NearAirport>> got(queries.size());
        auto start = Clock::now();
        for (size_t q = 0; q < queries.size(); ++q) query_nearest(queries[q], 3, got[q]);
        ours = std::min(ours, ms_since(start));
        std::vector<std::array<NearAirport, 3>> loop(queries.size());
        start = Clock::now();
        for (size_t q = 0; q < queries.size(); ++q) nearest_by_loop(all, queries[q], loop[q].data());
        limit = std::min(limit, ms_since(start));
        // Restarted each round, so the note reports the agreement of the last round and not a sum
        // over all of them.
        same = 0;
        for (size_t q = 0; q < queries.size(); ++q) {
            // An answer counts as the same when it has exactly three airports and each place
            // agrees in both distance and code, so the order of ties is compared too.
            bool all_same = got[q].size() == 3;
            for (size_t k = 0; all_same && k < 3; ++k)
                all_same = got[q][k].distance == loop[q][k].distance &&
                           std::memcmp(got[q][k].airport.code, loop[q][k].airport.code, 4) == 0;
            same += all_same;
        }
    }
    // The measured times cover all the queries together; dividing by their number gives the time
    // for one position.
    const double n = double(queries.size());
    Row row;
    row.action = "nearest-three scan of one position";
    row.ours = format("%.3f ms", ours / n);
    row.peer_name = "loop over parsed positions (the limit)";
    row.peer = format("%.3f ms", limit / n);
    row.ratio = ours / limit;
    row.target = "<= 2 x";
    row.met = row.ratio <= 2;
    row.note = format("%zu positions, best of %d; same answers for %d of them", queries.size(), rounds, same);
    rows.push_back(row);
}

}  // namespace bench
