// The SQLite sides of the table: the creation runs' work imported into a
// database on disk in durable transactions, and the full listing's text
// produced from airports joined with their country and state names.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_common.h"
#include "data/builders.h"
#include "data/name_lines.h"
#include "data/station_line.h"

namespace bench {

namespace {

// One helper serves prepare, exec and step, so the two codes a good step returns, SQLITE_DONE and
// SQLITE_ROW, pass as well as SQLITE_OK. Anything else ends the process with status 2, so no
// timing comes from a half-done run.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// The statement itself is the label, so a failure prints the SQL that caused it.
void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// Text of a line without its newline (and CR).
size_t content_length(const char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
    return n;
}

// SQLITE_STATIC makes SQLite keep the pointer without copying the text. The buffer must stay
// unchanged until the row has been stepped, which is why the loops below step before they read the
// next line.
void bind(sqlite3_stmt* s, int i, const char* text, int n) { sqlite3_bind_text(s, i, text, n, SQLITE_STATIC); }
void bind_column(sqlite3_stmt* s, int i, const char* line, LineColumn column) {
    bind(s, i, line + column.offset, column.width);
}



// The old rollback journal goes with the old database, since SQLite could take a leftover one for
// the new file's own. The caller closes the connection.
sqlite3* open_fresh(const char* db_name) {
    std::filesystem::remove(db_name);
    std::filesystem::remove(std::string(db_name) + "-journal");
    sqlite3* db = nullptr;
    if (sqlite3_open(db_name, &db) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open %s\n", db_name);
        std::exit(2);
    }
    return db;
}

// A name field up to its first blank followed by another blank.
std::string trimmed(const char* text, size_t width) {
    // Single blanks inside a name stay: "NEW YORK" padded to 18 gives the 8 characters "NEW YORK".
    // A blank in the last column has none after it within the width and is kept.
    size_t n = 0;
    while (n < width && text[n] != '\0' && !(text[n] == ' ' && n + 1 < width && text[n + 1] == ' ')) ++n;
    return std::string(text, n);
}

}  // namespace

// The time covers the table, the rows, the indexes and the commit, but not opening or closing the
// database.
double sqlite_airports(sqlite3* db) {
    auto start = Clock::now();
    // One transaction holds the whole load. Without it each insert would commit on its own, and
    // the time would be mostly that of the commits.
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
        if (n < size_t{STATION_LINE_LENGTH} || line[0] == STATION_COMMENT_MARK || (line[0] == 'C' && line[1] == 'D'))
            continue;
        const char* state = line + STATION_STATE_COLUMN.offset;
        // Without a capital letter in the state column, the country code is stored as the state,
        // so a row of country FR gets state FR.
        if (state[0] < 'A' || state[0] > 'Z') state = line + STATION_COUNTRY_COLUMN.offset;
        bind(insert, 1, state, STATION_STATE_COLUMN.width);
        bind_column(insert, 2, line, STATION_NAME_COLUMN);
        bind_column(insert, 3, line, STATION_CODE_COLUMN);
        bind_column(insert, 4, line, STATION_LATITUDE_COLUMN);
        bind_column(insert, 5, line, STATION_LONGITUDE_COLUMN);
        bind_column(insert, 6, line, STATION_COUNTRY_COLUMN);
        check(sqlite3_step(insert), db, "insert");
        // The prepared statement must be reset before it takes new values; the next row then
        // overwrites all six.
        sqlite3_reset(insert);
    }
    std::fclose(f);
    // A statement left unfinalized would make the later sqlite3_close refuse to close the
    // connection.
    sqlite3_finalize(insert);
    // Ours refuses duplicate codes (the first keeps it): the nearest SQLite
    // equivalent is a plain index on each key, since a unique one would
    // reject the list.
    exec(db, "CREATE INDEX airport_code ON airport(code)");
    // State codes are looked up within their country, so the country leads the key.
    exec(db, "CREATE INDEX airport_state ON airport(country, state)");
    exec(db, "CREATE INDEX airport_country ON airport(country)");
    exec(db, "COMMIT");
    return ms_since(start);
}

