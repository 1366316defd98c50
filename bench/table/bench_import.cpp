// The importer against the SQLite shell: the large station list written out
// as the open data set's three CSV files (every column of airports.csv, the
// names quoted, one name in ten with a letter beyond ASCII so that the
// transliteration is paid where real data pays it), then
// "aeroports-cherche importer --sans-creer" on them against "sqlite3" with
// ".import --csv" of the same three files into a new database, each a whole
// process, both durable.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench_common.h"
#include "data/details_line.h"
#include "data/name_lines.h"
#include "data/station_line.h"

extern char** environ;

namespace bench {

namespace {

// "24 32N" or "054 58E" as decimal degrees.
std::string decimal(const std::string& field) {
    const int degrees = std::atoi(field.substr(0, field.size() - 4).c_str());
    const int minutes = std::atoi(field.substr(field.size() - 3, 2).c_str());
    const char hemisphere = field.back();
    double value = degrees + minutes / 60.0;
    if (hemisphere == 'S' || hemisphere == 'W') value = -value;
    return format("%.6f", value);
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The field of a station line at column (the line is a whole station line).
std::string column(const std::string& line, LineColumn at) {
    return line.substr(static_cast<size_t>(at.offset), static_cast<size_t>(at.width));
}

// The elevation, which the station list carries and the program does not read.
constexpr LineColumn ELEVATION_COLUMN = {57, 5};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Writes airports.csv, countries.csv and regions.csv into folder from the
// lists of data; the number of airport rows.
long write_csv(const std::string& data, const std::string& folder) {
    std::ifstream stations(data + "/aeroports_base.txt");
    std::ofstream airports(folder + "/airports.csv"), regions(folder + "/regions.csv");
    airports << "\"id\",\"ident\",\"type\",\"name\",\"latitude_deg\",\"longitude_deg\",\"elevation_ft\",\"continent\","
                "\"iso_country\",\"iso_region\",\"municipality\",\"scheduled_service\",\"icao_code\",\"iata_code\","
                "\"gps_code\",\"local_code\",\"home_link\",\"wikipedia_link\",\"keywords\"\n";
    regions
        << "\"id\",\"code\",\"local_code\",\"name\",\"continent\",\"iso_country\",\"wikipedia_link\",\"keywords\"\n";
    long rows = 0, region_rows = 0;
    std::string region = "";
    for (std::string line; std::getline(stations, line);) {
        if (line.empty() || line[0] == STATION_COMMENT_MARK || line.rfind("CD  ", 0) == 0) continue;
        if (line.size() < static_cast<size_t>(STATION_LINE_LENGTH)) {
            // A heading: "NAME (18)  CC" or "NAME (18)  CC-SS".
            const size_t tag = STATION_HEADING_NAME_COLUMN.width + 2;
            const std::string code = trimmed(line.substr(std::min(tag, line.size())));
            region = code.size() == 5 ? code : code + "-U-A";
            regions << ++region_rows << "," << quoted(region) << "," << quoted(region.substr(3)) << ","
                    << quoted(trimmed(line.substr(0, STATION_HEADING_NAME_COLUMN.width))) << ",\"EU\","
                    << quoted(code.substr(0, 2)) << ",\"https://en.wikipedia.org/wiki/X\",\n";
            continue;
        }
        ++rows;
        std::string name = trimmed(column(line, STATION_NAME_COLUMN));
        // In mixed case as the data set writes names.
        for (size_t i = 1; i < name.size(); ++i)
            if (name[i] >= 'A' && name[i] <= 'Z' && name[i - 1] != ' ')
                name[i] = static_cast<char>(name[i] - 'A' + 'a');
        if (rows % 10 == 0) {
            const size_t e = name.find('e');
            if (e != std::string::npos) name.replace(e, 1, "\xC3\xA9");  // e acute
        }
        const std::string code = column(line, STATION_CODE_COLUMN), iata = trimmed(column(line, STATION_IATA_COLUMN));
        airports << rows << "," << quoted(code) << ",\"small_airport\"," << quoted(name + " Airport") << ","
                 << decimal(trimmed(column(line, STATION_LATITUDE_COLUMN))) << ","
                 << decimal(trimmed(column(line, STATION_LONGITUDE_COLUMN))) << ","
                 << trimmed(column(line, ELEVATION_COLUMN)) << ",\"EU\","
                 << quoted(column(line, STATION_COUNTRY_COLUMN)) << "," << quoted(region) << ",\"Somewhere\",\"no\","
                 << quoted(code) << "," << quoted(iata) << "," << quoted(code)
                 << ",,\"\",\"https://en.wikipedia.org/wiki/" << code << "\",\"\"\n";
    }
    std::ifstream countries_in(data + "/pays.txt");
    std::ofstream countries(folder + "/countries.csv");
    countries << "\"id\",\"code\",\"name\",\"continent\",\"wikipedia_link\",\"keywords\"\n";
    long country_rows = 0;
    for (std::string line; std::getline(countries_in, line);) {
        line = trimmed(line);
        if (line.size() <= static_cast<size_t>(COUNTRY_LINE_TAIL)) continue;
        countries << ++country_rows << "," << quoted(line.substr(line.size() - COUNTRY_CODE_WIDTH)) << ","
                  << quoted(trimmed(line.substr(0, line.size() - COUNTRY_LINE_TAIL))) << ",\"EU\",\"\",\"\"\n";
    }
    return rows;
}

// Runs program with args in folder, its output to /dev/null; ms from spawn
// to exit, or -1 when it did not end with status 0.
double timed_run(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    const double ms = ms_since(start);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The program's path on the PATH, or empty.
std::string on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, colon - at) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = colon + 1;
    }
    return "";
}

// The peak memory (KB, ru_maxrss) of args run in folder, spawned by a fresh
// run of this program in its --peak-of mode: a child spawned from here would
// count this process's own pages, which it shares until its exec, in its
// ru_maxrss. -1 when the run failed.
long own_peak_kb(const Workplace& w, const std::string& folder, const std::vector<std::string>& args) {
    const std::string answer = w.scratch + "/peak.out";
    std::vector<std::string> all = {w.self, "--peak-of", folder};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, w.self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    std::ifstream in(answer);
    long kb = -1;
    in >> kb;
    return kb;
}

}  // namespace

