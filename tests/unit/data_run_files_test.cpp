// A creation run replaces its files all together or not at all: killed at
// any moment, or failing at any file call, it leaves the old files or the new
// ones, whole, never a new text file with old indexes.
#include "console/console.h"
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/creation_screens.h"
#include "store/run_files.h"
#include "data_test_support.h"
#include "files/file_io.h"
#include "index/index.h"
#include "windows/windows.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {


struct CreationRun {
    const char* what;
    void (*run)();
    std::vector<std::string> outputs;  // the files the run replaces
};

const std::vector<CreationRun>& creation_runs() {
    // clang-format off
    static const std::vector<CreationRun> runs = {
        {"airports", run_airport_creation,
         {AIRPORT_FILE, CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE}},
        {"states", run_state_creation, {STATE_FILE, STATE_INDEX_FILE}},
        {"countries", run_country_creation, {COUNTRY_INDEX_FILE}},
    };
    // clang-format on
    return runs;
}

void put_files(const Files& files) {
    for (const auto& [name, bytes] : files) {
        if (bytes == "<missing>")
            std::filesystem::remove(name);
        else
            write_whole_file(name, bytes);
    }
}

const std::filesystem::path& sample_dir() {
    static const std::filesystem::path dir = std::filesystem::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
    return dir;
}

// Every OACI code of aeroports.txt leads through aeroportsOACI.idx to a line
// that holds it: the index belongs to this text file.
::testing::AssertionResult codes_lead_to_their_lines() {
    const std::string text = read_whole_file(AIRPORT_FILE);
    if (text == "<missing>") return ::testing::AssertionSuccess();
    IndexHandle h;
    index_open(CODE_INDEX_FILE, h, 0);
    size_t at = 0;
    int checked = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    while (at + 43 <= text.size()) {
        IndexEntry e;
        std::memset(&e, 0, sizeof e);
        std::memcpy(e.key, text.data() + at + 20, 4);
        if (index_find(e, h) != 1) {
            result = ::testing::AssertionFailure() << "code " << e.key << " not in the index";
            break;
        }
        if (e.value < 0 || static_cast<size_t>(e.value) + 43 > text.size() ||
            text.compare(static_cast<size_t>(e.value) + 20, 4, e.key) != 0) {
            result = ::testing::AssertionFailure() << "code " << e.key << " leads to offset " << e.value;
            break;
        }
        ++checked;
        at += 43;
    }
    index_close(h);
    return result;
}

class RunFiles : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        headless_start();
        windows_reset();
        file_io_reset();
    }
    void TearDown() override {
        file_io_reset();
        headless_start();
        windows_reset();
    }

    // The old files (from the small golden lists), the new sources (the
    // sample lists), and the new files as a clean run makes them.
    void prepare(const CreationRun& creation, Files& old_files, Files& new_files) {
        write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
        write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
        creation.run();
        old_files = snapshot(creation.outputs);
        write_whole_file(STATION_LIST_FILE, read_whole_file(sample_dir() / "aeroports_base.txt"));
        write_whole_file(COUNTRY_FILE, read_whole_file(sample_dir() / "pays.txt"));
        creation.run();
        new_files = snapshot(creation.outputs);
        for (const std::string& name : creation.outputs) ASSERT_NE(old_files[name], new_files[name]) << name;
        put_files(old_files);
        windows_reset();
    }
};

// ---------------------------------------------------------------------------
// kill -9 at random moments of each run, in a child process. The number of
// kills per run is AEROPORTS_KILL_RUNS (default 20), the seed
// AEROPORTS_KILL_SEED (default 1).

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

pid_t start_run(void (*run)()) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        headless_start();
        windows_reset();
        run();
        ::_exit(0);
    }
    return pid;
}

