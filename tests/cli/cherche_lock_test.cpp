// Creation runs and searches of several processes in one folder: the folder's
// lock lets one run write at a time and every search read one whole set, the
// old one or the new one; a run that another holds back says so and changes
// nothing; and a run whose disk fails (full, past the file size limit, a
// rename refused after the journal) says what the folder then holds.
//
// The concurrency tests run real processes of the built program. Their size
// comes from AEROPORTS_LOCK_RUNS (creation runs per loop, 20 by default);
// each prints its figures (runs, answers checked, mixes found) on a line of
// its own for the campaign in docs/reliability.md.
#include "cherche_test_support.h"

#include "store/folder_lock.h"
#include "store/run_files.h"
#include "files/file_io.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

using namespace cli_test;

namespace {

const std::vector<std::string> OUTPUTS = {"aeroports.txt",     "etats.txt", "aeroportsOACI.idx", "aeroportsStates.idx",
                                          "aeroportsPays.idx", "etats.idx", "pays.idx"};

int runs_per_loop() {
    const char* runs = std::getenv("AEROPORTS_LOCK_RUNS");
    const int n = runs && *runs ? std::atoi(runs) : 20;
    return n > 0 ? n : 20;
}

std::map<std::string, std::string> outputs_of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& n : OUTPUTS) files[n] = read_file(folder / n);
    return files;
}

// Names of the folder's temporary files (a run's, or a journal's), with their sizes.
std::map<std::string, uintmax_t> temporaries_of(const fs::path& folder) {
    std::map<std::string, uintmax_t> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found[name] = e.file_size();
        if (name == RUN_JOURNAL_FILE) found[name] = e.file_size();
    }
    return found;
}

// Replaces the station list in one rename, so that a run reads one list whole.
void put_list(const fs::path& folder, const std::string& bytes) {
    const fs::path temp = folder / "liste.nouvelle";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    fs::rename(temp, folder / "aeroports_base.txt");
}

// The queries the searchers ask, each with its answer on a given set.
const std::vector<std::vector<std::string>> QUERIES = {
    {"code", "XWSF"}, {"code", "LFPG"}, {"pays", "US"}, {"etat", "US", "NY"}, {"tous"}, {"--json", "code", "KJFK"},
};

struct Answer {
    int status;
    std::string out;
    bool operator==(const Answer& o) const { return status == o.status && out == o.out; }
};

Answer answer_of(const Outcome& o) { return {o.status, o.out}; }

// One station list's whole set: what creer prints on it and each query's answer.
struct Set {
    std::string list;
    Answer creation;
    std::vector<Answer> answers;
};

Set make_set(const fs::path& folder, const std::string& list) {
    Set s;
    s.list = list;
    put_list(folder, list);
    s.creation = answer_of(run_program(folder, {"creer"}));
    EXPECT_EQ(s.creation.status, 0);
    for (const auto& q : QUERIES) s.answers.push_back(answer_of(run_program(folder, q)));
    return s;
}

// The program as a child in folder, killed if it outlives HANG_BOUND_MS
// (its status then TIMED_OUT): for runs that meet a lock another holds.
Outcome run_bounded(const fs::path& folder, const std::vector<std::string>& args) {
    return run_child(program_child(folder, args), HANG_BOUND_MS);
}

// The figures of a campaign, shared by its threads.
struct Tally {
    std::mutex mutex;
    int runs = 0, runs_made = 0, runs_refused = 0, starved = 0, answers = 0, mixes = 0;
    std::vector<std::string> faults;  // the first few, for the message
    // Keeps a fault's text among the first few; takes the mutex itself.
    void fault(const std::string& what) {
        std::lock_guard<std::mutex> hold(mutex);
        if (faults.size() < 5) faults.push_back(what);
    }
    std::string report(const char* name) const {
        return std::string(name) + ": " + std::to_string(runs) + " creation runs (" + std::to_string(runs_made) +
               " made, " + std::to_string(runs_refused) + " refused as another ran, " + std::to_string(starved) +
               " starved by searches), " + std::to_string(answers) + " answers checked, " + std::to_string(mixes) +
               " mixes found";
    }
};

