// The listings' peak memory: `aeroports-cherche tous`, `aeroports-cherche
// --json tous` (each a process of its own, ru_maxrss, its output thrown
// away) and the screens' full listing (the program in a pseudo-terminal,
// VmHWM), on the data set and on a list of one million station lines made
// here. MB are 2^20 bytes. Each row sets the peak beside its bound, twice the size of
// aeroports.txt plus 16 MB, and prints their ratio.
//
// The million lines take one state group a line, the largest listing for the
// size of its file: each station gets a state heading, its entry, the
// state's total and a blank line, four window lines for one line of the file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "data/station_line.h"

namespace bench {

namespace {

constexpr long MILLION = 1000000;

const std::string CHERCHE = AEROPORTS_BINARY_DIR "/aeroports-cherche";

// Runs aeroports-cherche with args in folder, its output thrown away; its
// peak resident memory in KB. Exits on a failed run. The peak of a process
// counts the memory of the process it was forked from, so the run is
// forked from a fresh, small process of this program ("--peak-of"), not
// from this one, which holds the figures of the rows before.
long cherche_peak_kb(const Workplace& w, const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {w.self, "--peak-of", folder, CHERCHE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) std::exit(2);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) std::exit(2);
    if (pid == 0) {
        ::close(fds[0]);
        if (::dup2(fds[1], 1) < 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string figure;
    char buffer[64];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) figure.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || figure.empty()) {
        std::fprintf(stderr, "aeroports_bench: aeroports-cherche %s failed in %s\n", args.back().c_str(),
                     folder.c_str());
        std::exit(2);
    }
    return std::atol(figure.c_str());
}

// The station lines of a list: STATION_LINE_LENGTH characters, not a comment nor a column heading.
std::vector<std::string> station_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (line.size() == size_t{STATION_LINE_LENGTH} && line[0] != STATION_COMMENT_MARK &&
            line.compare(0, 4, "CD  ") != 0)
            lines.push_back(line);
    return lines;
}

// Writes folder/aeroports_base.txt: count stations of one country, "US",
// their names, codes and positions taken in turn from the data set's lines,
// each in a state other than the one before (676 states, each with its
// name line), and the data set's pays.txt.
void write_million_list(const std::string& folder, const std::string& data, long count) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<std::string> stations = station_lines(data + "/aeroports_base.txt");
    if (stations.empty()) std::exit(2);
    std::vector<std::string> states;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) states.push_back(std::string{a, b});
    std::ofstream out(folder + "/aeroports_base.txt", std::ios::binary);
    out << "! Liste des stations aeronautiques: une station par groupe d'etat\n";
    for (const std::string& s : states) {
        std::string heading;
        format_station_heading("STATE " + s, "US-" + s, heading);
        out << heading;
    }
    for (long i = 0; i < count; ++i) {
        std::string line = stations[static_cast<size_t>(i) % stations.size()];
        const std::string& state = states[static_cast<size_t>(i) % states.size()];
        line.replace(STATION_STATE_COLUMN.offset, STATION_STATE_COLUMN.width, state);
        line.replace(STATION_COUNTRY_COLUMN.offset, STATION_COUNTRY_COLUMN.width, "US");
        out << line << '\n';
    }
    copy_file(data + "/pays.txt", folder + "/pays.txt");
}

void memory_row(std::vector<Row>& rows, const std::string& action, long peak_kb, long long airport_bytes) {
    const double bound_kb = (2.0 * double(airport_bytes) + 16.0 * 1024 * 1024) / 1024;
    Row row;
    row.action = action;
    row.ours = format("%.1f MB", double(peak_kb) / 1024);
    row.peer_name = format("bound: 2 x aeroports.txt of %.1f MB + 16 MB", double(airport_bytes) / (1024 * 1024));
    row.peer = format("%.1f MB", bound_kb / 1024);
    row.ratio = double(peak_kb) / bound_kb;
    row.target = "<= 1 x";
    row.met = row.ratio <= 1;
    rows.push_back(row);
}

// The three rows of one list, its files built in folder.
void list_rows(const Workplace& w, std::vector<Row>& rows, const std::string& folder, const std::string& name) {
    cherche_peak_kb(w, folder, {"creer"});  // the files that the listings read
    const long long airport_bytes = static_cast<long long>(std::filesystem::file_size(folder + "/aeroports.txt"));
    memory_row(rows, "peak memory: cherche tous, " + name, cherche_peak_kb(w, folder, {"tous"}), airport_bytes);
    memory_row(rows, "peak memory: cherche --json tous, " + name, cherche_peak_kb(w, folder, {"--json", "tous"}),
               airport_bytes);
    memory_row(rows, "peak memory: screens' full listing, " + name, screens_listing_peak_kb(folder), airport_bytes);
}

}  // namespace

void memory_rows(const Workplace& w, std::vector<Row>& rows) {
    const std::string data_folder = w.scratch + "/memory-data";
    fresh_folder(data_folder, w.data);
    list_rows(w, rows, data_folder, "data set");
    // The million lines are left out of a quick run.
    if (w.quick) return;
    const std::string million = w.scratch + "/memory-million";
    write_million_list(million, w.data, MILLION);
    list_rows(w, rows, million, "1M lines");
    rows[rows.size() - 3].note = format("%ld station lines made by the benchmark, one state group a line", MILLION);
    std::filesystem::remove_all(million);
}

}  // namespace bench
