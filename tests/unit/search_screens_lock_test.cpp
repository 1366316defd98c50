// The search screens and the folder's lock: a query waits (a bounded time)
// while another process runs a creation, and says so rather than read files
// being replaced; a half-done commit that cannot be finished is refused.
#include "store/folder_access.h"
#include "store/run_files.h"
#include "files/file_io.h"
#include "search_screens_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace search_test;

namespace {

// Each screen, its keys, and the slot of its refusal.
struct ScreenCase {
    const char* what;
    int row;                        // in the search menu
    std::vector<std::string> keys;  // each typed, then Enter
    int slot;
};

const ScreenCase SCREENS[] = {
    {"code", 0, {"XWSF"}, 2},
    {"country", 1, {"ZQ"}, 2},
    {"state, at its country", 2, {"ZQ"}, 2},
    {"position", 3, {"4107N10520W"}, 2},
    {"listing", 4, {}, 1},
};

class SearchScreenLockTest : public SearchScreenTest {
protected:
    void run_screen(const ScreenCase& c, const char* message);
    // The search by code afresh: it answers.
    static void expect_code_answers() {
        restart();
        enter();
        headless_type("XWSF");
        enter();
        at([] { EXPECT_EQ(window_slots[2].title, "|Resultat pour XWSF|"); });
        run();
    }
    void SetUp() override {
        SearchScreenTest::SetUp();
        folder_lock_set_waits(50, 50);
    }
    void TearDown() override {
        folder_lock_set_waits(-1, -1);
        file_io_reset();
        SearchScreenTest::TearDown();
    }
};

void SearchScreenLockTest::run_screen(const ScreenCase& c, const char* message) {
    SCOPED_TRACE(c.what);
    restart();
    for (int i = 0; i < c.row; ++i) down();
    enter();
    for (const std::string& k : c.keys) {
        headless_type(k);
        enter();
    }
    at([&] {
        EXPECT_EQ(window_slots[c.slot].title, "|Erreur|");
        EXPECT_EQ(slot_lines(c.slot), (Lines{" ", message}));
        EXPECT_FALSE(window_slots[2].is_open && c.slot != 2);
    });
    run();
}

TEST_F(SearchScreenLockTest, AQueryWhileAnotherProcessRunsACreationSaysSo) {
    const std::string before = read_whole_file(AIRPORT_FILE);
    FolderLock other;
    ASSERT_EQ(folder_lock_exclusive(other), FolderLockStatus::held);
    for (const ScreenCase& c : SCREENS) run_screen(c, FOLDER_BUSY_TEXT);
    folder_lock_release(other);
    EXPECT_EQ(read_whole_file(AIRPORT_FILE), before);
    // Once the run is over, the same query answers.
    expect_code_answers();
}

TEST_F(SearchScreenLockTest, AQueryWhileAnotherToolHoldsTheLockFileNamesNoCreation) {
    // flock -x aeroports.lock by another tool: not a creation of the program.
    const int tool = ::open(FOLDER_LOCK_FILE, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(tool, LOCK_EX), 0);
    for (const ScreenCase& c : SCREENS) run_screen(c, FOLDER_HELD_TEXT);
    ::close(tool);
    expect_code_answers();
}

TEST_F(SearchScreenLockTest, AQueryWhoseLockCallFailsStillAnswers) {
    file_io_inject_call(FileIoCall::lock, 2, FileIoFault::fail_once);
    expect_code_answers();
}

TEST_F(SearchScreenLockTest, FilesThatRecoveryCannotMakeWholeAreRefused) {
    // A commit left half done whose rename keeps failing.
    write_whole_file(std::string(CODE_INDEX_FILE) + ".tmp", read_whole_file(CODE_INDEX_FILE));
    write_whole_file(RUN_JOURNAL_FILE, std::string(CODE_INDEX_FILE) + "\n");
    file_io_inject_call(FileIoCall::rename, 1, FileIoFault::fail_from);
    for (const ScreenCase& c : SCREENS) run_screen(c, FOLDER_INCOHERENT_TEXT);
    EXPECT_TRUE(std::filesystem::exists(RUN_JOURNAL_FILE));
    file_io_reset();
    expect_code_answers();
    EXPECT_FALSE(std::filesystem::exists(RUN_JOURNAL_FILE));
}

}  // namespace
