// Two rows of the whole creation run (the three runs of aeroports-cherche
// creer, through creation_run): against its disk floor, and its cost per
// station on a list thirty times the data set's against the data set's own.
//
// The floor is what no builder can go below: the seven files the run writes,
// held in memory beforehand, written under their temporary names in pieces
// of the run's own sizes, each synced, then the run's journal, renames and
// folder syncs, in the run's order. Both sides start in a folder that holds
// the previous run's files, as a run that makes the files again does.
//
// The larger list is the data set thirty times over, every added station
// with an OACI code of its own in no order (tests/support/scaled_station_list.h),
// so that the code index grows as it would from new real codes.
#include <fcntl.h>
#include <sys/stat.h>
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
#include "data/builders.h"
#include "data/creation_work.h"
#include "store/run_files.h"
#include "support/scaled_station_list.h"

namespace bench {

namespace {

void enter_folder(const std::string& folder) {
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "aeroports_bench: cannot enter %s\n", folder.c_str());
        std::exit(2);
    }
}

std::string whole_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run's outputs in the order it writes them; the text files go out in
// the output layer's pieces, the indexes through their mappings (one write
// each here).
struct Output {
    const char* name;
    bool text;
    std::string bytes;
};
constexpr size_t TEXT_PIECE = 65532;

std::vector<Output> run_outputs() {
    std::vector<Output> out = {{AIRPORT_FILE, true, {}},
                               {CODE_INDEX_FILE, false, {}},
                               {AIRPORT_STATE_INDEX_FILE, false, {}},
                               {AIRPORT_COUNTRY_INDEX_FILE, false, {}},
                               {STATE_FILE, true, {}},
                               {STATE_INDEX_FILE, false, {}},
                               {COUNTRY_INDEX_FILE, false, {}}};
    for (Output& o : out) o.bytes = whole_file(o.name);
    return out;
}

// The whole run, in the current folder; ms.
double our_run() {
    const auto start = Clock::now();
    const CreationResult r = creation_run(CreationOrder{});
    const double ms = ms_since(start);
    if (r.outcome != CreationOutcome::replaced || r.counts.code_keys <= 0) std::exit(2);
    return ms;
}

void write_all(int fd, const char* data, size_t length, off_t at) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, length, at);
        if (n <= 0) std::exit(2);
        data += n;
        length -= size_t(n);
        at += n;
    }
}

void sync_folder() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::exit(2);
    ::close(fd);
}

// The floor, in the current folder; ms.
double floor_run(const std::vector<Output>& outputs) {
    const auto start = Clock::now();
    std::string journal;
    for (const Output& o : outputs) {
        const std::string temp = std::string(o.name) + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) std::exit(2);
        const size_t piece = o.text ? TEXT_PIECE : o.bytes.size();
        for (size_t at = 0; at < o.bytes.size(); at += piece)
            write_all(fd, o.bytes.data() + at, std::min(piece, o.bytes.size() - at), off_t(at));
        if (::fsync(fd) != 0 || ::close(fd) != 0) std::exit(2);
        journal += o.name;
        journal += '\n';
    }
    const std::string journal_temp = std::string(RUN_JOURNAL_FILE) + ".tmp";
    const int fd = ::open(journal_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) std::exit(2);
    write_all(fd, journal.data(), journal.size(), 0);
    if (::fsync(fd) != 0 || ::close(fd) != 0) std::exit(2);
    if (::rename(journal_temp.c_str(), RUN_JOURNAL_FILE) != 0) std::exit(2);
    sync_folder();
    for (const Output& o : outputs)
        if (::rename((std::string(o.name) + ".tmp").c_str(), o.name) != 0) std::exit(2);
    sync_folder();
    if (::unlink(RUN_JOURNAL_FILE) != 0) std::exit(2);
    sync_folder();
    return ms_since(start);
}

long station_count(const std::string& list) {
    long n = 0;
    for (std::string_view line : test_support::list_lines(list)) n += test_support::scaled_station_line(line);
    return n;
}

}  // namespace

void creation_floor_rows(const Workplace& w, std::vector<Row>& rows) {
    const std::string ours_dir = w.scratch + "/floor-ours", floor_dir = w.scratch + "/floor-disk";
    fresh_folder(ours_dir, w.data);
    fresh_folder(floor_dir, w.data);
    // One run each first, so that both sides replace files that are there.
    in_child([&] {
        enter_folder(ours_dir);
        return our_run();
    });
    enter_folder(ours_dir);
    const std::vector<Output> outputs = run_outputs();
    in_child([&] {
        enter_folder(floor_dir);
        return floor_run(outputs);
    });
    const int rounds = w.quick ? 1 : 15;
    double ours = 1e18, floor = 1e18;
    for (int r = 0; r < rounds; ++r) {
        ours = std::min(ours, in_child([&] {
                            enter_folder(ours_dir);
                            return our_run();
                        }));
        floor = std::min(floor, in_child([&] {
                             enter_folder(floor_dir);
                             return floor_run(outputs);
                         }));
    }
    size_t bytes = 0;
    for (const Output& o : outputs) bytes += o.bytes.size();
    Row row;
    row.action = "creation run against its disk floor";
    row.ours = format("%.2f ms", ours);
    row.peer_name = "its 7 files written from memory, synced";
    row.peer = format("%.2f ms", floor);
    row.ratio = ours / floor;
    row.target = "<= 2 x";
    row.met = row.ratio <= 2;
    row.note = format("best of %d, alternated; %zu bytes in 7 files, 11 syncs, 8 renames", rounds, bytes);
    rows.push_back(row);
}

void creation_growth_rows(const Workplace& w, std::vector<Row>& rows) {
    constexpr int TIMES = 30;
    const std::string one_dir = w.scratch + "/growth-1", large_dir = w.scratch + "/growth-30";
    fresh_folder(one_dir, w.data);
    fresh_folder(large_dir, w.data);
    const std::string list = whole_file(w.data + "/aeroports_base.txt");
    const long one_stations = station_count(list);
    long large_stations = 0;
    {
        const std::string large = test_support::scaled_station_list(list, TIMES);
        large_stations = station_count(large);
        std::ofstream(large_dir + "/aeroports_base.txt", std::ios::binary | std::ios::trunc) << large;
    }
    if (one_stations <= 0) std::exit(2);
    auto run_in = [](const std::string& folder) {
        return in_child([&] {
            enter_folder(folder);
            return our_run();
        });
    };
    run_in(one_dir);
    run_in(large_dir);
    const int rounds = w.quick ? 1 : 5;
    double one = 1e18, large = 1e18;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 3; ++k) one = std::min(one, run_in(one_dir));
        large = std::min(large, run_in(large_dir));
    }
    const double per_one = one * 1e6 / double(one_stations), per_large = large * 1e6 / double(large_stations);
    Row row;
    row.action = format("creation run per station at %d x", TIMES);
    row.ours = format("%.0f ns", per_large);
    row.peer_name = "the same at 1 x";
    row.peer = format("%.0f ns", per_one);
    row.ratio = per_large / per_one;
    row.target = "<= 1.3 x";
    row.met = row.ratio <= 1.3;
    row.note = format("best of %d and %d; %ld stations in %.1f ms, %ld in %.1f ms", rounds, rounds * 3, large_stations,
                      large, one_stations, one);
    rows.push_back(row);
    std::filesystem::remove_all(large_dir);
}

}  // namespace bench
