// The folder's lock: one writer at a time, readers sharing, a dead holder
// releasing it, another user waiting on it, odd files under its name; and
// what a reader and a writer do with a commit left half done.
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/creation_screens.h"
#include "data/folder_access.h"
#include "data/folder_lock.h"
#include "data/run_files.h"
#include "data_test_support.h"
#include "files/file_io.h"
#include "windows/windows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {

constexpr int SHORT_WAIT_MS = 100;

class FolderLockTest : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        folder_lock_set_waits(SHORT_WAIT_MS, SHORT_WAIT_MS);
        file_io_reset();
    }
    void TearDown() override {
        folder_lock_set_waits(-1, -1);
        file_io_reset();
    }
};

enum class Side { writer, reader };

FolderLockStatus take(Side side, FolderLock& lock) {
    return side == Side::writer ? folder_lock_exclusive(lock) : folder_lock_shared(lock);
}

TEST_F(FolderLockTest, OneWriterAtATimeAndReadersShare) {
    // Two descriptors of one process conflict as two processes do.
    const struct {
        const char* what;
        Side first, second;
        FolderLockStatus second_gets;
    } cases[] = {
        {"writer, then writer", Side::writer, Side::writer, FolderLockStatus::busy},
        {"writer, then reader", Side::writer, Side::reader, FolderLockStatus::busy},
        {"reader, then writer", Side::reader, Side::writer, FolderLockStatus::busy},
        {"reader, then reader", Side::reader, Side::reader, FolderLockStatus::held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderLock first, second;
        ASSERT_EQ(take(c.first, first), FolderLockStatus::held);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(take(c.second, second), c.second_gets);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (c.second_gets == FolderLockStatus::busy) {
            EXPECT_GE(waited, std::chrono::milliseconds(SHORT_WAIT_MS));  // waited its bound, then said so
            EXPECT_EQ(second.fd, -1);
        }
        folder_lock_release(first);
        // Once the first lets go, the second has it.
        EXPECT_EQ(take(c.second, second), FolderLockStatus::held);
        folder_lock_release(second);
        FolderLock none;
        EXPECT_EQ(folder_lock_try_exclusive(none), FolderLockStatus::held);
        folder_lock_release(none);
    }
    // The lock file stays, empty.
    EXPECT_EQ(read_whole_file(FOLDER_LOCK_FILE), "");
}

// A child killed and reaped at the latest when the test leaves, on every
// path, a failed assertion's too.
struct ChildKiller {
    pid_t pid = -1;
    void kill_now() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~ChildKiller() { kill_now(); }
};

TEST_F(FolderLockTest, AHolderKilledLeavesTheLockFree) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        FolderLock lock;
        if (folder_lock_exclusive(lock) != FolderLockStatus::held) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    // The write end closed here, so that a child ending without writing
    // ends the read.
    ::close(ready[1]);
    ChildKiller holder{pid};
    struct CloseRead {
        int fd;
        ~CloseRead() { ::close(fd); }
    } close_read{ready[0]};
    ASSERT_GE(pid, 0);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    FolderLock lock;
    EXPECT_EQ(folder_lock_shared(lock), FolderLockStatus::busy);
    holder.kill_now();
    EXPECT_EQ(folder_lock_exclusive(lock), FolderLockStatus::held);
    folder_lock_release(lock);
}

