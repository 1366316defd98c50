// The files a creation reads or holds rather than writes (the station and
// country lists, the folder's lock, the journal of an interrupted commit),
// each made to fail once through the fault layer, in this process: the run
// ends with the status a script can act on, says why, and leaves every file
// of the folder as it was. A list removed between the run's first look at it
// and its builder's open (as by another process) is told as such: the
// country list is status 3 with the airport and state files replaced, as
// the creation menu replaces them; the station list leaves a text file
// unmade, so nothing is replaced (status 4).
#include "cherche_test_support.h"

#include "store/folder_lock.h"
#include "store/run_files.h"
#include "files/file_io.h"

using namespace cli_test;

namespace {

// A station list other than the one the set was built from, so that a run
// that went through would change the set.
std::string shorter_list(const fs::path& list) {
    const std::vector<std::string> lines = split_lines(read_file(list));
    std::string text;
    for (size_t i = 0; i < lines.size() && i < 3000; ++i) text += lines[i] + "\n";
    return text;
}

class ChercheReadFaults : public ::testing::Test {
protected:
    void SetUp() override {
        folder.copy_sample();
        const Outcome made = run_here(folder.path(), {"creer"});
        ASSERT_EQ(made.status, 0) << made.err;
        lists[0] = read_file(folder.path() / "aeroports_base.txt");
        lists[1] = shorter_list(folder.path() / "aeroports_base.txt");
    }
    void TearDown() override { file_io_reset(); }

    // Puts the station list that the set was not built from in place, so that
    // a run that went through would change the set.
    void change_list() {
        built = 1 - built;
        std::ofstream(folder.path() / "aeroports_base.txt", std::ios::binary | std::ios::trunc) << lists[built];
    }

    // What a commit killed after its journal leaves: the journal, and the new
    // airport file still under its temporary name.
    void leave_interrupted_commit() const {
        std::ofstream(folder.path() / RUN_JOURNAL_FILE, std::ios::binary) << "aeroports.txt\n";
        std::ofstream(folder.path() / "aeroports.txt.tmp", std::ios::binary)
            << read_file(folder.path() / "aeroports.txt").substr(0, 200);
    }

