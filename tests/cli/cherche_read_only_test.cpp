// Searches on data that may only be read: another user's folder that is
// readable by all, a user's own folder without write permission, a
// read-only mount. Every search answers as in a writable folder and leaves
// the files as they were; only the creation is refused.
#include "cli_users_support.h"

namespace {

using namespace cli_test;

const std::vector<std::vector<std::string>> SEARCHES = {
    {"code", "LFPG"},
    {"code", "KJFK"},
    {"pays", "FR"},
    {"etat", "US", "CA"},
    {"position", "48 51N", "002 21E"},
    {"tous"},
    {"nom", "orly"},
    {"--json", "code", "EGLL"},
};

// How the folder is made read-only for the program.
struct ReadOnlyCase {
    const char* what;
    uid_t owner;  // the folder's owner (and its files')
    mode_t folder_mode;
    RunAs how;
};

class ChercheReadOnly : public SampleFolder {};

TEST_F(ChercheReadOnly, SearchesAnswerAndChangeNothingWhereTheFilesCannotBeWritten) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the program as another user and to mount";
    // The answers of the folder where everything may be written.
    std::vector<Outcome> expected;
    for (const auto& args : SEARCHES) {
        expected.push_back(run_here(folder(), args));
        ASSERT_EQ(expected.back().status, 0) << describe(args) << expected.back().err;
    }
    RunAs nobody;
    nobody.uid = NOBODY;
    RunAs mounted;
    mounted.read_only_mount = true;
    const ReadOnlyCase cases[] = {
        {"another user's folder, readable by all", 0, 0755, nobody},
        {"the user's own folder and files without write permission", NOBODY, 0555, nobody},
        {"a read-only bind mount", 0, 0755, mounted},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder copy;
        for (const auto& e : fs::directory_iterator(folder()))
            fs::copy_file(e.path(), copy.path() / e.path().filename());
        give_to(copy.path(), c.owner);
        if (c.owner != 0) {
            for (const auto& e : fs::directory_iterator(copy.path())) ASSERT_EQ(::chmod(e.path().c_str(), 0444), 0);
        }
        ASSERT_EQ(::chmod(copy.path().c_str(), c.folder_mode), 0);
        const auto before = folder_snapshot(copy.path());
        for (size_t i = 0; i < SEARCHES.size(); ++i) {
            const Outcome got = run_as(copy.path(), "aeroports-cherche", SEARCHES[i], c.how);
            if (got.status == NO_MOUNT) GTEST_SKIP() << "this machine allows no read-only bind mount";
            ASSERT_NE(got.status, NO_USER) << "could not run as another user";
            EXPECT_EQ(got.status, 0) << describe(SEARCHES[i]) << "\n" << got.err;
            EXPECT_EQ(got.out, expected[i].out) << describe(SEARCHES[i]);
            EXPECT_EQ(got.err, "") << describe(SEARCHES[i]);
        }
        // The creation alone needs to write, and says so.
        const Outcome made = run_as(copy.path(), "aeroports-cherche", {"creer"}, c.how);
        EXPECT_EQ(made.status, 4) << made.err;
        EXPECT_NE(made.err.find("n'est pas accessible en ecriture"), std::string::npos) << made.err;
        ::chmod(copy.path().c_str(), 0755);
        EXPECT_TRUE(folder_snapshot(copy.path()) == before) << "a file of the folder changed";
    }
}

}  // namespace