void import_rows(const Workplace& w, std::vector<Row>& rows) {
    Row row;
    row.action = "import of the station list as open data CSV";
    row.peer_name = "sqlite3 shell .import --csv, same files";
    row.target = "<= 0.5 x";
    Row memory;
    memory.action = "import: peak memory (ru_maxrss)";
    memory.peer_name = "sqlite3 shell .import --csv, same run";
    memory.target = "<= 1 x";
    const std::string sqlite3 = on_path("sqlite3");
    if (sqlite3.empty()) {
        row.ours = row.peer = "-";
        row.note = "the sqlite3 shell is not installed (apt-get install sqlite3): not measured";
        rows.push_back(row);
        return;
    }
    const std::string csv = w.scratch + "/import-csv", ours_dir = w.scratch + "/import-ours",
                      theirs_dir = w.scratch + "/import-sqlite";
    for (const std::string& d : {csv, ours_dir, theirs_dir}) std::filesystem::create_directories(d);
    const long airport_rows = write_csv(w.data, csv);
    const std::string cherche = std::string(AEROPORTS_BINARY_DIR) + "/aeroports-cherche";
    const std::vector<std::string> ours_args = {
        cherche, "importer", "--sans-creer", csv + "/airports.csv", csv + "/countries.csv", csv + "/regions.csv"};
    const std::vector<std::string> theirs_args = {
        sqlite3, "import.db", ".import --csv " + csv + "/airports.csv airports",
        ".import --csv " + csv + "/countries.csv countries", ".import --csv " + csv + "/regions.csv regions"};
    const int rounds = w.quick ? 1 : 11;
    double ours = 1e18, theirs = 1e18;
    long ours_kb = 0, theirs_kb = 0;
    for (int r = 0; r < rounds; ++r) {
        // Each side starts from nothing: no lists, no database.
        std::filesystem::remove(ours_dir + "/aeroports_base.txt");
        std::filesystem::remove(ours_dir + "/pays.txt");
        std::filesystem::remove(ours_dir + "/" + DETAILS_FILE);
        std::filesystem::remove(theirs_dir + "/import.db");
        const double a = timed_run(ours_dir, ours_args), b = timed_run(theirs_dir, theirs_args);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "aeroports_bench: the %s failed\n", a < 0 ? "import" : "sqlite3 .import");
            std::exit(2);
        }
        ours = std::min(ours, a);
        theirs = std::min(theirs, b);
    }
    // The peak memory, in rounds of its own.
    for (int r = 0; r < (w.quick ? 1 : 3); ++r) {
        std::filesystem::remove(ours_dir + "/aeroports_base.txt");
        std::filesystem::remove(ours_dir + "/pays.txt");
        std::filesystem::remove(ours_dir + "/" + DETAILS_FILE);
        std::filesystem::remove(theirs_dir + "/import.db");
        const long a = own_peak_kb(w, ours_dir, ours_args), b = own_peak_kb(w, theirs_dir, theirs_args);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "aeroports_bench: the %s failed\n", a < 0 ? "import" : "sqlite3 .import");
            std::exit(2);
        }
        ours_kb = std::max(ours_kb, a);
        theirs_kb = std::max(theirs_kb, b);
    }
    long stations = 0;
    {
        std::ifstream in(ours_dir + "/aeroports_base.txt");
        for (std::string line; std::getline(in, line);)
            stations += line.size() == static_cast<size_t>(STATION_LINE_LENGTH);
    }
    row.ours = format("%.2f ms", ours);
    row.peer = format("%.2f ms", theirs);
    row.ratio = ours / theirs;
    row.met = row.ratio <= 0.5;
    row.note = format("best of %d whole processes, alternated; %ld airport rows read, %ld stations written", rounds,
                      airport_rows, stations);
    rows.push_back(row);
    memory.ours = format("%ld KB", ours_kb);
    memory.peer = format("%ld KB", theirs_kb);
    memory.ratio = double(ours_kb) / double(theirs_kb);
    memory.met = memory.ratio <= 1;
    memory.note = format(
        "the largest ru_maxrss of each side's %d processes, each spawned by a fresh small process "
        "(aeroports-cherche hands the import over to the importer's program in the same process)",
        w.quick ? 1 : 3);
    rows.push_back(memory);
}

}  // namespace bench