    std::string lists[2];
    int built = 0;  // the list the set was built from
    TempFolder folder;
};

const std::vector<std::string> UNCHANGED = {};
// What a run that loses the country list on the way still puts in place.
const std::vector<std::string> AIRPORTS_AND_STATES = {"aeroports.txt",       "aeroportsOACI.idx", "aeroportsPays.idx",
                                                      "aeroportsStates.idx", "etats.idx",         "etats.txt"};

constexpr const char NOTHING_REPLACED[] = " : rien n'a ete remplace, les anciens fichiers restent en place";

struct ReadFault {
    const char* what;
    FileIoCall call;
    const char* file;
    long nth;  // of that file's calls of that kind: 1 for the look before the lock, 2 for the builder's
    FileIoFault fault;
    bool interrupted;  // an interrupted commit waits in the folder
    int status;
    std::string told;                         // a part of the message
    const std::vector<std::string>& changed;  // the files that the run replaces
};

TEST_F(ChercheReadFaults, EachReadOrOpenThatFailsIsToldAndChangesNothing) {
    const std::string lock_failed =
        std::string(FOLDER_LOCK_FAILED_TEXT) + " (erreur d'entree-sortie) : rien n'a ete cree";
    const std::string interrupted = "une creation interrompue n'a pas pu etre terminee : rien n'a ete cree";
    const ReadFault cases[] = {
        {"the lock's open", FileIoCall::open_read, FOLDER_LOCK_FILE, 1, FileIoFault::fail_once, false, 4, lock_failed,
         UNCHANGED},
        {"the journal's open", FileIoCall::open_read, RUN_JOURNAL_FILE, 1, FileIoFault::fail_once, true, 4, interrupted,
         UNCHANGED},
        {"the journal's read", FileIoCall::read, RUN_JOURNAL_FILE, 1, FileIoFault::fail_once, true, 4, interrupted,
         UNCHANGED},
        {"the station list's first look", FileIoCall::open_read, "aeroports_base.txt", 1, FileIoFault::fail_once, false,
         3, "aeroports_base.txt : rien n'a ete cree", UNCHANGED},
        {"the station list's open", FileIoCall::open_read, "aeroports_base.txt", 2, FileIoFault::fail_once, false, 4,
         NOTHING_REPLACED, UNCHANGED},
        {"the station list vanishing", FileIoCall::open_read, "aeroports_base.txt", 2, FileIoFault::missing, false, 4,
         NOTHING_REPLACED, UNCHANGED},
        {"the station list's read", FileIoCall::read, "aeroports_base.txt", 1, FileIoFault::fail_once, false, 4,
         NOTHING_REPLACED, UNCHANGED},
        {"the country list's first look", FileIoCall::open_read, "pays.txt", 1, FileIoFault::fail_once, false, 3,
         "pays.txt : rien n'a ete cree", UNCHANGED},
        {"the country list vanishing", FileIoCall::open_read, "pays.txt", 2, FileIoFault::missing, false, 3,
         "fichier introuvable : pays.txt\n", AIRPORTS_AND_STATES},
        {"the country list's read", FileIoCall::read, "pays.txt", 1, FileIoFault::fail_once, false, 4, NOTHING_REPLACED,
         UNCHANGED},
    };
    for (const ReadFault& c : cases) {
        SCOPED_TRACE(c.what);
        change_list();
        if (c.interrupted) leave_interrupted_commit();
        const auto before = folder_snapshot(folder.path());
        file_io_inject_named(c.call, c.file, c.nth, c.fault);
        const Outcome got = run_here(folder.path(), {"creer"});
        const long struck = file_io_calls();
        file_io_reset();
        EXPECT_GE(struck, c.nth) << "the fault was never reached";
        EXPECT_EQ(got.status, c.status) << got.err;
        EXPECT_NE(got.err.find(c.told), std::string::npos) << got.err;
        const auto after = folder_snapshot(folder.path());
        std::vector<std::string> changed;
        for (const auto& [name, bytes] : before)
            if (!after.count(name) || after.at(name) != bytes) changed.push_back(name);
        for (const auto& [name, bytes] : after)
            if (!before.count(name)) changed.push_back(name);
        EXPECT_EQ(changed, c.changed);
        // Without the fault, the same run goes through, an interrupted commit
        // finished first.
        const Outcome again = run_here(folder.path(), {"creer"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_FALSE(fs::exists(folder.path() / RUN_JOURNAL_FILE));
        EXPECT_FALSE(fs::exists(folder.path() / "aeroports.txt.tmp"));
    }
}

// An interrupted commit whose journal cannot be read keeps its new files for
// a later try: a search refuses the folder meanwhile (its tidying and its
// recovery both meet the failing journal), and the first one after that
// puts the files in place.
TEST_F(ChercheReadFaults, AJournalThatCannotBeReadKeepsItsCommitForTheNextTry) {
    leave_interrupted_commit();
    const std::string waiting = read_file(folder.path() / "aeroports.txt.tmp");
    file_io_inject_named(FileIoCall::read, RUN_JOURNAL_FILE, 1, FileIoFault::fail_from);
    const Outcome refused = run_here(folder.path(), {"code", "LFPG"});
    file_io_reset();
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_EQ(read_file(folder.path() / "aeroports.txt.tmp"), waiting);
    EXPECT_TRUE(fs::exists(folder.path() / RUN_JOURNAL_FILE));
    run_here(folder.path(), {"code", "LFPG"});
    EXPECT_EQ(read_file(folder.path() / "aeroports.txt"), waiting);
    EXPECT_FALSE(fs::exists(folder.path() / RUN_JOURNAL_FILE));
    EXPECT_FALSE(fs::exists(folder.path() / "aeroports.txt.tmp"));
}

// A search whose lock file cannot be opened answers without the lock, says
// so, and makes no file.
TEST_F(ChercheReadFaults, ASearchWhoseLockCannotBeOpenedAnswersUnlocked) {
    const Outcome locked = run_here(folder.path(), {"code", "LFPG"});
    ASSERT_EQ(locked.status, 0) << locked.err;
    const auto before = folder_snapshot(folder.path());
    file_io_inject_named(FileIoCall::open_read, FOLDER_LOCK_FILE, 1, FileIoFault::fail_once);
    const Outcome got = run_here(folder.path(), {"code", "LFPG"});
    file_io_reset();
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, locked.out);
    EXPECT_NE(got.err.find(std::string(FOLDER_LOCK_FAILED_TEXT) + " (erreur d'entree-sortie) : recherche sans verrou"),
              std::string::npos)
        << got.err;
    EXPECT_TRUE(folder_snapshot(folder.path()) == before);
}

}  // namespace
