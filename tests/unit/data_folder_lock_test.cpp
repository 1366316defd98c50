// The folder's lock: one writer at a time, readers sharing, a dead holder
// releasing it, another user waiting on it, odd files under its name; a
// waiting writer let in before new readers, what held a wait that ended, a
// lock call that fails, a name that no longer leads to the locked file, the
// lock file's mode; and what a reader and a writer do with a commit left
// half done.
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/creation_screens.h"
#include "data/creation_work.h"
#include "store/folder_access.h"
#include "store/folder_lock.h"
#include "store/run_files.h"
#include "data_test_support.h"
#include "files/file_io.h"
#include "windows/windows.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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
        // A writer held back by readers past the gate: no creation holds it.
        {"reader, then writer", Side::reader, Side::writer, FolderLockStatus::taken},
        {"reader, then reader", Side::reader, Side::reader, FolderLockStatus::held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderLock first, second;
        ASSERT_EQ(take(c.first, first), FolderLockStatus::held);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(take(c.second, second), c.second_gets);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (c.second_gets != FolderLockStatus::held) {
            EXPECT_GE(waited, std::chrono::milliseconds(SHORT_WAIT_MS));  // waited its bound, then said so
            EXPECT_EQ(second.fd, -1);
            EXPECT_EQ(second.gate, -1);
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
        {"a link to a plain file",
         [] {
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
        CreationRun run;
        EXPECT_EQ(folder_write_begin(lock, run), FolderAccess::unusable);
        EXPECT_EQ(run.open, 0);
        // A search goes on without the lock file's lock, under the gate.
        EXPECT_EQ(folder_read_begin(lock), FolderAccess::granted);
        EXPECT_EQ(lock.fd, -1);
        EXPECT_GE(lock.gate, 0);
        folder_lock_release(lock);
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
        {"a link to a journal",
         [] {
             write_whole_file("ailleurs", std::string(CODE_INDEX_FILE) + "\n");
             std::filesystem::create_symlink("ailleurs", RUN_JOURNAL_FILE);
         }},
        {"a journal with a second name",
         [] {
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
        CreationRun run;
        EXPECT_EQ(folder_write_begin(lock, run), FolderAccess::strangers);
        EXPECT_EQ(run.open, 0);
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

// --- Turns, holders, failures and names --------------------------------------

// A pipe's read end read with a bound: the byte read, or 0 when none came.
char read_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, ms) != 1 || ::read(fd, &c, 1) != 1) return 0;
    return c;
}

// A child that takes the lock one way, says 'H' (held) or 'N' (not) through
// a pipe, and keeps it until the parent writes a byte or goes away.
struct LockChild {
    pid_t pid = -1;
    int said = -1;  // the child's word
    int go = -1;    // the parent's word
    LockChild(FolderLockStatus (*take)(FolderLock&), int wait_ms) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            // The parent's descriptors closed, its locks' among them: a
            // flock belongs to the open file, which a copy keeps locked.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != up[1] && fd != down[0]) ::close(fd);
            folder_lock_set_waits(wait_ms, wait_ms);
            FolderLock lock;
            const bool held = take(lock) == FolderLockStatus::held;
            (void)!::write(up[1], held ? "H" : "N", 1);
            char c;
            (void)!::read(down[0], &c, 1);
            folder_lock_release(lock);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        said = up[0];
        go = down[1];
    }
    void let_go() {
        if (go >= 0) ::close(go);
        go = -1;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockChild() {
        if (pid > 0) ::kill(pid, SIGKILL);
        let_go();
        if (said >= 0) ::close(said);
    }
};

// Whether some process holds the folder's own flock (the gate) exclusively.
bool gate_taken() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

TEST_F(FolderLockTest, AWaitingWriterGetsInBeforeNewReadersAndAsSoonAsTheReadersInsideEnd) {
    FolderLock inside;
    ASSERT_EQ(folder_lock_shared(inside), FolderLockStatus::held);
    LockChild writer(folder_lock_exclusive, 20000);
    ASSERT_GT(writer.pid, 0);
    // The writer waits at the gate's far side: the gate is its.
    for (int i = 0; i < 400 && !gate_taken(); ++i) ::usleep(5000);
    ASSERT_TRUE(gate_taken());
    // A reader that comes now queues behind it, then says what held the
    // folder: not yet the creation, which waits; it holds nothing.
    FolderLock late;
    EXPECT_EQ(folder_lock_shared(late), FolderLockStatus::taken);
    EXPECT_EQ(late.fd, -1);
    EXPECT_EQ(late.gate, -1);
    // The reader inside ends: the writer has the lock at once.
    const auto start = std::chrono::steady_clock::now();
    folder_lock_release(inside);
    EXPECT_EQ(read_within(writer.said, 5000), 'H');
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    // Now the creation holds it.
    EXPECT_EQ(folder_lock_shared(late), FolderLockStatus::busy);
    writer.let_go();
    EXPECT_EQ(folder_lock_shared(late), FolderLockStatus::held);
    folder_lock_release(late);
}

TEST_F(FolderLockTest, AWaitThatEndsSaysWhatHeldIt) {
    // Each holder in this process, on descriptors of its own: flock locks
    // of two open files conflict as two processes' do.
    struct Holder {
        int fd = -1;
        FolderLock lock;
        ~Holder() {
            if (fd >= 0) ::close(fd);
            folder_lock_release(lock);
        }
    };
    const struct {
        const char* what;
        void (*hold)(Holder&);
        FolderLockStatus reader_gets, writer_gets;
    } cases[] = {
        {"a creation of this program",
         [](Holder& h) { ASSERT_EQ(folder_lock_exclusive(h.lock), FolderLockStatus::held); }, FolderLockStatus::busy,
         FolderLockStatus::busy},
        {"another tool's flock -x aeroports.lock",
         [](Holder& h) {
             h.fd = ::open(FOLDER_LOCK_FILE, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
             ASSERT_EQ(::flock(h.fd, LOCK_EX), 0);
         },
         FolderLockStatus::taken, FolderLockStatus::taken},
        {"another tool's flock -x of the folder",
         [](Holder& h) {
             h.fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ASSERT_EQ(::flock(h.fd, LOCK_EX), 0);
         },
         FolderLockStatus::taken, FolderLockStatus::taken},
        {"a search", [](Holder& h) { ASSERT_EQ(folder_lock_shared(h.lock), FolderLockStatus::held); },
         FolderLockStatus::held, FolderLockStatus::taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Holder holder;
        c.hold(holder);
        for (Side side : {Side::reader, Side::writer}) {
            FolderLock lock;
            const auto start = std::chrono::steady_clock::now();
            const FolderLockStatus got = take(side, lock);
            EXPECT_EQ(got, side == Side::reader ? c.reader_gets : c.writer_gets);
            if (got != FolderLockStatus::held) {
                EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(SHORT_WAIT_MS));
                EXPECT_EQ(lock.fd, -1);
                EXPECT_EQ(lock.gate, -1);
            }
            folder_lock_release(lock);
        }
    }
    EXPECT_STREQ(folder_lock_text(FolderLockStatus::busy), "dossier occupe par une creation");
    EXPECT_STREQ(folder_lock_text(FolderLockStatus::taken), "verrou tenu par un autre processus");
}

TEST_F(FolderLockTest, ALockCallThatFailsIsToldAsSuchAtOnce) {
    // The second lock call of a take is the lock file's (the first, the
    // gate's); a gate that fails leaves the lock file's lock alone to do.
    const struct {
        const char* what;
        long nth;
        FolderAccess writer_gets, reader_gets;
    } cases[] = {
        {"the lock file's flock", 2, FolderAccess::unusable, FolderAccess::unlocked},
        {"the gate's flock", 1, FolderAccess::granted, FolderAccess::granted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Side side : {Side::writer, Side::reader}) {
            file_io_inject_call(FileIoCall::lock, c.nth, FileIoFault::fail_once);
            FolderLock lock;
            CreationRun run;
            const auto start = std::chrono::steady_clock::now();
            const FolderAccess got = side == Side::writer ? folder_write_begin(lock, run) : folder_read_begin(lock);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(SHORT_WAIT_MS));
            EXPECT_EQ(got, side == Side::writer ? c.writer_gets : c.reader_gets);
            if (got == FolderAccess::granted) {
                EXPECT_GE(lock.fd, 0);
            } else {
                EXPECT_EQ(lock.status, FolderLockStatus::failed);
                EXPECT_EQ(lock.error, EIO);
                EXPECT_EQ(lock.fd, -1);
                EXPECT_EQ(run.open, 0);
            }
            if (run.open) run_files_abandon(run);
            folder_lock_release(lock);
            file_io_reset();
        }
    }
    EXPECT_STREQ(folder_lock_text(FolderLockStatus::failed), "verrouillage impossible : aeroports.lock");
    EXPECT_EQ(folder_lock_cause(FolderLockStatus::failed, EIO), "erreur d'entree-sortie");
    EXPECT_EQ(folder_lock_cause(FolderLockStatus::failed, ENOLCK), "ce systeme de fichiers ne prend pas de verrou");
}

// The gate's open failing (through the file layer) is a folder without a
// gate: the lock file's lock alone still keeps one writer at a time.
TEST_F(FolderLockTest, AGateThatCannotBeOpenedLeavesTheLockFilesLockToDoItsWork) {
    for (Side side : {Side::writer, Side::reader}) {
        SCOPED_TRACE(side == Side::writer ? "writer" : "reader");
        file_io_inject_named(FileIoCall::open_read, ".", 1, FileIoFault::fail_once);
        FolderLock lock;
        ASSERT_EQ(take(side, lock), FolderLockStatus::held);
        EXPECT_GE(file_io_calls(), 1) << "the gate's open was never reached";
        EXPECT_EQ(lock.gate, -1);
        EXPECT_GE(lock.fd, 0);
        file_io_reset();
        FolderLock other;
        EXPECT_NE(folder_lock_try_exclusive(other), FolderLockStatus::held) << "the lock file's lock holds";
        folder_lock_release(other);
        folder_lock_release(lock);
    }
}

TEST_F(FolderLockTest, AHeldLockKnowsWhenItsNameNoLongerLeadsToIt) {
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"removed", [] { std::filesystem::remove(FOLDER_LOCK_FILE); }},
        {"replaced by another file",
         [] {
             write_whole_file("autre.lock", "");
             std::filesystem::rename("autre.lock", FOLDER_LOCK_FILE);
         }},
        {"replaced by a link to itself",
         [] {
             std::filesystem::rename(FOLDER_LOCK_FILE, "ancien.lock");
             std::filesystem::create_symlink("ancien.lock", FOLDER_LOCK_FILE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("ancien.lock");
        FolderLock lock;
        ASSERT_EQ(folder_lock_exclusive(lock), FolderLockStatus::held);
        EXPECT_TRUE(folder_lock_still_named(lock));
        c.change();
        EXPECT_FALSE(folder_lock_still_named(lock));
        folder_lock_release(lock);
        std::filesystem::remove(FOLDER_LOCK_FILE);
    }
}

TEST_F(FolderLockTest, AWaitThatEndsOnAFileNoLongerNamedTakesTheNamesFile) {
    // Another tool holds the lock file; while a reader waits on it, the
    // name is moved away, then the tool lets go.
    const int tool = ::open(FOLDER_LOCK_FILE, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(tool, LOCK_EX), 0);
    struct stat old_file;
    ASSERT_EQ(::fstat(tool, &old_file), 0);
    LockChild reader(
        [](FolderLock& lock) {
            const FolderLockStatus got = folder_lock_shared(lock);
            struct stat held, named;
            const bool same =
                ::fstat(lock.fd, &held) == 0 && ::stat(FOLDER_LOCK_FILE, &named) == 0 && held.st_ino == named.st_ino;
            return same ? got : FolderLockStatus::failed;
        },
        5000);
    ASSERT_GT(reader.pid, 0);
    ::usleep(100000);
    std::filesystem::rename(FOLDER_LOCK_FILE, "ancien.lock");
    ::close(tool);
    EXPECT_EQ(read_within(reader.said, 5000), 'H');
    // The lock it holds is the new file's, under the name.
    struct stat now;
    ASSERT_EQ(::stat(FOLDER_LOCK_FILE, &now), 0);
    EXPECT_NE(now.st_ino, old_file.st_ino);
    FolderLock writer;
    EXPECT_EQ(folder_lock_exclusive(writer), FolderLockStatus::taken);
    reader.let_go();
}

TEST_F(FolderLockTest, ACreationWhoseLockFileIsRemovedOrReplacedAbandonsBeforeItsCommit) {
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    CreationOrder first;
    ASSERT_EQ(creation_run(first).outcome, CreationOutcome::replaced);
    const std::vector<std::string> outputs = {AIRPORT_FILE, STATE_FILE, CODE_INDEX_FILE, COUNTRY_INDEX_FILE};
    const Files before = snapshot(outputs);
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")).substr(0, 83 * 3));
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"removed", [] { std::filesystem::remove(FOLDER_LOCK_FILE); }},
        {"replaced",
         [] {
             write_whole_file("autre.lock", "");
             std::filesystem::rename("autre.lock", FOLDER_LOCK_FILE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CreationOrder order;
        void (*change)() = c.change;
        order.prepare = [change](CreationRun&) {
            change();
            return true;
        };
        const CreationResult run = creation_run(order);
        EXPECT_EQ(run.outcome, CreationOutcome::lock_lost);
        EXPECT_TRUE(snapshot(outputs) == before);
        EXPECT_TRUE(leftovers().empty());
        EXPECT_EQ(run_files_open_count(), 0);
    }
    // Taken again on the name's file, the next run goes through.
    CreationOrder again;
    EXPECT_EQ(creation_run(again).outcome, CreationOutcome::replaced);
    EXPECT_FALSE(snapshot(outputs) == before);
}

TEST_F(FolderLockTest, TheLockFileIsReadableWhereTheFolderLetsOthersInAndWritableByItsOwnerOnly) {
    const mode_t old_umask = ::umask(022);
    const struct {
        mode_t folder, file;
    } cases[] = {
        {0755, 0644}, {0750, 0640},  {0700, 0600},  {0711, 0644},
        {0701, 0604}, {01777, 0644}, {03775, 0644}, {0770, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder));
        std::filesystem::remove(FOLDER_LOCK_FILE);
        ASSERT_EQ(::chmod(".", c.folder), 0);
        FolderLock lock;
        ASSERT_EQ(folder_lock_shared(lock), FolderLockStatus::held);
        folder_lock_release(lock);
        struct stat st;
        ASSERT_EQ(::stat(FOLDER_LOCK_FILE, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.file);
    }
    ::chmod(".", 0700);
    ::umask(old_umask);
}

// In a folder like /tmp (1777), a lock file that this user may not read:
// another user's, or the user's own made unreadable. A creation refuses,
// saying which; a search goes on under the gate.
TEST_F(FolderLockTest, ALockFileThatCannotBeOpenedNeverLetsACreationGoOnUnlocked) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a child as another user";
    ::chmod(dir.path().c_str(), 01777);
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
        int expected;  // what the child checks: 1 foreign, 2 unreadable, 0 usable
    } cases[] = {
        {"another user's, mode 600", 0, 0600, 1},
        {"the user's own, mode 000", 65534, 0, 2},
        {"another user's, mode 644", 0, 0644, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(FOLDER_LOCK_FILE);
        write_whole_file(FOLDER_LOCK_FILE, "");
        ASSERT_EQ(::chown(FOLDER_LOCK_FILE, c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(FOLDER_LOCK_FILE, c.mode), 0);
        static int expected;
        expected = c.expected;
        as_nobody(dir.path(), [] {
            FolderLock lock;
            const FolderLockStatus writer = folder_lock_exclusive(lock);
            folder_lock_release(lock);
            const FolderLockStatus want = expected == 1   ? FolderLockStatus::foreign
                                          : expected == 2 ? FolderLockStatus::unreadable
                                                          : FolderLockStatus::held;
            if (writer != want) return 10 + static_cast<int>(writer);
            CreationRun run;
            const FolderAccess begun = folder_write_begin(lock, run);
            if (begun != (expected ? FolderAccess::unusable : FolderAccess::granted)) return 30;
            if (expected && (lock.fd != -1 || lock.gate != -1 || run.open)) return 31;
            if (run.open) run_files_abandon(run);
            folder_lock_release(lock);
            // A search goes on, under the gate where it cannot have the file.
            if (folder_read_begin(lock) != FolderAccess::granted) return 40;
            if (expected && (lock.fd != -1 || lock.gate < 0)) return 41;
            folder_lock_release(lock);
            return 0;
        });
    }
    EXPECT_STREQ(folder_lock_text(FolderLockStatus::foreign), "verrou d'un autre utilisateur : aeroports.lock");
    ::chmod(dir.path().c_str(), 0700);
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
    CreationRun run;
    EXPECT_EQ(folder_write_begin(reader, run), FolderAccess::busy);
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
    EXPECT_EQ(folder_read_begin(reader), FolderAccess::taken);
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
        EXPECT_EQ(run_files_open_count(), 0);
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

TEST_F(FolderLockTest, ACreationRunWhoseLockCallFailsShowsWhyAndChangesNothing) {
    headless_start();
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    for (void (*run)() : {run_airport_creation, run_state_creation, run_country_creation}) {
        windows_reset();
        file_io_inject_call(FileIoCall::lock, 2, FileIoFault::fail_once);
        run();
        file_io_reset();
        EXPECT_EQ(window_slots[1].title, "|Erreur|");
        const std::string shown = headless_text(4) + headless_text(5);
        EXPECT_NE(shown.find(FOLDER_LOCK_FAILED_TEXT), std::string::npos) << shown;
        EXPECT_NE(shown.find("erreur d'entree-sortie"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(FOLDER_BUSY_TEXT), std::string::npos) << shown;
        EXPECT_FALSE(std::filesystem::exists(AIRPORT_FILE));
        EXPECT_FALSE(std::filesystem::exists(COUNTRY_INDEX_FILE));
    }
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
        EXPECT_EQ(run_files_open_count(), 0);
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