// Each row is put together from three lines in sequence: the name from the line before a "CD"
// heading, then the state and country codes from the line after it. want_first carries the request
// from the heading to that next line.
double sqlite_states(sqlite3* db) {
    auto start = Clock::now();
    exec(db, "BEGIN");
    exec(db, "DROP TABLE IF EXISTS state");
    exec(db, "CREATE TABLE state(state TEXT, name TEXT, country TEXT)");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO state VALUES(?,?,?)", -1, &insert, nullptr), db, "prepare");
    FILE* f = std::fopen(STATION_LIST_FILE, "r");
    char line[128], heading[128] = "", previous[128] = "";
    bool want_first = false;
    while (std::fgets(line, sizeof line, f)) {
        // This comes before the heading test, so a heading line never serves as its own first
        // station line.
        if (want_first) {
            bind_column(insert, 1, line, STATION_STATE_COLUMN);
            bind_column(insert, 2, heading, STATION_HEADING_NAME_COLUMN);
            size_t n = content_length(line);
            // The country code is the last two characters of the line, wherever the line ends.
            bind(insert, 3, line + (n >= 2 ? n - 2 : 0), COUNTRY_CODE_WIDTH);
            check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
            want_first = false;
        }
        if (line[0] == 'C' && line[1] == 'D') {
            // The format pads a short line with blanks and cuts a long one to the column's width.
            // The copy is needed because previous is overwritten at the end of this same pass.
            std::snprintf(heading, sizeof heading, "%-*.*s", STATION_HEADING_NAME_COLUMN.width,
                          STATION_HEADING_NAME_COLUMN.width, previous);
            want_first = true;
        }
        // Copied last, so that the heading test above still sees the line before the current one.
        std::memcpy(previous, line, sizeof previous);
    }
    std::fclose(f);
    sqlite3_finalize(insert);
    exec(db, "CREATE INDEX state_key ON state(country, state)");
    exec(db, "COMMIT");
    return ms_since(start);
}

double sqlite_countries(sqlite3* db) {
    auto start = Clock::now();
    exec(db, "BEGIN");
    exec(db, "DROP TABLE IF EXISTS country");
    exec(db, "CREATE TABLE country(name TEXT, code TEXT)");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO country VALUES(?,?)", -1, &insert, nullptr), db, "prepare");
    FILE* f = std::fopen(COUNTRY_FILE, "r");
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        int n = static_cast<int>(content_length(line));
        if (n < 3) continue;
        // The code is the last two characters, with one separator before it: "FRANCE FR" has n =
        // 9, so the name is the first 6 characters and the code starts at 7.
        bind(insert, 1, line, n - 3);
        bind(insert, 2, line + n - 2, 2);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    std::fclose(f);
    sqlite3_finalize(insert);
    exec(db, "CREATE INDEX country_code ON country(code)");
    exec(db, "COMMIT");
    return ms_since(start);
}

double sqlite_airport_creation(const char* db_name) {
    sqlite3* db = open_fresh(db_name);
    double ms = sqlite_airports(db);
    sqlite3_close(db);
    return ms;
}

// Three separate transactions, each with its own commit; the sum leaves out the opening and
// closing of the database.
double sqlite_all_creations(const char* db_name) {
    sqlite3* db = open_fresh(db_name);
    double ms = sqlite_airports(db);
    ms += sqlite_states(db);
    ms += sqlite_countries(db);
    sqlite3_close(db);
    return ms;
}

