// A creation beside loops of full listings on a large list, real processes
// of the built program: whatever the number of loops, the creation gets the
// folder once the listings under way end (the searches that start meanwhile
// queue behind it), so it waits about one listing, never its whole bound,
// and every listing answers.
#include "cherche_test_support.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

using namespace cli_test;

namespace {

// A station list of n airports over the countries of the folder's country
// list, each with a code of its own: large enough that a full listing lasts
// a good part of a second.
std::string large_list(int n, const fs::path& countries) {
    std::vector<std::string> codes;
    std::istringstream in(read_file(countries));
    for (std::string line; std::getline(in, line);)
        if (line.size() > 3 && line[0] != '!') codes.push_back(line.substr(line.size() - 2));
    std::string list;
    list.reserve(static_cast<size_t>(n) * 84);
    for (int i = 0; i < n; ++i) {
        std::string line(83, ' ');
        const std::string state = "S" + std::to_string(i % 7);
        const std::string name = "AIRPORT " + std::to_string(i);
        const char code[5] = {static_cast<char>('A' + i / 17576 % 26), static_cast<char>('A' + i / 676 % 26),
                              static_cast<char>('A' + i / 26 % 26), static_cast<char>('A' + i % 26), 0};
        char latitude[8], longitude[9];
        std::snprintf(latitude, sizeof latitude, "%02d %02dN", i % 90, i % 60);
        std::snprintf(longitude, sizeof longitude, "%03d %02dE", i % 180, i % 60);
        line.replace(0, state.size(), state);
        line.replace(3, name.size(), name);
        line.replace(20, 4, code);
        line.replace(39, 7, latitude);
        line.replace(47, 8, longitude);
        line.replace(81, 2, codes[static_cast<size_t>(i) % codes.size()]);
        list += line;
        list += '\n';
    }
    return list;
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The status and length (ms) of one run of the program, its output thrown away.
std::pair<int, double> timed(const fs::path& folder, const std::vector<std::string>& args) {
    const Clock::time_point start = Clock::now();
    const int status = wait_child(start_child(program_child(folder, args)), HANG_BOUND_MS);
    return {status, ms_since(start)};
}

double median_of(const fs::path& folder, const std::vector<std::string>& args, int times) {
    std::vector<double> lengths;
    for (int i = 0; i < times; ++i) {
        const auto [status, ms] = timed(folder, args);
        EXPECT_EQ(status, 0) << describe(args);
        lengths.push_back(ms);
    }
    std::sort(lengths.begin(), lengths.end());
    return lengths[lengths.size() / 2];
}

TEST(ChercheWriterTurn, ACreationBesideListingLoopsWaitsAboutOneListing) {
    TempFolder folder;
    folder.copy_sample();
    {
        std::ofstream out(folder.path() / "aeroports_base.txt", std::ios::binary | std::ios::trunc);
        out << large_list(260000, folder.path() / "pays.txt");
    }
    ASSERT_EQ(timed(folder.path(), {"creer"}).first, 0);
    const double listing = median_of(folder.path(), {"tous"}, 3);
    const double creation = median_of(folder.path(), {"creer"}, 3);
    for (int loops : {2, 6}) {
        SCOPED_TRACE(std::to_string(loops) + " loops");
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0}, refused{0};
        std::vector<std::thread> searchers;
        for (int i = 0; i < loops; ++i)
            searchers.emplace_back([&] {
                while (!stop) (timed(folder.path(), {"tous"}).first == 0 ? answered : refused)++;
            });
        // The loops under way, their listings overlapping.
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(listing * 1.5)));
        const auto [status, ms] = timed(folder.path(), {"creer"});
        stop = true;
        for (std::thread& t : searchers) t.join();
        const double waited = std::max(0.0, ms - creation);
        std::cout << "creer beside " << loops << " loops of tous: " << static_cast<int>(ms) << " ms (alone "
                  << static_cast<int>(creation) << " ms, so a wait of about " << static_cast<int>(waited)
                  << " ms; one listing " << static_cast<int>(listing) << " ms); " << answered << " listings answered, "
                  << refused << " refused" << std::endl;
        EXPECT_EQ(status, 0);
        // About one listing; never the 10 s bound of a starved writer.
        EXPECT_LT(waited, 3 * listing + 1000);
        EXPECT_EQ(refused, 0);
        EXPECT_GT(answered, loops);
    }
}

}  // namespace