// Asks every query in turn until stop, each answer checked against the sets.
void search_loop(const fs::path& folder, const std::vector<const Set*>& sets, const std::atomic<bool>& stop,
                 Tally& tally) {
    while (!stop) {
        for (size_t q = 0; q < QUERIES.size() && !stop; ++q) {
            const Outcome got = run_bounded(folder, QUERIES[q]);
            bool known = false;
            for (const Set* s : sets) known = known || answer_of(got) == s->answers[q];
            {
                std::lock_guard<std::mutex> hold(tally.mutex);
                ++tally.answers;
                if (!known) ++tally.mixes;
            }
            if (!known)
                tally.fault(describe(QUERIES[q]) + " -> " + std::to_string(got.status) + "\n" + got.out.substr(0, 300) +
                            got.err);
        }
    }
}

// A creation run's outcome: its own set made and told, or the refusal of a
// run held back by another, which then changed nothing. A run held back by
// the searches for its whole wait is starved; anything else (a count of 0
// reported as made, a wrong count, an error) is a fault.
void check_run(const Outcome& got, const Set& own, Tally& tally) {
    bool faulty = false;
    {
        std::lock_guard<std::mutex> hold(tally.mutex);
        ++tally.runs;
        if (answer_of(got) == own.creation) {
            ++tally.runs_made;
        } else if (got.status == CHERCHE_NOT_WRITTEN && got.err.find(FOLDER_BUSY_TEXT) != std::string::npos) {
            ++tally.runs_refused;
        } else if (got.status == CHERCHE_NOT_WRITTEN && got.err.find(FOLDER_HELD_TEXT) != std::string::npos) {
            ++tally.starved;
            faulty = true;
        } else {
            ++tally.mixes;
            faulty = true;
        }
    }
    if (faulty) tally.fault("creer -> " + std::to_string(got.status) + "\n" + got.out + got.err);
}

class ChercheLock : public ::testing::Test {
protected:
    TempFolder folder;
    std::string golden_list, sample_list;
    void SetUp() override {
        folder.copy_sample();
        golden_list = read_file(fs::path(AEROPORTS_SOURCE_DIR) / "tests" / "data" / "golden_stations.txt");
        sample_list = read_file(folder.path() / "aeroports_base.txt");
    }
};

// One creation loop alternating two lists beside search loops: every
// answer one whole set's, every run made.
void creation_loop_beside(const fs::path& folder, const std::string& golden_list, const std::string& sample_list,
                          int search_loops) {
    const Set a = make_set(folder, golden_list);
    const Set b = make_set(folder, sample_list);
    // Each query tells the two sets apart, or the test could not see a mix.
    for (size_t q = 0; q < QUERIES.size(); ++q)
        if (q != 2 && q != 3) {
            EXPECT_FALSE(a.answers[q] == b.answers[q]) << describe(QUERIES[q]);
        }
    Tally tally;
    std::atomic<bool> stop{false};
    std::vector<std::thread> searchers;
    for (int i = 0; i < search_loops; ++i) searchers.emplace_back([&] { search_loop(folder, {&a, &b}, stop, tally); });
    const int runs = runs_per_loop();
    for (int i = 0; i < runs; ++i) {
        const Set& own = i % 2 ? b : a;
        put_list(folder, own.list);
        check_run(run_bounded(folder, {"creer"}), own, tally);
    }
    stop = true;
    for (std::thread& t : searchers) t.join();
    std::cout << tally.report(("one creation loop, " + std::to_string(search_loops) + " search loops").c_str())
              << std::endl;
    for (const std::string& f : tally.faults) ADD_FAILURE() << f;
    EXPECT_EQ(tally.mixes, 0);
    EXPECT_EQ(tally.starved, 0);
    EXPECT_EQ(tally.runs_made, runs);
    EXPECT_GT(tally.answers, 0);
    EXPECT_TRUE(temporaries_of(folder).empty());
}

TEST_F(ChercheLock, SearchesDuringACreationLoopOnTwoListsReadOneWholeSet) {
    creation_loop_beside(folder.path(), golden_list, sample_list, 3);
}

TEST_F(ChercheLock, ManySearchLoopsNeitherStarveTheCreationLoopNorSeeAMix) {
    creation_loop_beside(folder.path(), golden_list, sample_list, 8);
}

