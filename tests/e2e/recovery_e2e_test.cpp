// The start of the program finishes a commit that a creation run left half
// done: after the password (never before it), the new files the journal
// names are all put in place and the journal goes. A journal of another
// user is never followed: the start says so and goes on with the files in
// place.
#include "harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using e2e::Key;
using e2e::Terminal;

// In the order the test puts them in place: the last three differ between
// the two lists.
const char* const OUTPUTS[] = {"pays.idx",      "etats.txt",         "etats.idx",        "aeroportsStates.idx",
                               "aeroports.txt", "aeroportsOACI.idx", "aeroportsPays.idx"};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> outputs_of(const e2e::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const char* name : OUTPUTS) files[name] = read_file(dir.file(name));
    return files;
}

::testing::AssertionResult creer(const e2e::TempDir& dir) {
    std::string output;
    const int status =
        e2e::run_captured(std::string(AEROPORTS_BINARY_DIR) + "/aeroports-cherche", {"creer"}, dir.path(), "", &output);
    if (status != 0) return ::testing::AssertionFailure() << "creer: " << status << "\n" << output;
    return ::testing::AssertionSuccess();
}

TEST(RecoveryE2e, TheStartFinishesAnInterruptedCommitAfterThePassword) {
    e2e::TempDir dir;
    ASSERT_TRUE(dir.write_file("aeroports_base.txt",
                               read_file(std::string(AEROPORTS_SOURCE_DIR) + "/tests/data/golden_stations.txt")));
    ASSERT_TRUE(dir.copy_sample({"pays.txt"}));
    ASSERT_TRUE(creer(dir));
    const auto old_files = outputs_of(dir);
    ASSERT_TRUE(dir.copy_sample({"aeroports_base.txt"}));
    ASSERT_TRUE(creer(dir));
    const auto new_files = outputs_of(dir);
    // Killed half-way through its renames: the journal names all seven, the
    // first four are in place, the last three still wait under ".tmp" with
    // the old files under their names.
    std::string journal;
    int i = 0;
    for (const char* name : OUTPUTS) {
        journal += std::string(name) + "\n";
        if (i++ < 4) continue;
        ASSERT_TRUE(dir.write_file(std::string(name) + ".tmp", new_files.at(name)));
        ASSERT_TRUE(dir.write_file(name, old_files.at(name)));
        ASSERT_TRUE(old_files.at(name) != new_files.at(name)) << name;
    }
    ASSERT_TRUE(dir.write_file("aeroports.commit", journal));
    ASSERT_TRUE(e2e::use_test_password(dir));

    Terminal t;
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path()));
    ASSERT_TRUE(t.wait_until([&] { return e2e::password_window_shown(t); }, "the password window"));
    EXPECT_TRUE(dir.exists("aeroports.commit"));  // nothing touched before the password
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    EXPECT_TRUE(outputs_of(dir) == new_files);
    EXPECT_FALSE(dir.exists("aeroports.commit"));
    for (const char* name : OUTPUTS) EXPECT_FALSE(dir.exists(std::string(name) + ".tmp")) << name;

    ASSERT_TRUE(e2e::quit_from_main_menu(t));
}

TEST(RecoveryE2e, AnotherUsersJournalIsToldAfterThePasswordAndLeftInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the planted files to another user";
    e2e::TempDir dir;
    ASSERT_TRUE(dir.copy_sample({"aeroports_base.txt", "pays.txt"}));
    ASSERT_TRUE(creer(dir));
    const auto files = outputs_of(dir);
    // Another user's journal and temporary file, naming the airport file.
    std::string forged = files.at("aeroports.txt");
    const std::string name = "CHARLES DE GAULL";
    forged.replace(forged.find(name), name.size(), "PWNED BY MALLORY");
    ASSERT_TRUE(dir.write_file("aeroports.txt.tmp", forged));
    ASSERT_TRUE(dir.write_file("aeroports.commit", "aeroports.txt\n"));
    for (const char* planted : {"aeroports.txt.tmp", "aeroports.commit"})
        ASSERT_EQ(::chown(dir.file(planted).c_str(), 64002, 64002), 0);
    ASSERT_TRUE(e2e::use_test_password(dir));

    Terminal t;
    ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path()));
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    ASSERT_TRUE(t.wait_until(
        [&] {
            const std::string screen = t.screen_text();
            return screen.find("|Erreur|") != std::string::npos &&
                   screen.find("fichier d'un autre utilisateur: aeroports.commit") != std::string::npos &&
                   screen.find("fichier d'un autre utilisateur: aeroports.txt.tmp") != std::string::npos;
        },
        "the Erreur window naming both planted files"));
    EXPECT_TRUE(outputs_of(dir) == files);
    EXPECT_TRUE(dir.exists("aeroports.commit"));
    EXPECT_TRUE(dir.exists("aeroports.txt.tmp"));
    // The main menu still takes its keys.
    ASSERT_TRUE(e2e::quit_from_main_menu(t));
}

}  // namespace