void sqlite_listing_setup(const char* db_name) {
    sqlite3* db = open_fresh(db_name);
    exec(db, "BEGIN");
    exec(db,
         "CREATE TABLE airport(seq INTEGER PRIMARY KEY, state TEXT, name TEXT, code TEXT, lat TEXT, lon TEXT, "
         "country TEXT)");
    // The primary key with INSERT OR IGNORE below keeps the first line of each pair. A second one
    // would make the listing's join repeat every airport of that state and inflate the totals.
    exec(db, "CREATE TABLE state(country TEXT, state TEXT, name TEXT, PRIMARY KEY(country, state))");
    exec(db, "CREATE TABLE country(code TEXT PRIMARY KEY, name TEXT)");
    sqlite3_stmt* insert = nullptr;
    char line[128];
    check(sqlite3_prepare_v2(db, "INSERT INTO airport VALUES(NULL,?,?,?,?,?,?)", -1, &insert, nullptr), db, "prepare");
    FILE* f = std::fopen(AIRPORT_FILE, "r");
    while (f && std::fgets(line, sizeof line, f)) {
        // The last field read is the country at 40 and 41, so a line needs 42 characters. A file
        // that does not open leaves its table empty.
        if (content_length(line) < 42) continue;
        // The NULL in the statement lets SQLite number seq in insertion order, which the listing
        // sorts by to follow the file.
        bind(insert, 1, line, 2);
        bind(insert, 2, line + 3, 16);
        bind(insert, 3, line + 20, 4);
        bind(insert, 4, line + 25, 6);
        bind(insert, 5, line + 32, 7);
        bind(insert, 6, line + 40, 2);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    if (f) std::fclose(f);
    sqlite3_finalize(insert);
    check(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO state VALUES(?,?,?)", -1, &insert, nullptr), db, "prepare");
    f = std::fopen(STATE_FILE, "r");
    while (f && std::fgets(line, sizeof line, f)) {
        if (content_length(line) < 24) continue;
        // The table's order is country, state, name, while the line holds the state first and the
        // country last.
        bind(insert, 1, line + 22, 2);
        bind(insert, 2, line, 2);
        bind(insert, 3, line + 3, 18);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    if (f) std::fclose(f);
    sqlite3_finalize(insert);
    check(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO country VALUES(?,?)", -1, &insert, nullptr), db, "prepare");
    f = std::fopen(COUNTRY_FILE, "r");
    while (f && std::fgets(line, sizeof line, f)) {
        int n = static_cast<int>(content_length(line));
        if (n < 3) continue;
        bind(insert, 1, line + n - 2, 2);
        bind(insert, 2, line, n - 3);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    if (f) std::fclose(f);
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Turns the joined rows into text in one pass, writing headings and totals when the country or
// state changes. Rows (FR,FR), (US,CO), (US,CO) give 4 lines for FR, 8 for US and the grand total:
// 13, blank lines counted. Groups follow file order, so a country that comes back later opens a
// new group.
double sqlite_listing(const char* db_name, long* lines, std::string* text) {
    auto start = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_name, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::exit(2);
    sqlite3_stmt* q = nullptr;
    // The left joins keep airports whose country or state has no name; the name column is then
    // null.
    check(sqlite3_prepare_v2(db,
                             "SELECT a.country, a.state, a.name, a.code, a.lat, a.lon, c.name, s.name "
                             "FROM airport a LEFT JOIN country c ON c.code = a.country "
                             "LEFT JOIN state s ON s.country = a.country AND s.state = a.state ORDER BY a.seq",
                             -1, &q, nullptr),
          db, "prepare");
    std::string out;
    long count = 0;
    auto add = [&](const std::string& s) {
        out += s;
        out += '\n';
        ++count;
    };
    std::string country, state;
    bool in_state = false;
    int state_total = 0, country_total = 0, total = 0;
    // Writes nothing for airports outside a state, so close_country can call it in either case.
    auto close_state = [&] {
        if (in_state) {
            add(format("Total pour l'etat: %d", state_total));
            add(" ");
        }
    };
    auto close_country = [&] {
        close_state();
        add(format("Total pour le pays: %d", country_total));
        add(" ");
    };
    bool first = true;
    while (sqlite3_step(q) == SQLITE_ROW) {
        auto col = [&](int i) {
            // The pointer lasts only until the next step, so the codes kept across rows are copied
            // into strings.
            const unsigned char* t = sqlite3_column_text(q, i);
            return t ? reinterpret_cast<const char*>(t) : nullptr;
        };
        std::string c = col(0), s = col(1);
        if (first || c != country) {
            if (!first) close_country();
            country = c;
            // An empty state forces the state test below to run for the new country, even if its
            // first code equals the last one of the country before.
            state.clear();
            country_total = 0;
            in_state = false;
            const char* name = col(6);
            add("Pays: " + std::string(name ? name : " "));
        }
        if (state.empty() || s != state) {
            if (!state.empty()) close_state();
            state = s;
            state_total = 0;
            // A state equal to the country means there is no state: no "Etat" line and no state
            // total.
            in_state = s != c;
            if (in_state) {
                const char* name = col(7);
                add("Etat: " + (name ? trimmed(name, 18) : std::string("non trouve")) + " (" + s + ")");
            }
        }
        first = false;
        add(format("%.16s %.4s %.6s %.7s", col(2), col(3), col(4), col(5)));
        ++state_total;
        ++country_total;
        ++total;
    }
    // The last group has no following row to close it. With no airports, the grand total of 0 is
    // the only line.
    if (!first) close_country();
    add(format("Total tous pays: %d", total));
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (lines) *lines = count;
    if (text) *text = out;
    return ms_since(start);
}

}  // namespace bench