long long now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST_F(RunFiles, KilledAtAnyMomentARunLeavesAllOldOrAllNewFiles) {
    const int kills = env_int("AEROPORTS_KILL_RUNS", 20);
    std::mt19937 random(static_cast<unsigned>(env_int("AEROPORTS_KILL_SEED", 1)));
    for (const CreationRun& creation : creation_runs()) {
        SCOPED_TRACE(creation.what);
        Files old_files, new_files;
        prepare(creation, old_files, new_files);

        // How long a whole run takes here, so that the kills spread over it.
        long long longest = 0;
        for (int i = 0; i < 3; ++i) {
            put_files(old_files);
            const long long start = now_us();
            const pid_t pid = start_run(creation.run);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            longest = std::max(longest, now_us() - start);
        }
        std::uniform_int_distribution<long long> delay(0, longest + longest / 5);

        int saw_old = 0, saw_new = 0, ended_first = 0;
        for (int k = 0; k < kills; ++k) {
            put_files(old_files);
            const long long wait = delay(random);
            const pid_t pid = start_run(creation.run);
            ASSERT_GT(pid, 0);
            timespec pause{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
            ::nanosleep(&pause, nullptr);
            ::kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            if (WIFEXITED(status)) ++ended_first;

            // What the next run or the next start of the program does first.
            ASSERT_EQ(run_files_recover(), 1);
            const Files now = snapshot(creation.outputs);
            const bool all_old = now == old_files;
            const bool all_new = now == new_files;
            ASSERT_TRUE(all_old || all_new) << "kill " << k << " after " << wait << " us: a mix of old and new files";
            EXPECT_TRUE(leftovers().empty()) << "kill " << k << ": " << leftovers().front();
            ASSERT_TRUE(codes_lead_to_their_lines()) << "kill " << k;
            (all_new ? saw_new : saw_old) += 1;
        }
        std::cout << "[ kill -9  ] " << creation.what << ": " << kills << " kills over " << longest
                  << " us runs: " << saw_old << " all old, " << saw_new << " all new (" << ended_first
                  << " runs ended before the kill)\n";
    }
}

// ---------------------------------------------------------------------------
// Each file call of a run failing in turn, and a full disk from each call on:
// the run shows an error and leaves the old files, or it succeeds, and the
// program goes on.

struct FaultKind {
    const char* what;
    FileIoFault fault;
};

TEST_F(RunFiles, EveryFailingFileCallShowsAnErrorAndLeavesTheOldFiles) {
    const std::vector<FaultKind> kinds = {{"fail once", FileIoFault::fail_once},
                                          {"short write", FileIoFault::short_write},
                                          {"disk full from then on", FileIoFault::no_space}};
    for (const CreationRun& creation : creation_runs()) {
        SCOPED_TRACE(creation.what);
        Files old_files, new_files;
        prepare(creation, old_files, new_files);
        file_io_reset();
        creation.run();
        const long calls = file_io_calls();
        ASSERT_GT(calls, 5);
        for (const FaultKind& kind : kinds) {
            SCOPED_TRACE(kind.what);
            int errors = 0, successes = 0, unfinished_count = 0;
            for (long n = 1; n <= calls + 1; ++n) {
                put_files(old_files);
                windows_reset();
                file_io_inject(n, kind.fault);
                creation.run();  // never ends the process
                file_io_reset();
                const bool disk_error = headless_text(3).find("Erreur disque") != std::string::npos;
                const bool error_shown = disk_error && headless_text(4).find("fichiers inchanges") != std::string::npos;
                // Decided but not every file renamed: the next start finishes.
                const bool unfinished =
                    disk_error && headless_text(4).find("termine au demarrage") != std::string::npos;
                const bool success_shown = headless_text(3).find("Fichier cree") != std::string::npos;
                ASSERT_EQ(int(error_shown) + int(unfinished) + int(success_shown), 1)
                    << "call " << n << ": " << headless_text(3) << " / " << headless_text(4);
                ASSERT_EQ(run_files_recover(), 1) << "call " << n;
                const Files now = snapshot(creation.outputs);
                if (unfinished) {
                    ASSERT_TRUE(now == new_files) << "call " << n << ": an unfinished commit not finished";
                    ++unfinished_count;
                } else if (error_shown) {
                    ASSERT_TRUE(now == old_files) << "call " << n << ": error shown but files changed";
                    ++errors;
                } else {
                    ASSERT_TRUE(now == new_files) << "call " << n << ": success shown but not the new files";
                    ++successes;
                }
                ASSERT_TRUE(leftovers().empty()) << "call " << n << ": " << leftovers().front();
            }
            EXPECT_GT(errors, 0);
            std::cout << "[ io fault ] " << creation.what << ", " << kind.what << ": " << calls + 1
                      << " faults injected, " << errors << " errors shown (old files), " << unfinished_count
                      << " commits finished at the next start, " << successes << " runs unharmed\n";
        }
    }
}

// A file size limit: each limit from a few bytes up to past the new files,
// in a child process so that the limit does not reach the test runner.
TEST_F(RunFiles, AFileSizeLimitShowsAnErrorAndLeavesTheOldFiles) {
    for (const CreationRun& creation : creation_runs()) {
        SCOPED_TRACE(creation.what);
        Files old_files, new_files;
        prepare(creation, old_files, new_files);
        size_t largest = 0;
        for (const auto& [name, bytes] : new_files) largest = std::max(largest, bytes.size());
        int errors = 0, successes = 0;
        for (rlim_t limit = 16; limit <= largest * 2; limit = limit * 3 / 2 + 1) {
            put_files(old_files);
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit r{limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(10);
                headless_start();
                windows_reset();
                creation.run();
                const bool error_shown = headless_text(3).find("Erreur") != std::string::npos;
                const bool success_shown = headless_text(3).find("Fichier cree") != std::string::npos;
                ::_exit(error_shown ? 20 : success_shown ? 21 : 22);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit << ": status " << status;
            const int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 20 || code == 21) << "limit " << limit << ": exit " << code;
            ASSERT_EQ(run_files_recover(), 1);
            const Files now = snapshot(creation.outputs);
            if (code == 20) {
                // The airport and state runs index the previous text file
                // when theirs cannot be written: the old files, or at most
                // the indexes rebuilt from the old text, which are the same.
                ASSERT_TRUE(now == old_files) << "limit " << limit << ": error shown but files changed";
                ++errors;
            } else {
                ASSERT_TRUE(now == new_files) << "limit " << limit;
                ++successes;
            }
            ASSERT_TRUE(leftovers().empty()) << "limit " << limit << ": " << leftovers().front();
        }
        EXPECT_GT(errors, 0);
        EXPECT_GT(successes, 0);
        std::cout << "[ fsize    ] " << creation.what << ": " << errors + successes << " limits, " << errors
                  << " errors shown, " << successes << " runs whole\n";
    }
}

// ---------------------------------------------------------------------------
// Recovery on its own.

TEST_F(RunFiles, RecoveryFinishesAJournalledCommitAndDropsStrayFiles) {
    // A commit killed after its first rename: the journal names three files,
    // one in place already, two still under their temporary names.
    write_whole_file(AIRPORT_FILE, "new text");
    write_whole_file(std::string(CODE_INDEX_FILE) + ".tmp", "new code index");
    write_whole_file(CODE_INDEX_FILE, "old code index");
    write_whole_file(std::string(AIRPORT_COUNTRY_INDEX_FILE) + ".tmp", "new country index");
    write_whole_file(RUN_JOURNAL_FILE,
                     std::string(AIRPORT_FILE) + "\n" + CODE_INDEX_FILE + "\n" + AIRPORT_COUNTRY_INDEX_FILE + "\n");
    ASSERT_EQ(run_files_recover(), 1);
    EXPECT_EQ(read_whole_file(AIRPORT_FILE), "new text");
    EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), "new code index");
    EXPECT_EQ(read_whole_file(AIRPORT_COUNTRY_INDEX_FILE), "new country index");
    EXPECT_TRUE(leftovers().empty());

    // A run killed before its commit: no journal, so its files are stray.
    write_whole_file(std::string(STATE_FILE) + ".tmp", "half a state file");
    write_whole_file(std::string(STATE_INDEX_FILE) + ".tmp", "half an index");
    write_whole_file(STATE_FILE, "old states");
    ASSERT_EQ(run_files_recover(), 1);
    EXPECT_EQ(read_whole_file(STATE_FILE), "old states");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(RunFiles, AJournalNeverRenamesAnythingButTheRunsOwnFiles) {
    // Names that are not a run's outputs, and a temporary file that is a link.
    write_whole_file("aeroports.conf", "scrambled_password=kept");
    write_whole_file("aeroports.conf.tmp", "scrambled_password=planted");
    write_whole_file("elsewhere", "not ours");
    std::filesystem::create_symlink("elsewhere", std::string(STATE_FILE) + ".tmp");
    write_whole_file(STATE_FILE, "old states");
    write_whole_file(RUN_JOURNAL_FILE, "aeroports.conf\n../x\n" + std::string(STATE_FILE) + "\n");
    ASSERT_EQ(run_files_recover(), 1);
    EXPECT_EQ(read_whole_file("aeroports.conf"), "scrambled_password=kept");
    EXPECT_EQ(read_whole_file(STATE_FILE), "old states");
    EXPECT_EQ(read_whole_file("elsewhere"), "not ours");
    EXPECT_FALSE(std::filesystem::exists(RUN_JOURNAL_FILE));
}