TEST_F(ChercheLock, TwoCreationLoopsAtOnceEachMakeTheirSetOrSaySo) {
    const Set s = make_set(folder.path(), sample_list);
    const auto whole = outputs_of(folder.path());
    Tally tally;
    std::atomic<bool> stop{false};
    std::thread searcher([&] { search_loop(folder.path(), {&s}, stop, tally); });
    const int runs = runs_per_loop();
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            for (int i = 0; i < runs; ++i) check_run(run_bounded(folder.path(), {"creer"}), s, tally);
        });
    for (std::thread& t : writers) t.join();
    stop = true;
    searcher.join();
    std::cout << tally.report("two creation loops, one search loop") << std::endl;
    for (const std::string& f : tally.faults) ADD_FAILURE() << f;
    EXPECT_EQ(tally.mixes, 0);
    EXPECT_EQ(tally.starved, 0);
    EXPECT_EQ(tally.runs, 2 * runs);
    // The last run's set, whole: every file as one run writes it.
    EXPECT_TRUE(outputs_of(folder.path()) == whole);
    EXPECT_TRUE(temporaries_of(folder.path()).empty());
}

// 1 when some process holds the folder's lock exclusively now.
bool lock_taken(const fs::path& folder) {
    const int fd = ::open((folder / FOLDER_LOCK_FILE).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

// Starts creer in folder and stops it (SIGSTOP) while it holds the lock with
// a file of its own written, into run (which kills and reaps it if the test
// ends first); its standard error goes to err_path. The run has a process
// group of its own, so that only the test stops and continues it. The run's
// files, or none when no run could be caught in 50 tries.
std::map<std::string, uintmax_t> stop_a_run(const fs::path& folder, ChildGuard& run, const std::string& err_path) {
    std::map<std::string, uintmax_t> its_files;
    for (int attempt = 0; attempt < 50 && its_files.empty(); ++attempt) {
        ChildRun child = program_child(folder, {"creer"});
        child.stderr_path = err_path;
        child.before_chdir = own_process_group;
        run.pid = start_child(child);
        if (run.pid <= 0) break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_BOUND_MS);
        for (;;) {
            if (lock_taken(folder) && !temporaries_of(folder).empty()) {
                ::kill(run.pid, SIGSTOP);
                int status = 0;
                if (::waitpid(run.pid, &status, WUNTRACED) != run.pid || !WIFSTOPPED(status)) {
                    run.pid = -1;  // it ended first
                    break;
                }
                if (lock_taken(folder)) its_files = temporaries_of(folder);
                break;
            }
            if (::waitpid(run.pid, nullptr, WNOHANG) == run.pid) {
                run.pid = -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "creer neither took the lock nor ended";
                return its_files;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (its_files.empty() && run.pid > 0) {
            ::kill(run.pid, SIGCONT);
            if (wait_child(run.release(), HANG_BOUND_MS) == TIMED_OUT) ADD_FAILURE() << "creer did not end";
        }
    }
    return its_files;
}

// The large list, so that a run holds the lock long enough to be caught.
fs::path large_list_folder() { return fs::path(AEROPORTS_SOURCE_DIR) / ".." / "shared" / "data" / "grand"; }

TEST_F(ChercheLock, WhileARunIsStoppedOthersWaitThenSaySoAndRemoveNothing) {
    const fs::path grand = large_list_folder();
    if (!fs::exists(grand / "aeroports_base.txt")) GTEST_SKIP() << "no large list in " << grand;
    make_set(folder.path(), golden_list);
    const auto old_files = outputs_of(folder.path());
    put_list(folder.path(), read_file(grand / "aeroports_base.txt"));
    TempFolder catcher;
    ChildGuard run;
    const std::map<std::string, uintmax_t> its_files = stop_a_run(folder.path(), run, catcher.file("err"));
    ASSERT_FALSE(its_files.empty()) << "no run caught holding the lock";
    // A search and a second run at once: each waits its bound, then says so.
    Outcome search{}, second{};
    std::thread t1([&] { search = run_bounded(folder.path(), {"code", "XWSF"}); });
    std::thread t2([&] { second = run_bounded(folder.path(), {"creer"}); });
    t1.join();
    t2.join();
    EXPECT_EQ(search.status, CHERCHE_NOT_WRITTEN);
    EXPECT_NE(search.err.find(FOLDER_BUSY_TEXT), std::string::npos) << search.err;
    EXPECT_EQ(search.out, "");
    EXPECT_EQ(second.status, CHERCHE_NOT_WRITTEN);
    EXPECT_NE(second.err.find(FOLDER_BUSY_TEXT), std::string::npos) << second.err;
    // The stopped run's files are untouched, the old set in place.
    EXPECT_TRUE(temporaries_of(folder.path()) == its_files);
    EXPECT_TRUE(outputs_of(folder.path()) == old_files);
    ::kill(run.pid, SIGCONT);
    const int status = wait_child(run.release(), HANG_BOUND_MS);
    ASSERT_NE(status, TIMED_OUT);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(temporaries_of(folder.path()).empty());
    const Outcome lfpg = run_program(folder.path(), {"code", "LFPG"});
    EXPECT_EQ(lfpg.status, 0) << lfpg.err;
}

// The name removed under a stopped run: the run still holds the folder
// (its gate is the folder itself), so the others wait as before and no
// search's recovery removes its files; resumed, the run sees that its lock
// file is gone before its commit, says so and keeps the old set.
TEST_F(ChercheLock, ARunWhoseLockFileIsRemovedKeepsOthersOutThenAbandonsItsCommit) {
    const fs::path grand = large_list_folder();
    if (!fs::exists(grand / "aeroports_base.txt")) GTEST_SKIP() << "no large list in " << grand;
    make_set(folder.path(), golden_list);
    const auto old_files = outputs_of(folder.path());
    put_list(folder.path(), read_file(grand / "aeroports_base.txt"));
    TempFolder catcher;
    ChildGuard run;
    const std::map<std::string, uintmax_t> its_files = stop_a_run(folder.path(), run, catcher.file("err"));
    ASSERT_FALSE(its_files.empty()) << "no run caught holding the lock";
    fs::remove(folder.path() / FOLDER_LOCK_FILE);
    Outcome search{}, second{};
    std::thread t1([&] { search = run_bounded(folder.path(), {"code", "XWSF"}); });
    std::thread t2([&] { second = run_bounded(folder.path(), {"creer"}); });
    t1.join();
    t2.join();
    for (const Outcome* o : {&search, &second}) {
        EXPECT_EQ(o->status, CHERCHE_NOT_WRITTEN) << o->err;
        EXPECT_NE(o->err.find(FOLDER_BUSY_TEXT), std::string::npos) << o->err;
        EXPECT_EQ(o->out, "");
    }
    EXPECT_TRUE(temporaries_of(folder.path()) == its_files);
    EXPECT_TRUE(outputs_of(folder.path()) == old_files);
    EXPECT_FALSE(fs::exists(folder.path() / FOLDER_LOCK_FILE)) << "a waiter made a lock file of its own";
    ::kill(run.pid, SIGCONT);
    const int status = wait_child(run.release(), HANG_BOUND_MS);
    EXPECT_EQ(status, CHERCHE_NOT_WRITTEN);
    const std::string told = read_file(catcher.file("err"));
    EXPECT_NE(told.find(FOLDER_LOCK_LOST_TEXT), std::string::npos) << told;
    EXPECT_NE(told.find("les anciens fichiers restent en place"), std::string::npos) << told;
    EXPECT_TRUE(outputs_of(folder.path()) == old_files);
    EXPECT_TRUE(temporaries_of(folder.path()).empty());
    // The next run takes the lock on a new file and goes through.
    const Outcome again = run_program(folder.path(), {"creer"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::exists(folder.path() / FOLDER_LOCK_FILE));
}

// In this process, through the fault layer: the lock file's flock fails
// once (as on a file system without locks): told as such, never as a
// creation under way; the search answers, the creation changes nothing.
TEST_F(ChercheLock, ALockCallThatFailsIsToldAndOnlyTheCreationRefuses) {
    make_set(folder.path(), golden_list);
    const auto old_files = outputs_of(folder.path());
    put_list(folder.path(), sample_list);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* then;
    } cases[] = {
        {{"code", "XWSF"}, 0, " : recherche sans verrou"},
        {{"creer"}, CHERCHE_NOT_WRITTEN, " : rien n'a ete cree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.args));
        file_io_inject_call(FileIoCall::lock, 2, FileIoFault::fail_once);
        const Outcome got = run_here(folder.path(), c.args);
        file_io_reset();
        EXPECT_EQ(got.status, c.status) << got.err;
        EXPECT_NE(got.err.find(std::string(FOLDER_LOCK_FAILED_TEXT) + " (erreur d'entree-sortie)" + c.then),
                  std::string::npos)
            << got.err;
        EXPECT_EQ(got.err.find(FOLDER_BUSY_TEXT), std::string::npos) << got.err;
        EXPECT_TRUE(outputs_of(folder.path()) == old_files);
        EXPECT_TRUE(temporaries_of(folder.path()).empty());
    }
}

// --- A run whose disk fails --------------------------------------------------

// The built creer as a child with a file size limit (in bytes).
Outcome creer_with_size_limit(const fs::path& folder, rlim_t limit) {
    ChildRun child = program_child(folder, {"creer"});
    child.after_chdir = [limit] {
        // As a shell's ulimit -f leaves it: the signal at its default.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit r{limit, limit};
        return ::setrlimit(RLIMIT_FSIZE, &r) != 0 ? 125 : 0;
    };
    return run_child(child);
}

TEST_F(ChercheLock, PastTheFileSizeLimitCreerSaysSoAndKeepsTheOldSet) {
    make_set(folder.path(), golden_list);
    const auto old_files = outputs_of(folder.path());
    put_list(folder.path(), sample_list);
    const Outcome got = creer_with_size_limit(folder.path(), 64 * 1024);
    EXPECT_EQ(got.status, CHERCHE_NOT_WRITTEN) << got.err;
    EXPECT_NE(got.err.find("taille de fichier limite atteinte"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("les anciens fichiers restent en place"), std::string::npos) << got.err;
    EXPECT_TRUE(outputs_of(folder.path()) == old_files);
    EXPECT_TRUE(temporaries_of(folder.path()).empty());
}

TEST_F(ChercheLock, OnAFullDiskCreerSaysSoFreesItsSpaceAndKeepsTheOldSet) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
    TempFolder mount_point;
    if (::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount_point.path()};
    const fs::path data = mount_point.path();
    fs::copy_file(folder.path() / "pays.txt", data / "pays.txt");
    make_set(data, golden_list);
    put_list(data, sample_list);
    const auto old_files = outputs_of(data);
    // What space is left filled but for a little, less than the new set needs.
    {
        std::ofstream filler(data / "remplissage", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    fs::resize_file(data / "remplissage", fs::file_size(data / "remplissage") - 64 * 1024);
    const Outcome got = run_program(data, {"creer"});
    EXPECT_EQ(got.status, CHERCHE_NOT_WRITTEN) << got.err;
    EXPECT_NE(got.err.find("disque plein"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("les anciens fichiers restent en place"), std::string::npos) << got.err;
    EXPECT_TRUE(outputs_of(data) == old_files);
    EXPECT_TRUE(temporaries_of(data).empty());
    // The space is back: the same run, with room, makes the set.
    fs::remove(data / "remplissage");
    EXPECT_EQ(run_program(data, {"creer"}).status, 0);
}

// In this process, through the fault layer: renames refused once the journal
// is in place (an immutable file, another user's).
TEST_F(ChercheLock, RenamesRefusedAfterTheJournalAreToldAndSearchesRefusedUntilRecovered) {
    make_set(folder.path(), golden_list);
    put_list(folder.path(), sample_list);
    // The journal's own rename is the first; every one after fails.
    file_io_inject_call(FileIoCall::rename, 2, FileIoFault::fail_from);
    const Outcome made = run_here(folder.path(), {"creer"});
    EXPECT_EQ(made.status, CHERCHE_NOT_WRITTEN);
    EXPECT_NE(made.err.find("n'ont pas tous pu etre mis en place"), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("les recherches sont refusees"), std::string::npos) << made.err;
    EXPECT_TRUE(fs::exists(folder.path() / RUN_JOURNAL_FILE));
    // Nothing answered from the mix, and the next run will not start over it.
    for (const std::vector<std::string>& q : {std::vector<std::string>{"code", "LFPG"}, {"tous"}}) {
        const Outcome refused = run_here(folder.path(), q);
        EXPECT_EQ(refused.status, CHERCHE_NOT_WRITTEN) << describe(q);
        EXPECT_EQ(refused.out, "") << describe(q);
        EXPECT_NE(refused.err.find("fichiers incoherents: relancez la creation"), std::string::npos) << refused.err;
    }
    const Outcome again = run_here(folder.path(), {"creer"});
    EXPECT_EQ(again.status, CHERCHE_NOT_WRITTEN);
    EXPECT_TRUE(fs::exists(folder.path() / RUN_JOURNAL_FILE));
    // The renames work again: the next search finishes the set, then answers
    // from it.
    file_io_reset();
    const Outcome lfpg = run_here(folder.path(), {"code", "LFPG"});
    EXPECT_EQ(lfpg.status, 0) << lfpg.err;
    EXPECT_FALSE(fs::exists(folder.path() / RUN_JOURNAL_FILE));
    EXPECT_TRUE(temporaries_of(folder.path()).empty());
    const Outcome whole = run_program(folder.path(), {"tous"});
    put_list(folder.path(), sample_list);
    ASSERT_EQ(run_program(folder.path(), {"creer"}).status, 0);
    EXPECT_EQ(run_program(folder.path(), {"tous"}).out, whole.out);
}

}  // namespace
