// The search screens of the real program in a pseudo-terminal while
// aeroports-cherche creer runs in a loop in the same folder, alternating two
// station lists: every answer is the old set's or the new set's, whole,
// never a missing file, a fatal error or a mix of the two.
#include "search_e2e_support.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

using namespace search_e2e;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the station list in one rename, so that a run reads one list whole.
void put_list(const e2e::TempDir& dir, const std::string& bytes) {
    {
        std::ofstream out(dir.file("liste.nouvelle"), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::filesystem::rename(dir.file("liste.nouvelle"), dir.file("aeroports_base.txt"));
}

int creer(const e2e::TempDir& dir) {
    std::string output;
    return e2e::run_captured(std::string(AEROPORTS_BINARY_DIR) + "/aeroports-cherche", {"creer"}, dir.path(), "",
                             &output);
}

TEST(LockE2e, SearchScreensDuringACreationLoopShowTheOldSetOrTheNewSet) {
    const char* runs = std::getenv("AEROPORTS_LOCK_RUNS");
    const int searches = runs && *runs ? std::atoi(runs) : 20;
    e2e::TempDir dir;
    ASSERT_TRUE(dir.copy_sample({"aeroports_base.txt", "pays.txt"}));
    const std::string sample = read_all(dir.file("aeroports_base.txt"));
    // The golden list has no LFPG; the sample has it, in France.
    const std::string golden = read_all(std::string(AEROPORTS_SOURCE_DIR) + "/tests/data/golden_stations.txt");
    ASSERT_EQ(golden.find(" LFPG "), std::string::npos);
    ASSERT_EQ(creer(dir), 0);
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    ASSERT_TRUE(open_entry(t, BY_CODE));
    ASSERT_TRUE(until(
        t, [&] { return code_input_ready(t); }, "empty code field"));

    std::atomic<bool> stop{false};
    std::atomic<int> made{0}, failed{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            put_list(dir, i % 2 ? sample : golden);
            (creer(dir) == 0 ? made : failed)++;
        }
    });
    int old_set = 0, new_set = 0, busy = 0;
    for (int i = 0; i < searches; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(type_field(t, "LFPG", 65, 5));
        t.send(e2e::ENTER);
        // The answer is drawn before the field comes back empty: once it
        // has, the screen holds this query's answer.
        const auto again = until(
            t, [&] { return code_input_ready(t); }, "the input window again");
        const std::string screen = t.screen_text();
        const bool sample_answer = t.row_contains(12, "|Resultat pour LFPG|") && shows(t, 11, 14, "Pays: FRANCE") &&
                                   shows(t, 33, 15, "CHARLES DE GAULL") && shows(t, 11, 16, "Position: 49 01N 002 33E");
        const bool golden_answer = screen.find("Aucun aeroport trouve") != std::string::npos;
        const bool refused = screen.find("dossier occupe par une creation") != std::string::npos;
        if (!again || sample_answer + golden_answer + refused != 1) {
            stop = true;
            writer.join();
            FAIL() << "not one set's answer for LFPG\n" << (again ? screen : again.message());
        }
        (sample_answer ? new_set : golden_answer ? old_set : busy)++;
    }
    stop = true;
    writer.join();
    std::cout << "screens during a creation loop: " << made + failed << " creation runs (" << failed << " failed), "
              << searches << " answers checked (" << new_set << " from the sample, " << old_set
              << " from the golden list, " << busy << " refused as a run held the folder), 0 mixes found" << std::endl;
    EXPECT_EQ(failed, 0);
    EXPECT_GT(made, 0);
    t.press(Key::F12);
    ASSERT_TRUE(t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu"));
}

}  // namespace