TEST_F(FolderLockTest, ANameThatIsNotAPlainFileIsRefusedWithoutWaiting) {
    const struct {
        const char* what;
        void (*make)();
    } cases[] = {
        {"a link to a plain file", [] {
             write_whole_file("elsewhere", "");
             std::filesystem::create_symlink("elsewhere", FOLDER_LOCK_FILE);
         }},
        {"a dangling link", [] { std::filesystem::create_symlink("nowhere", FOLDER_LOCK_FILE); }},
        {"a directory", [] { std::filesystem::create_directory(FOLDER_LOCK_FILE); }},
        {"a pipe", [] { ASSERT_EQ(::mkfifo(FOLDER_LOCK_FILE, 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(FOLDER_LOCK_FILE);
        c.make();
        FolderLock lock;
        EXPECT_EQ(folder_lock_exclusive(lock), FolderLockStatus::unusable);
        EXPECT_EQ(folder_write_begin(lock), FolderAccess::unusable);
        EXPECT_EQ(run_files_active(), 0);
        // A search goes on without the lock.
        EXPECT_EQ(folder_read_begin(lock), FolderAccess::granted);
        EXPECT_EQ(lock.fd, -1);
        EXPECT_FALSE(std::filesystem::exists("nowhere"));
    }
}

// A journal that is not a plain file (a pipe would block the open without
// a writer): never followed, left in place and told; a search reads the
// files in place, a run does not start.
TEST_F(FolderLockTest, AJournalThatIsNotAPlainFileIsLeftAndToldWithoutWaiting) {
    const struct {
        const char* what;
        void (*make)();
    } cases[] = {
        {"a pipe", [] { ASSERT_EQ(::mkfifo(RUN_JOURNAL_FILE, 0644), 0); }},
        {"a directory", [] { std::filesystem::create_directory(RUN_JOURNAL_FILE); }},
        {"a link to a journal", [] {
             write_whole_file("ailleurs", std::string(CODE_INDEX_FILE) + "\n");
             std::filesystem::create_symlink("ailleurs", RUN_JOURNAL_FILE);
         }},
        {"a journal with a second name", [] {
             write_whole_file("ailleurs", std::string(CODE_INDEX_FILE) + "\n");
             std::filesystem::create_hard_link("ailleurs", RUN_JOURNAL_FILE);
         }},
    };
    const std::string told = std::string(RUN_ODD_TEXT) + RUN_JOURNAL_FILE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(RUN_JOURNAL_FILE);
        write_whole_file(std::string(CODE_INDEX_FILE) + ".tmp", "new");
        write_whole_file(CODE_INDEX_FILE, "old");
        c.make();
        EXPECT_EQ(run_files_recover(), 1);
        EXPECT_EQ(run_files_strangers(), std::vector<std::string>{told});
        FolderLock lock;
        EXPECT_EQ(folder_read_begin(lock), FolderAccess::granted);
        EXPECT_EQ(folder_strangers(), std::vector<std::string>{told});
        folder_lock_release(lock);
        EXPECT_EQ(folder_write_begin(lock), FolderAccess::strangers);
        EXPECT_EQ(run_files_active(), 0);
        EXPECT_EQ(lock.fd, -1);
        EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), "old");
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(RUN_JOURNAL_FILE)));
    }
}

// In a child that has dropped root for "nobody": a folder of root's that
// nobody may read, and may not write.
void as_nobody(const std::filesystem::path& folder, int (*body)()) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::chdir(folder.c_str()) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's check " << WEXITSTATUS(status) << " failed";
}

TEST_F(FolderLockTest, AnotherUserWithoutWriteAccessStillWaitsForTheOwnersRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a child as another user";
    ::chmod(dir.path().c_str(), 0755);
    // No lock file, and none can be made: the search goes on without one.
    as_nobody(dir.path(), [] {
        FolderLock lock;
        if (folder_read_begin(lock) != FolderAccess::granted) return 1;
        if (lock.fd != -1) return 2;
        return ::access(FOLDER_LOCK_FILE, F_OK) == 0 ? 3 : 0;
    });
    // The owner's lock file, read-only for others: a shared lock on it.
    FolderLock owner;
    ASSERT_EQ(folder_lock_shared(owner), FolderLockStatus::held);
    folder_lock_release(owner);
    as_nobody(dir.path(), [] {
        FolderLock lock;
        if (folder_read_begin(lock) != FolderAccess::granted) return 4;
        return lock.fd >= 0 ? 0 : 5;
    });
    // While the owner runs a creation, the other user's search waits, then
    // says so.
    ASSERT_EQ(folder_lock_exclusive(owner), FolderLockStatus::held);
    as_nobody(dir.path(), [] {
        folder_lock_set_waits(SHORT_WAIT_MS, SHORT_WAIT_MS);
        FolderLock lock;
        return folder_read_begin(lock) == FolderAccess::busy ? 0 : 6;
    });
    folder_lock_release(owner);
}

// --- A commit left half done ----------------------------------------------

void half_done_commit() {
    write_whole_file(std::string(CODE_INDEX_FILE) + ".tmp", "new");
    write_whole_file(CODE_INDEX_FILE, "old");
    write_whole_file(RUN_JOURNAL_FILE, std::string(CODE_INDEX_FILE) + "\n");
}

