// A script's way of asking: one whole process a question. A thousand
// "aeroports-cherche code CODE" processes against a thousand "sqlite3 DB
// SELECT" point queries of the same codes on a table of the airport lines
// (its code column indexed), each started with posix_spawn and waited for,
// the kinds alternated by fifty; beside them, as the floors that no program
// goes under, two programs that do nothing: /bin/true, linked dynamically
// as every program of the package is, and one linked statically, built
// with the benchmarks (table/empty_program.c), which shows what the dynamic
// loader costs a start here.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "data/builders.h"

extern char** environ;

namespace bench {

namespace {

constexpr int PROCESSES = 1000;
constexpr int RUN = 50;  // processes of one kind in a row

// Spawns args in folder with its output sent to output, and waits; false
// unless it ends with status 0.
bool run(const std::string& folder, const std::vector<std::string>& args, const char* output = "/dev/null") {
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The airport lines of folder's airport file, by code.
struct Airport {
    std::string code, line;
};

std::vector<Airport> airports(const std::string& folder) {
    std::vector<Airport> all;
    std::ifstream in(folder + "/" + AIRPORT_FILE);
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 42) all.push_back({line.substr(20, 4), line});
    return all;
}

void code_table(const std::string& db_name, const std::vector<Airport>& all) {
    std::filesystem::remove(db_name);
    sqlite3* db = nullptr;
    if (sqlite3_open(db_name.c_str(), &db) != SQLITE_OK) std::exit(2);
    sqlite3_exec(db, "CREATE TABLE airports(code TEXT PRIMARY KEY, line TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO airports VALUES(?, ?)", -1, &insert, nullptr);
    for (const Airport& a : all) {
        sqlite3_bind_text(insert, 1, a.code.c_str(), int(a.code.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, a.line.c_str(), int(a.line.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void process_rows(const Workplace& w, std::vector<Row>& rows) {
    Row row;
    row.action = "1,000 processes \"aeroports-cherche code\"";
    row.peer_name = "1,000 sqlite3 shell point queries";
    row.target = "<= 0.25 x";
    const std::string folder = w.scratch + "/processes";
    fresh_folder(folder, w.data);
    const std::string cherche = std::string(AEROPORTS_BINARY_DIR) + "/aeroports-cherche";
    if (!run(folder, {cherche, "creer"})) {
        std::fprintf(stderr, "aeroports_bench: aeroports-cherche creer failed in %s\n", folder.c_str());
        std::exit(2);
    }
    const std::vector<Airport> all = airports(folder);
    if (all.empty()) std::exit(2);
    const std::string db = w.scratch + "/processes.db";
    code_table(db, all);
    auto ours = [&](size_t i) { return std::vector<std::string>{cherche, "code", all[i % all.size()].code}; };
    auto theirs = [&](size_t i) {
        return std::vector<std::string>{"sqlite3", db,
                                        "SELECT line FROM airports WHERE code = '" + all[i % all.size()].code + "'"};
    };
    // Both answer, and with the airport asked for.
    const std::string answer = w.scratch + "/processes.out";
    const std::string& code = all[all.size() / 2].code;
    if (!run(folder, ours(all.size() / 2), answer.c_str()) ||
        read_all(answer).find("Code:     " + code) == std::string::npos ||
        !run(folder, theirs(all.size() / 2), answer.c_str()) || read_all(answer).find(code) == std::string::npos) {
        std::fprintf(stderr, "aeroports_bench: a point query process did not answer %s\n", code.c_str());
        std::exit(2);
    }
    const int processes = w.quick ? 2 * RUN : PROCESSES;
    const std::string empty_static = std::string(AEROPORTS_BINARY_DIR) + "/bench/bench_empty_static";
    double ours_ms = 0, theirs_ms = 0, floor_ms = 0, static_ms = 0;
    for (int first = 0; first < processes; first += RUN) {
        auto start = Clock::now();
        for (int i = first; i < first + RUN; ++i)
            if (!run(folder, ours(size_t(i) * 37))) std::exit(2);
        ours_ms += ms_since(start);
        start = Clock::now();
        for (int i = first; i < first + RUN; ++i)
            if (!run(folder, theirs(size_t(i) * 37))) std::exit(2);
        theirs_ms += ms_since(start);
        start = Clock::now();
        for (int i = first; i < first + RUN; ++i)
            if (!run(folder, {"true"})) std::exit(2);
        floor_ms += ms_since(start);
        start = Clock::now();
        for (int i = first; i < first + RUN; ++i)
            if (!run(folder, {empty_static})) std::exit(2);
        static_ms += ms_since(start);
    }
    std::filesystem::remove(db);
    std::filesystem::remove(answer);
    std::filesystem::remove_all(folder);
    row.ours = format("%.0f ms", ours_ms);
    row.peer = format("%.0f ms", theirs_ms);
    row.ratio = ours_ms / theirs_ms;
    row.met = row.ratio <= 0.25;
    row.note = format(
        "%d processes a side, alternated by %d; an empty program takes %.0f ms linked dynamically "
        "(/bin/true), %.3f x the peer's, and %.0f ms linked statically, %.3f x; above the dynamic "
        "floor, %.3f x",
        processes, RUN, floor_ms, floor_ms / theirs_ms, static_ms, static_ms / theirs_ms,
        (ours_ms - floor_ms) / (theirs_ms - floor_ms));
    rows.push_back(row);
}

}  // namespace bench
