// aeroports-cherche creer killed with SIGKILL at random moments: the next
// command finds the folder's files all old or all new, never the new text
// files with the old indexes.
#include "cherche_test_support.h"

#include <signal.h>
#include <time.h>

#include <chrono>
#include <iostream>
#include <random>

using namespace cli_test;

namespace {

// What the test snapshots, restores and compares; the input lists stay out, so restoring the old
// outputs leaves the new inputs in place.
const std::vector<std::string> OUTPUTS = {"aeroports.txt",     "etats.txt", "aeroportsOACI.idx", "aeroportsStates.idx",
                                          "aeroportsPays.idx", "etats.idx", "pays.idx"};

// Keyed by file name, so == on two snapshots compares every output byte for byte.
std::map<std::string, std::string> outputs_of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& n : OUTPUTS) files[n] = read_file(folder / n);
    return files;
}

void put_outputs(const fs::path& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

// Read from the steady clock, so a change of the system time cannot distort a measured run.
long long now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(ChercheKill, CreerKilledAtAnyMomentLeavesAllOldOrAllNewFiles) {
    const char* runs = std::getenv("AEROPORTS_KILL_RUNS");
    // Unset or empty, the variable gives 20 kills.
    const int kills = runs && *runs ? std::atoi(runs) : 20;
    TempFolder folder;
    const fs::path data = fs::path(AEROPORTS_SOURCE_DIR) / "tests" / "data";
    fs::copy_file(data / "golden_stations.txt", folder.path() / "aeroports_base.txt");
    fs::copy_file(data / "golden_pays.txt", folder.path() / "pays.txt");
    ASSERT_EQ(run_program(folder.path(), {"creer"}).status, 0);
    const auto old_files = outputs_of(folder.path());
    folder.copy_sample();
    long long longest = 0;
    for (int i = 0; i < 3; ++i) {
        // Each timed run starts from the old outputs, as the killed runs do, so it measures the
        // same replacement.
        put_outputs(folder.path(), old_files);
        const long long start = now_us();
        ASSERT_EQ(run_program(folder.path(), {"creer"}).status, 0);
        longest = std::max(longest, now_us() - start);
    }
    const auto new_files = outputs_of(folder.path());
    // A file with the same bytes in both sets could not show which set it came from, so every one
    // must differ.
    for (const std::string& n : OUTPUTS) ASSERT_NE(old_files.at(n), new_files.at(n)) << n;

    std::mt19937 random(1);
    // The range goes a fifth past the longest run: 50000 us measured gives delays of 0 to 60000
    // us, so some kills may come after creer has ended.
    std::uniform_int_distribution<long long> delay(0, longest + longest / 5);
    int saw_old = 0, saw_new = 0;
    for (int k = 0; k < kills; ++k) {
        put_outputs(folder.path(), old_files);
        const long long wait = delay(random);
        const pid_t pid = start_child(program_child(folder.path(), {"creer"}));
        // Split because tv_nsec must stay below one second: 1234567 us gives 1 s and 234567000 ns.
        timespec pause{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        // Reaped before the next command starts, so the two never overlap; the status goes
        // unchecked, since creer may have finished before the signal.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Any next command first puts the files right; then it answers from them.
        const Outcome next = run_program(folder.path(), {"code", "XWSF"});
        const auto now = outputs_of(folder.path());
        // At most one can hold, since the two sets differ in every file.
        const bool all_old = now == old_files, all_new = now == new_files;
        ASSERT_TRUE(all_old || all_new) << "kill " << k << " after " << wait << " us: a mix of old and new files";
        // The answer must come from the same set as the files on disk.
        EXPECT_EQ(next.status, all_old ? 0 : 1) << "kill " << k << ": " << next.err;  // XWSF: golden list only
        for (const auto& e : fs::directory_iterator(folder.path())) {
            const std::string n = e.path().filename().string();
            // The length test comes first: for a shorter name, size() - 4 would wrap around and
            // compare would throw.
            EXPECT_TRUE(n.size() < 4 || n.compare(n.size() - 4, 4, ".tmp") != 0) << "left over: " << n;
            EXPECT_NE(n, "aeroports.commit") << "kill " << k;
        }
        (all_new ? saw_new : saw_old) += 1;
    }
    // The split depends on timing, so it is printed and not asserted.
    std::cout << "[ kill -9  ] aeroports-cherche creer: " << kills << " kills over " << longest
              << " us runs: " << saw_old << " all old, " << saw_new << " all new\n";
}

}  // namespace