TEST_F(RunFiles, ARunDoesNotStartWhileAJournalCannotBeFinished) {
    // The rename of a journalled file keeps failing: the run must not start,
    // or its own unfinished files would later be taken for the journal's.
    write_whole_file(std::string(CODE_INDEX_FILE) + ".tmp", "new code index");
    write_whole_file(RUN_JOURNAL_FILE, std::string(CODE_INDEX_FILE) + "\n");
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    file_io_inject(1, FileIoFault::fail_from);
    run_airport_creation();
    file_io_reset();
    EXPECT_NE(headless_text(3).find("Erreur disque"), std::string::npos) << headless_text(3);
    EXPECT_TRUE(std::filesystem::exists(RUN_JOURNAL_FILE));
    EXPECT_FALSE(std::filesystem::exists(AIRPORT_FILE));
    // Once the disk is well again, the next run finishes the old commit first.
    windows_reset();
    run_airport_creation();
    EXPECT_NE(headless_text(3).find("Fichier cree"), std::string::npos) << headless_text(3);
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// One failure, once, at one call of a commit or of its recovery: the outcome
// that failure gives, then what the next recovery makes of it.

TEST_F(RunFiles, OneFailureInACommitOrItsRecoveryLeavesAWholeSet) {
    const std::string temp = std::string(CODE_INDEX_FILE) + ".tmp";
    const struct {
        const char* what;
        bool recovery;  // a commit left half done, then recovered; else a commit
        FileIoCall call;
        long nth;
        FileIoFault fault;
        int result;         // of the commit or of the recovery
        const char* after;  // the index file then
        bool journal;       // the journal then
    } cases[] = {
        {"recovery, its rename fails once", true, FileIoCall::rename, 1, FileIoFault::fail_once, 0, "old", true},
        {"recovery, every rename fails", true, FileIoCall::rename, 1, FileIoFault::fail_from, 0, "old", true},
        {"recovery, the journal's removal fails", true, FileIoCall::unlink, 1, FileIoFault::fail_once, 0, "new", true},
        {"commit, the first sync (the journal's) fails", false, FileIoCall::fsync, 1, FileIoFault::fail_once, 0, "old",
         false},
        {"commit, the journal's rename fails", false, FileIoCall::rename, 1, FileIoFault::fail_once, 0, "old", false},
        {"commit, a file's rename fails once: tried again", false, FileIoCall::rename, 2, FileIoFault::fail_once, 1,
         "new", false},
        {"commit, a file's rename keeps failing", false, FileIoCall::rename, 2, FileIoFault::fail_from, -1, "old",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& n : leftovers()) std::filesystem::remove(n);
        write_whole_file(CODE_INDEX_FILE, "old");
        int result;
        if (c.recovery) {
            write_whole_file(temp, "new");
            write_whole_file(RUN_JOURNAL_FILE, std::string(CODE_INDEX_FILE) + "\n");
            file_io_inject_call(c.call, c.nth, c.fault);
            result = run_files_recover();
        } else {
            ::CreationRun run;  // the open run, not a menu's run of this file
            ASSERT_EQ(run_files_begin(run), 1);
            write_whole_file(temp, "new");
            run_files_enrol(run, CODE_INDEX_FILE);
            file_io_inject_call(c.call, c.nth, c.fault);
            result = run_files_commit(run);
        }
        file_io_reset();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), c.after);
        EXPECT_EQ(std::filesystem::exists(RUN_JOURNAL_FILE), c.journal);
        // A journal kept holds what it needs: the next recovery puts the new
        // file in place; without one, the old file stays.
        ASSERT_EQ(run_files_recover(), 1);
        EXPECT_EQ(read_whole_file(CODE_INDEX_FILE), c.journal || c.result == 1 ? "new" : "old");
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
}

