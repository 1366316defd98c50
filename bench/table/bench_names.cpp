// The name search ("aeroports-cherche nom") against SQLite's LIKE on the
// same names: over the large set, and over a list of a million airports
// made of it (its station lines again and again under new codes), each with
// a details file that gives every airport a full name and a city. Ours is
// the command's whole work in this process (the details file read, the
// airport file scanned, the answer written, text or JSON); SQLite's the
// query over an open database of the same names and the rows formatted.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "cherche/cherche.h"
#include "data/airport_line.h"
#include "data/builders.h"
#include "data/details_line.h"
#include "data/station_line.h"

namespace bench {

namespace {

constexpr const char* QUERY = "lake";         // as typed
constexpr const char* QUERY_LIKE = "%LAKE%";  // SQLite's LIKE ignores ASCII case
constexpr long MILLION = 1000000;

void enter(const std::string& folder) {
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "aeroports_bench: cannot enter %s\n", folder.c_str());
        std::exit(2);
    }
}

// The n-th code of four capitals or digits.
std::string code_of(long n) {
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string code(4, '0');
    for (int i = 3; i >= 0; --i, n /= 36) code[static_cast<size_t>(i)] = DIGITS[n % 36];
    return code;
}

// Writes a station list of at least lines station lines: the source's whole
// list again and again, each station line under a code of its own.
void repeated_list(const std::string& source, const std::string& target, long lines) {
    std::vector<std::string> all;
    {
        std::ifstream in(source);
        for (std::string line; std::getline(in, line);) all.push_back(line);
    }
    std::ofstream out(target);
    long written = 0;
    while (written < lines) {
        for (std::string line : all) {
            if (static_cast<int>(line.size()) == STATION_LINE_LENGTH && line[0] != STATION_COMMENT_MARK &&
                line.compare(0, 2, "CD") != 0)
                line.replace(static_cast<size_t>(STATION_CODE_COLUMN.offset), 4, code_of(written++));
            out << line << '\n';
        }
    }
}

struct Named {
    std::string code, name, full, city, country;
};

// The airports of the airport file with a made-up full name and city each
// (the name's words, then more words), written as the details file.
std::vector<Named> write_details() {
    std::vector<Named> all;
    std::ifstream in(AIRPORT_FILE);
    for (std::string line; std::getline(in, line);) {
        AirportLine a;
        airport_line_parse(line.c_str(), static_cast<int>(line.size()), a);
        std::string name(a.name);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        all.push_back({a.code, name, name + " REGIONAL AIRPORT", "PORT " + name.substr(0, name.find(' ')), a.country});
    }
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return all[x].code < all[y].code; });
    std::string text = DETAILS_HEADER;
    for (size_t i : order) {
        const Named& n = all[i];
        format_details_line({n.code, "", 100, 30, "small_airport", n.name, n.full, n.city, n.full, n.city}, text);
    }
    std::ofstream(DETAILS_FILE) << text;
    return all;
}

sqlite3* sqlite_names(const std::vector<Named>& all) {
    std::filesystem::remove("names.db");
    sqlite3* db = nullptr;
    if (sqlite3_open("names.db", &db) != SQLITE_OK) std::exit(2);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE airports(code TEXT, name TEXT, full TEXT, city TEXT, country TEXT);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO airports VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const Named& n : all) {
        int k = 1;
        for (const std::string* text : {&n.code, &n.name, &n.full, &n.city, &n.country})
            sqlite3_bind_text(insert, k++, text->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    return db;
}

// SQLite's side: the rows whose name, full name or city is LIKE the text,
// formatted one a line as the text answer has them. ms; the rows in found.
double sqlite_like(sqlite3* db, long& found) {
    const auto start = Clock::now();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT code, name, country FROM airports WHERE name LIKE ?1 OR full LIKE ?1 OR city LIKE ?1 "
                       "ORDER BY rowid",
                       -1, &query, nullptr);
    sqlite3_bind_text(query, 1, QUERY_LIKE, -1, SQLITE_STATIC);
    std::string out;
    found = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        char line[160];
        std::snprintf(line, sizeof line, "%-4s  %-16s  %s\n", sqlite3_column_text(query, 0),
                      sqlite3_column_text(query, 1), sqlite3_column_text(query, 2));
        out += line;
        ++found;
    }
    sqlite3_finalize(query);
    const double ms = ms_since(start);
    if (out.empty()) std::exit(2);
    return ms;
}

// The command's whole work, answer written to memory. ms; the answer's lines.
double ours(bool json, long& lines) {
    std::vector<std::string> args = {"nom", QUERY};
    if (json) args.insert(args.begin(), "--json");
    std::ostringstream out, err;
    const auto start = Clock::now();
    const int status = cherche_run(args, out, err);
    const double ms = ms_since(start);
    if (status != CHERCHE_FOUND) {
        std::fprintf(stderr, "aeroports_bench: nom: %s", err.str().c_str());
        std::exit(2);
    }
    const std::string text = out.str();
    lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    return ms;
}

void measure(const Workplace& w, const char* what, const std::string& folder, std::vector<Row>& rows) {
    enter(folder);
    std::ostringstream out, err;
    if (cherche_run({"creer"}, out, err) != CHERCHE_FOUND) {
        std::fprintf(stderr, "aeroports_bench: creer: %s", err.str().c_str());
        std::exit(2);
    }
    const std::vector<Named> all = write_details();
    sqlite3* db = sqlite_names(all);
    const int rounds = w.quick ? 1 : 5;
    double text = 1e18, json = 1e18, theirs = 1e18;
    long text_lines = 0, json_lines = 0, found = 0;
    for (int r = 0; r < rounds; ++r) {
        text = std::min(text, ours(false, text_lines));
        json = std::min(json, ours(true, json_lines));
        theirs = std::min(theirs, sqlite_like(db, found));
    }
    sqlite3_close(db);
    std::filesystem::remove("names.db");
    for (const bool as_json : {false, true}) {
        Row row;
        row.action = format("nom over %s (%zu airports), %s", what, all.size(), as_json ? "JSON" : "text");
        const double ms = as_json ? json : text;
        row.ours = format("%.1f ms", ms);
        row.peer_name = "SQLite LIKE on name, full name, city";
        row.peer = format("%.1f ms", theirs);
        row.ratio = ms / theirs;
        row.target = as_json ? "<= 3 x" : "<= 2 x";
        row.met = row.ratio <= (as_json ? 3.0 : 2.0);
        row.note = format("\"%s\", best of %d: %ld answers (text %ld lines, JSON %ld lines), SQLite %ld rows", QUERY,
                          rounds, text_lines - 1, text_lines, json_lines, found);
        rows.push_back(row);
    }
}

}  // namespace

void name_rows(const Workplace& w, std::vector<Row>& rows) {
    const std::string large = w.scratch + "/names-large";
    fresh_folder(large, w.data);
    measure(w, "the data set", large, rows);
    if (w.quick) return;
    const std::string million = w.scratch + "/names-million";
    fresh_folder(million, w.data);
    repeated_list(w.data + "/aeroports_base.txt", million + "/aeroports_base.txt", MILLION);
    measure(w, "a million-line list", million, rows);
}

}  // namespace bench
