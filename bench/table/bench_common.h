// Shared pieces of the one-table benchmark (bench/aeroports_bench.cpp): the
// rows it prints, clocks, statistics, child processes and the data folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace bench {

// One row of the table: our figure beside its peer's, measured in the same run.
struct Row {
    std::string action;     // what was measured
    std::string ours;       // our figure, with its unit
    std::string peer_name;  // what it is compared with
    std::string peer;       // the peer's figure, with its unit
    double ratio = 0;       // ours against the peer, as the target reads it
    std::string target;     // such as "<= 0.4 x"
    bool met = false;
    std::string note;  // printed under the table when not empty
};

// Where a run works: a scratch folder holding copies of the data files.
struct Workplace {
    std::string data;     // the folder of aeroports_base.txt and pays.txt
    std::string scratch;  // the scratch folder
    std::string self;     // this program, for the SQLite child processes
    bool quick = false;   // a smoke run: fewer repetitions
};

using Clock = std::chrono::steady_clock;
inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The q-quantile (0..1) of values, by the nearest rank.
double quantile(std::vector<double> values, double q);
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Makes folder hold fresh copies of the station and country lists (nothing else).
void fresh_folder(const std::string& folder, const std::string& data);
void copy_file(const std::string& from, const std::string& to);
// Removes the files that the creation runs write (text files and indexes).
void remove_outputs(const std::string& folder);

// Runs work in a child process; its result through a pipe, its peak
// resident memory (KB) from its resource usage. Exits on a failed child.
double in_child(const std::function<double()>& work, long* peak_kb = nullptr);
// Runs this program again with args, the whole process timed from spawn to
// exit (ms); its peak memory (KB) in peak_kb.
double whole_process(const Workplace& w, const std::vector<std::string>& args, long* peak_kb = nullptr);

// The sections of the table.
void creation_rows(const Workplace& w, std::vector<Row>& rows);         // creation run against SQLite
void creation_floor_rows(const Workplace& w, std::vector<Row>& rows);   // the whole creation run against its disk floor
void creation_growth_rows(const Workplace& w, std::vector<Row>& rows);  // per station at 30 x against 1 x
void lookup_rows(const Workplace& w, std::vector<Row>& rows);           // lookups by code against SQLite
void scan_rows(const Workplace& w, std::vector<Row>& rows);             // nearest three against the limit
void screen_rows(const Workplace& w, std::vector<Row>& rows);           // the program in a pseudo-terminal
void frame_write_rows(const Workplace& w, std::vector<Row>& rows);      // writes to the terminal per settled frame
void import_rows(const Workplace& w, std::vector<Row>& rows);   // the open data importer against sqlite3 .import
void process_rows(const Workplace& w, std::vector<Row>& rows);  // point queries as whole processes
void memory_rows(const Workplace& w, std::vector<Row>& rows);   // the listings' peak memory
void name_rows(const Workplace& w, std::vector<Row>& rows);     // the name search against SQLite's LIKE

// The peak resident memory (KB, VmHWM) of the program in a pseudo-terminal
// over its full listing, on a copy of folder's built files.
long screens_listing_peak_kb(const std::string& folder);

// The SQLite side of each creation run on an open database, each in one
// durable transaction (the current folder holds the data), ms.
double sqlite_airports(sqlite3* db);
double sqlite_states(sqlite3* db);
double sqlite_countries(sqlite3* db);

// The SQLite sides, in this process (the current folder holds the data).
double sqlite_airport_creation(const char* db_name);  // one durable transaction, ms
double sqlite_all_creations(const char* db_name);     // the three runs' work, ms
// Fills db_name with the airports, states and countries for the listing.
void sqlite_listing_setup(const char* db_name);
// Produces the full listing's text from db_name; its line count in lines. ms.
double sqlite_listing(const char* db_name, long* lines, std::string* text = nullptr);

// Entry points of the child modes ("--sqlite-..." and "--peak-of"
// arguments); -1 when args name none.
int child_main(int argc, char** argv);
// "--peak-of FOLDER PROGRAM ARGS...": runs PROGRAM in FOLDER, its output
// thrown away, and prints its peak resident memory in KB; the status is
// the program's.
int peak_of_main(int argc, char** argv);

}  // namespace bench