// A file that the run wrote and that is gone (or empty) when it is read back
// or put in place: the run fails and keeps the old files, never "0 entries"
// made and nothing replaced.
TEST_F(RunFiles, AFileTheRunWroteThatVanishesFailsTheRun) {
    const std::string airport_temp = std::string(AIRPORT_FILE) + ".tmp";
    const struct {
        const char* what;
        void (*between)(const std::string& airport_temp);  // done between the text file and its index
        void (*before_commit)();
    } cases[] = {
        {"the text file before its index is built", [](const std::string& t) { std::filesystem::remove(t); }, [] {}},
        {"the text file emptied before its index is built",
         [](const std::string& t) { std::filesystem::resize_file(t, 0); }, [] {}},
        {"an index before the commit", [](const std::string&) {},
         [] { std::filesystem::remove(std::string(CODE_INDEX_FILE) + ".tmp"); }},
        {"the text file cut short after its indexes, before the commit", [](const std::string&) {},
         [] { std::filesystem::resize_file(std::string(AIRPORT_FILE) + ".tmp", 10); }},
    };
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    run_airport_creation();
    const std::vector<std::string> outputs = creation_runs()[0].outputs;
    const Files old_files = snapshot(outputs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::CreationRun run;  // the open run, not a menu's run of this file
        ASSERT_EQ(run_files_begin(run), 1);
        ASSERT_EQ(build_airport_file(STATION_LIST_FILE, &run), 1);
        c.between(airport_temp);
        build_code_index(airport_temp.c_str(), &run);
        build_airport_state_index(airport_temp.c_str(), &run);
        build_airport_country_index(airport_temp.c_str(), &run);
        c.before_commit();
        EXPECT_EQ(run_files_commit(run), 0);
        EXPECT_NE(run.error, 0);
        EXPECT_TRUE(snapshot(outputs) == old_files);
        EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    }
}

}  // namespace