TEST_F(FolderLockTest, AReaderFinishesAHalfDoneCommitOrRefusesToAnswer) {
    // The rename keeps failing (an immutable file, another user's): nothing
    // is answered from the mix, and the journal stays for the next try.
    half_done_commit();
    file_io_inject_call(FileIoCall::rename, 1, FileIoFault::fail_from);
    FolderLock lock;
    EXPECT_EQ(folder_read_begin(lock), FolderAccess::incoherent);
    EXPECT_EQ(lock.fd, -1);
    EXPECT_TRUE(std::filesystem::exists(RUN_JOURNAL_FILE));
    EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), "old");
    // Well again: the next reader finishes it, then reads.
    file_io_reset();
    EXPECT_EQ(folder_read_begin(lock), FolderAccess::granted);
    EXPECT_TRUE(lock.shared);
    EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), "new");
    EXPECT_FALSE(std::filesystem::exists(RUN_JOURNAL_FILE));
    folder_lock_release(lock);
}

TEST_F(FolderLockTest, NoRecoveryWhileAnotherProcessHoldsTheLock) {
    // A run of another process under way: its files are not stray.
    write_whole_file(std::string(AIRPORT_FILE) + ".tmp", "being written");
    FolderLock writer;
    ASSERT_EQ(folder_lock_exclusive(writer), FolderLockStatus::held);
    FolderLock reader;
    EXPECT_EQ(folder_read_begin(reader), FolderAccess::busy);
    folder_recover_at_start();
    EXPECT_EQ(folder_write_begin(reader), FolderAccess::busy);
    EXPECT_EQ(read_whole_file(std::string(AIRPORT_FILE) + ".tmp"), "being written");
    // The same files once nobody holds the lock: what a killed run left.
    folder_lock_release(writer);
    folder_recover_at_start();
    EXPECT_FALSE(std::filesystem::exists(std::string(AIRPORT_FILE) + ".tmp"));

    // A half-done commit, seen while another reader holds the lock shared:
    // the recovery needs the lock exclusively, and without it touches nothing.
    half_done_commit();
    FolderLock other_reader;
    ASSERT_EQ(folder_lock_shared(other_reader), FolderLockStatus::held);
    EXPECT_EQ(folder_read_begin(reader), FolderAccess::busy);
    EXPECT_EQ(reader.fd, -1);
    EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), "old");
    EXPECT_TRUE(std::filesystem::exists(RUN_JOURNAL_FILE));
    folder_lock_release(other_reader);
}

// --- The creation screens -------------------------------------------------

TEST_F(FolderLockTest, ACreationRunWhileAnotherRunsSaysSoAndChangesNothing) {
    headless_start();
    windows_reset();
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    FolderLock other;
    ASSERT_EQ(folder_lock_exclusive(other), FolderLockStatus::held);
    for (void (*run)() : {run_airport_creation, run_state_creation, run_country_creation}) {
        windows_reset();
        run();
        EXPECT_EQ(window_slots[1].title, "|Erreur|");
        EXPECT_NE(headless_text(4).find(FOLDER_BUSY_TEXT), std::string::npos) << headless_text(4);
        EXPECT_EQ(run_files_active(), 0);
    }
    // Nothing was made: the lists and the lock file only.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 3);
    folder_lock_release(other);
    windows_reset();
    run_airport_creation();
    EXPECT_EQ(window_slots[1].title, "|Resultat|");
    EXPECT_NE(headless_text(3).find("Fichier cree"), std::string::npos);
    windows_reset();
}

// Another user's file under a temporary name of the run (root here gives a
// file to another id): each creation run of the screens shows the "Erreur"
// window naming it, and changes nothing.
TEST_F(FolderLockTest, ACreationRunFindingAnotherUsersFileShowsItAndChangesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    headless_start();
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    const std::string planted = std::string(STATE_INDEX_FILE) + ".tmp";
    write_whole_file(planted, "x");
    ASSERT_EQ(::chown(planted.c_str(), 64002, 64002), 0);
    for (void (*run)() : {run_airport_creation, run_state_creation, run_country_creation}) {
        windows_reset();
        run();
        EXPECT_EQ(window_slots[1].title, "|Erreur|");
        EXPECT_NE(headless_text(4).find("fichier d'un autre utilisateur: " + planted), std::string::npos)
            << headless_text(4);
        EXPECT_EQ(run_files_active(), 0);
        EXPECT_FALSE(std::filesystem::exists(AIRPORT_FILE));
        EXPECT_FALSE(std::filesystem::exists(COUNTRY_INDEX_FILE));
        EXPECT_EQ(read_whole_file(planted), "x");
    }
    std::filesystem::remove(planted);
    windows_reset();
    run_airport_creation();
    EXPECT_EQ(window_slots[1].title, "|Resultat|");
    windows_reset();
}

}  // namespace
