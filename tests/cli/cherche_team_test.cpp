// aeroports-cherche on a team's folder: the data folder named by -C or by
// AEROPORTS_DONNEES (the lock and every file following it), an import that
// cannot empty or shrink the data without --force, the quiet runs of a
// nightly job, and the files of the import named in the order given.
#include "cli_users_support.h"

#include <nlohmann/json.hpp>

#include <sys/file.h>

#include "cherche/cherche_import.h"
#include "store/folder_lock.h"

using namespace cli_test;

namespace {

// Runs the built aeroports-cherche in scratch folders and judges a run by its exit status, its
// output streams and the files it leaves behind. Most tests go through run_with, with_folder
// putting the data folder in front of the command, while names_in, lines_of and folder_snapshot
// read the folders before and after. Two fixtures keep a folder for a whole suite: the sample
// built by creer, which its tests only query, and one full import, which its tests copy before
// changing anything. The rule for a shrinking import is also called directly, without a process.
fs::path opendata(const char* name) { return fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata" / name; }

// The runs start in scratch folders, so these paths resolve there only if AEROPORTS_SOURCE_DIR is
// absolute. The order airports, countries, regions is the one the importer's command line is given
// throughout.
std::vector<std::string> opendata_import() {
    return {"importer", opendata("airports.csv").string(), opendata("countries.csv").string(),
            opendata("regions.csv").string()};
}

// The program run as the test itself in cwd, with env added.
Outcome run_with(const fs::path& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    RunAs how;
    how.env = env;
    return run_as(cwd, "aeroports-cherche", args, how);
}

// Takes args by value, so the caller's list stays as it was and can be run again without the
// option. {"creer"} becomes {"-C", folder, "creer"}: the option stands before the command.
std::vector<std::string> with_folder(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", folder.string()});
    return args;
}

// Lists the lock file too, unlike folder_snapshot, so an empty result proves that not even a lock
// was left. Sorted because a directory iterator gives its entries in no set order, and callers
// compare with a fixed list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts newline characters, so a last line without one is not counted. read_file gives
// "<missing>" for a file it cannot open, which holds no newline: such a file counts as 0 lines
// rather than failing here.
long lines_of(const fs::path& file) {
    const std::string text = read_file(file);
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Adds nothing to SampleFolder but a suite name of its own. The folder is shared by the suite's
// tests, so they must not run creer or importer in it.
class ChercheDataFolder : public SampleFolder {};

// Every command answers from the named folder exactly as it does run
// there, and leaves the current folder as it was: not even a lock file.
TEST_F(ChercheDataFolder, EveryCommandReadsTheNamedFolderAsIfRunThere) {
    // clang-format off
    const std::vector<std::vector<std::string>> commands = {
        {"code", "LFPG"},     {"--json", "pays", "FR"},          {"etat", "US", "CA"},
        {"position", "48 51N", "002 21E"}, {"tous"},              {"nom", "orly"},
        {"iata", "cdg"},      {"distance", "LFPG", "KJFK"},      {"code", "ZZZZ"},
    };
    // clang-format on
    TempFolder elsewhere;
    // Three runs for a command: in the data folder itself as the reference, then from elsewhere
    // with -C and with the variable. The folder elsewhere is shared by all of them, so a file left
    // by any run is still there for the check after the loop.
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(describe(args));
        const Outcome there = run_with(folder(), args);
        for (const bool by_variable : {false, true}) {
            const Outcome got =
                by_variable ? run_with(elsewhere.path(), args, {std::string("AEROPORTS_DONNEES=") + folder().string()})
                            : run_with(elsewhere.path(), with_folder(folder(), args));
            EXPECT_EQ(got.status, there.status) << got.err;
            EXPECT_EQ(got.out, there.out);
            // A failing command may name the folder in its message when run from elsewhere, so its
            // error text can differ from the reference; only its status and standard output are
            // compared.
            if (there.status == 0) {
                EXPECT_EQ(got.err, "");
            }
        }
    }
    EXPECT_TRUE(names_in(elsewhere.path()).empty());
}

// creer and importer write in the named folder; the importer's files are
// the caller's, relative to the folder it was started in.
TEST(ChercheDataFolderWrites, CreerAndImporterWriteInTheNamedFolder) {
    TempFolder caller, target;
    target.copy_sample();
    // The caller's folder is empty and only target holds the lists, so creer can succeed only by
    // reading from target.
    const Outcome made = run_with(caller.path(), with_folder(target.path(), {"creer"}));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(target.path() / "aeroports.txt"));
    EXPECT_TRUE(fs::exists(target.path() / "pays.idx"));
    EXPECT_TRUE(names_in(caller.path()).empty());

    TempFolder imported;
    // Copied under their bare names into the caller's folder alone: the relative arguments below
    // would not be found if the program resolved them against the folder given by -C.
    for (const char* name : {"airports.csv", "countries.csv", "regions.csv"})
        fs::copy_file(opendata(name), caller.path() / name);
    const Outcome got = run_with(
        caller.path(), with_folder(imported.path(), {"importer", "airports.csv", "countries.csv", "regions.csv"}));
    ASSERT_EQ(got.status, 0) << got.err;
    // Counted from the file written, then looked for in the report, so the two must agree.
    const long kept = lines_of(imported.path() / "aeroports.txt");
    EXPECT_GT(kept, 4000);
    // A first import: nothing was in place.
    EXPECT_NE(got.out.find("  aucun aeroport en place avant, " + std::to_string(kept) + " apres\n"), std::string::npos)
        << got.out;
    // The three files put there by the test and nothing more: no list, index or lock was written
    // beside them.
    EXPECT_EQ(names_in(caller.path()), (std::vector<std::string>{"airports.csv", "countries.csv", "regions.csv"}));
}

// The option over the variable over the current folder; a message names
// the folder when it is not the current one.
TEST_F(ChercheDataFolder, TheOptionWinsOverTheVariableWhichWinsOverTheCurrentFolder) {
    TempFolder empty;
    const std::string full = folder().string(), none = empty.path().string();
    struct Case {
        const char* what;
        std::string cwd;
        // Points into full or none above, which must outlive the cases. nullptr and "" are
        // different cases here: no variable at all, and a variable set to nothing.
        const char* variable;  // nullptr: not set
        std::string option;    // "": no -C
        int status;
        std::string named;  // the folder the message names ("": none)
    };
    // In the failing rows the folder that loses holds good data. In the third, the current folder
    // is full and the variable names the empty one: status 3 shows that the program does not fall
    // back to the current folder when the chosen one lacks its files.
    const std::vector<Case> cases = {
        {"the current folder alone", full, nullptr, "", 0, ""},
        {"an empty variable is no variable", full, "", "", 0, ""},
        {"the variable over the current folder", full, none.c_str(), "", 3, none},
        {"the variable over an empty current folder", none, full.c_str(), "", 0, ""},
        {"the option over the variable", none, none.c_str(), full, 0, ""},
        {"the option over the variable, named", full, full.c_str(), none, 3, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env;
        // Tests the pointer, not the text: "" still adds "AEROPORTS_DONNEES=" to the environment,
        // which is what the empty variable row needs.
        if (c.variable) env.push_back(std::string("AEROPORTS_DONNEES=") + c.variable);
        const std::vector<std::string> args =
            c.option.empty() ? std::vector<std::string>{"code", "LFPG"} : with_folder(c.option, {"code", "LFPG"});
        const Outcome got = run_with(c.cwd, args, env);
        EXPECT_EQ(got.status, c.status) << got.err;
        if (c.status == 0) {
            EXPECT_NE(got.out.find("LFPG"), std::string::npos) << got.out;
        }
        if (!c.named.empty()) {
            // rfind from position 0 can match only at the start, so this is a prefix test; the
            // list of missing files may go on after aeroports.txt.
            EXPECT_EQ(got.err.rfind("aeroports-cherche : " + c.named + " : fichiers introuvables : aeroports.txt", 0),
                      0u)
                << got.err;
        }
    }
}

TEST(ChercheDataFolderErrors, AFolderThatIsNotThereOrNotAFolderIsStatusThreeWithItsName) {
    TempFolder cwd;
    cwd.copy_sample();
    const std::string absent = (cwd.path() / "absent").string();
    // An ordinary file of the sample, used as a folder that is not one. With "/x" added it becomes
    // a path through a file, which is reported as not found.
    const std::string file = (cwd.path() / "pays.txt").string();
    struct Case {
        bool by_variable;
        std::string folder;
        std::string said;
    };
    // An empty -C is an error, while an empty variable counts as not set, so the empty name has a
    // row for the option only.
    const std::vector<Case> cases = {
        {false, absent, "dossier de donnees introuvable : " + absent},
        {true, absent, "dossier de donnees introuvable : " + absent + " (AEROPORTS_DONNEES)"},
        {false, file, "le dossier de donnees n'est pas un dossier : " + file},
        {true, file, "le dossier de donnees n'est pas un dossier : " + file + " (AEROPORTS_DONNEES)"},
        {false, file + "/x", "dossier de donnees introuvable : " + file + "/x"},
        {false, "", "dossier de donnees vide"},
    };
    const auto before = folder_snapshot(cwd.path());
    for (const Case& c : cases) {
        // A query, creer with and without -q, and an import whose files all exist: the same
        // message from the four shows that the folder is judged ahead of the command's own work,
        // and that -q does not silence it.
        for (const std::vector<std::string>& command :
             std::vector<std::vector<std::string>>{{"code", "LFPG"}, {"creer"}, {"-q", "creer"}, opendata_import()}) {
            SCOPED_TRACE(c.folder + (c.by_variable ? " (variable) " : " (-C) ") + describe(command));
            const Outcome got = c.by_variable
                                    ? run_with(cwd.path(), command, {std::string("AEROPORTS_DONNEES=") + c.folder})
                                    : run_with(cwd.path(), with_folder(c.folder, command));
            EXPECT_EQ(got.status, 3);
            EXPECT_EQ(got.out, "");
            EXPECT_EQ(got.err, "aeroports-cherche : " + c.said + "\n");
        }
    }
    // The current folder holds the sample lists, so a creer that fell back to it would have built
    // aeroports.txt there and changed the snapshot.
    EXPECT_TRUE(folder_snapshot(cwd.path()) == before) << "the current folder changed";
    // With no word after it, -C is a usage error, status 2, unlike a folder that cannot be used,
    // status 3.
    const Outcome bare = run_with(cwd.path(), {"code", "LFPG", "-C"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("l'option -C attend un dossier"), std::string::npos) << bare.err;
}

// The folder's lock is the one in the named folder: a process that holds it
// there keeps a run started from elsewhere out, and the message names it.
TEST(ChercheDataFolderLock, TheNamedFoldersLockHolds) {
    TempFolder caller, target;
    target.copy_sample();
    // O_CREAT because copy_sample brings no lock file. O_CLOEXEC keeps the descriptor out of the
    // program started below, which would otherwise inherit the test's own hold on the lock.
    const int fd = ::open((target.path() / FOLDER_LOCK_FILE).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The lock stays held until the child has ended, so the close must come after this line. A
    // program that waited for it without end would be killed at the bound and give TIMED_OUT,
    // which fails the check for status 4.
    const Outcome got = run_child(program_child(caller.path(), with_folder(target.path(), {"creer"})), HANG_BOUND_MS);
    ::close(fd);
    EXPECT_EQ(got.status, 4) << got.err;
    EXPECT_EQ(got.err.rfind("aeroports-cherche : " + target.path().string() + " : " + FOLDER_HELD_TEXT, 0), 0u)
        << got.err;
    EXPECT_FALSE(fs::exists(target.path() / "aeroports.txt"));
    EXPECT_TRUE(names_in(caller.path()).empty());
}

// --- An import that cannot empty the data ---------------------------------

// A folder filled from the open data sample, as a nightly job leaves it.
class ChercheImportGuard : public ::testing::Test {
protected:
    // One full import serves the whole suite, and the tests work on copies made by fill. If it
    // fails, the assertion leaves this function before in_place_ is set.
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        const Outcome made = run_with(folder_->path(), opendata_import());
        ASSERT_EQ(made.status, 0) << made.err;
        in_place_ = lines_of(folder_->path() / "aeroports.txt");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // A copy of the filled folder.
    static void fill(const TempFolder& copy) {
        // Goes through folder_snapshot, so the copy starts without a lock file. Each stream is a
        // temporary, closed at the end of its statement, so the content is written out before a
        // program reads it.
        for (const auto& [name, content] : folder_snapshot(folder_->path()))
            std::ofstream(copy.path() / name) << content;
    }
    // airports.csv cut at the line end nearest to fraction of its bytes.
    static fs::path cut(const TempFolder& where, double fraction) {
        const std::string text = read_file(opendata("airports.csv"));
        // Searches forward from the offset, so the cut falls on the first line end at or after it,
        // and end + 1 keeps that newline. A fraction of 0.0 leaves the first line alone, 0.1 a
        // little over a tenth of the bytes. There must be a line end past the offset.
        const size_t end = text.find('\n', static_cast<size_t>(static_cast<double>(text.size()) * fraction));
        const fs::path path = where.path() / "airports.csv";
        std::ofstream(path) << text.substr(0, end + 1);
        return path;
    }
    // Options go between the command and its files: {"--force"} gives importer --force airports
    // countries regions. An option with a value, such as --types heliport, takes two entries.
    static std::vector<std::string> import_of(const fs::path& airports, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"importer"};
        args.insert(args.end(), options.begin(), options.end());
        for (const fs::path& p : {airports, opendata("countries.csv"), opendata("regions.csv")})
            args.push_back(p.string());
        return args;
    }
    static inline TempFolder* folder_ = nullptr;
    // Lines of aeroports.txt after the full import: the count that a refusal must quote as in
    // place, and the one that a later full import must reach again.
    static inline long in_place_ = 0;
};

TEST_F(ChercheImportGuard, AnImportThatKeepsNoAirportIsRefusedAndChangesNothing) {
    TempFolder copy, csv;
    fill(copy);
    const fs::path header = cut(csv, 0.0);  // the header line alone
    ASSERT_EQ(lines_of(header), 1);
    const auto before = folder_snapshot(copy.path());
    // --force is among them because it lifts only the refusal of a shrink, not that of an empty
    // result. Neither -q nor --json changes the message or puts anything on standard output.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--force"}, {"--sans-creer"}, {"-q"}, {"--json"}}) {
        SCOPED_TRACE(describe(options));
        const Outcome got = run_with(copy.path(), import_of(header, options));
        EXPECT_EQ(got.status, 3);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "aeroports-cherche : aucun aeroport retenu : rien n'a ete importe\n");
        EXPECT_TRUE(folder_snapshot(copy.path()) == before) << "a file of the folder changed";
    }
    // Every airport of another type: none kept either.
    const Outcome heliports = run_with(copy.path(), import_of(opendata("airports.csv"), {"--types", "heliport"}));
    // The file is whole this time, so the refusal rests on what is left after the type filter, not
    // on the size of the file.
    EXPECT_EQ(heliports.status, 3) << heliports.err;
    EXPECT_TRUE(folder_snapshot(copy.path()) == before);
    // The first start of a folder: nothing in place, nothing to protect but
    // the emptiness itself.
    TempFolder fresh;
    EXPECT_EQ(run_with(fresh.path(), import_of(header)).status, 3);
    // Both outcomes are accepted: the refused run may or may not have made the lock file, but
    // nothing else may be there.
    EXPECT_TRUE(names_in(fresh.path()).empty() || names_in(fresh.path()) == std::vector<std::string>{FOLDER_LOCK_FILE});
}

TEST_F(ChercheImportGuard, ACutDownloadIsRefusedWithBothCountsUnlessForced) {
    TempFolder copy, csv;
    fill(copy);
    const fs::path tenth = cut(csv, 0.1);
    const auto before = folder_snapshot(copy.path());
    const Outcome refused = run_with(copy.path(), import_of(tenth, {"-q"}));
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out, "");
    const std::string in_place = std::to_string(in_place_);
    // The number that would be kept is not known yet, so only the part of the message after it is
    // matched here; the number itself is checked once the forced run has shown it.
    EXPECT_NE(
        refused.err.find("aeroports sur les " + in_place + " en place, moins de la moitie : rien n'a ete importe"),
        std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_TRUE(folder_snapshot(copy.path()) == before) << "a file of the folder changed";

    // The same cut file on the same copy, which the refused run left whole, so the count before is
    // still in_place_.
    const Outcome forced = run_with(copy.path(), import_of(tenth, {"--force"}));
    ASSERT_EQ(forced.status, 0) << forced.err;
    const long kept = lines_of(copy.path() / "aeroports.txt");
    // Confirms that the cut really falls under the half: had the sample changed so that a tenth of
    // its bytes kept more, the refusal above would not be the case meant.
    EXPECT_LT(kept * 2, in_place_);
    EXPECT_GT(kept, 0);
    EXPECT_NE(forced.out.find("  " + in_place + " aeroports en place avant, " + std::to_string(kept) + " apres\n"),
              std::string::npos)
        << forced.out;
    EXPECT_NE(refused.err.find("ne garderait que " + std::to_string(kept) + " aeroports"), std::string::npos)
        << refused.err;

    // From the small set, the whole data set again is no shrink; the JSON
    // report gives both counts.
    const Outcome whole = run_with(copy.path(), import_of(opendata("airports.csv"), {"--json"}));
    // Passes without --force, since going from kept up to in_place_ is growth.
    ASSERT_EQ(whole.status, 0) << whole.err;
    const nlohmann::json report = nlohmann::json::parse(whole.out);
    EXPECT_EQ(report["importation"]["aeroports_avant"], kept);
    EXPECT_EQ(report["importation"]["aeroports_apres"], in_place_);
}

TEST(ChercheImportShrink, FewerThanHalfOfThoseInPlaceIsAShrink) {
    struct Case {
        long had, has;
        bool shrinks;
    };
    // Each row agrees with has * 2 < had. From 100, exactly half passes (50 * 2 = 100) and 49 does
    // not; from 101, 50 is a shrink (100 < 101) and 51 is not (102). With -1 or 0 in place nothing
    // counts as a shrink, not even 0, which is why an empty import needs its own refusal.
    const Case cases[] = {
        {-1, 0, false},  {-1, 5, false},  {0, 0, false},    {0, 7, false}, {100, 50, false},
        {100, 49, true}, {101, 50, true}, {101, 51, false}, {1, 0, true},  {5000, 9000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cherche_import_shrinks(c.had, c.has), c.shrinks) << c.had << " -> " << c.has;
}

// --- Quiet runs and short usage errors -------------------------------------

TEST(ChercheQuiet, NothingOnStandardOutputOnSuccessTheErrorOnFailure) {
    TempFolder folder, lists_only;
    lists_only.copy_sample();
    struct Case {
        std::vector<std::string> args;
        // nullptr runs the case in an empty folder made for it alone. The others point to the two
        // folders above, which keep their files from one case to the next.
        const fs::path* where;
        int status;
        const char* said;  // part of standard error, "" for none at all
    };
    // The order matters: the second creer runs over the files built by the first, and the import
    // with --sans-creer over the data of the import before it, so quiet holds for a first run and
    // for a repeat.
    const std::vector<Case> cases = {
        {{"creer", "-q"}, &lists_only.path(), 0, ""},
        {{"--quiet", "--json", "creer"}, &lists_only.path(), 0, ""},
        {{"-q", "importer", opendata("airports.csv").string(), opendata("countries.csv").string(),
          opendata("regions.csv").string()},
         &folder.path(),
         0,
         ""},
        {{"-q", "--json", "importer", "--sans-creer", opendata("airports.csv").string(),
          opendata("countries.csv").string(), opendata("regions.csv").string()},
         &folder.path(),
         0,
         ""},
        {{"-q", "creer"}, nullptr, 3, "fichiers introuvables : aeroports_base.txt, pays.txt : rien n'a ete cree"},
        {{"-q", "importer", "/absent.csv", "b.csv", "c.csv"}, nullptr, 3, "/absent.csv : fichier introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        TempFolder empty;
        const Outcome got = run_with(c.where ? *c.where : empty.path(), c.args);
        EXPECT_EQ(got.status, c.status) << got.err;
        EXPECT_EQ(got.out, "");
        if (*c.said == '\0') {
            EXPECT_EQ(got.err, "");
        } else {
            EXPECT_NE(got.err.find(c.said), std::string::npos) << got.err;
        }
    }
    // Silence is not enough: the quiet runs must also have done their work.
    EXPECT_TRUE(fs::exists(lists_only.path() / "aeroports.txt"));
    EXPECT_TRUE(fs::exists(folder.path() / "aeroports.txt"));
}

TEST(ChercheQuiet, TheNewOptionsOutsideTheirCommandsAreUsageErrorsOfTwoLines) {
    TempFolder folder;
    // --quiet is reported under its short name, -q, and the option is refused whether it stands
    // before or after the command.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-q", "code", "LFPG"}, "l'option -q ne vaut que pour les commandes creer et importer"},
        {{"tous", "--quiet"}, "l'option -q ne vaut que pour les commandes creer et importer"},
        {{"--force", "creer"}, "l'option --force ne vaut que pour la commande importer"},
        {{"code", "LFPG", "-C"}, "l'option -C attend un dossier"},
    };
    for (const auto& [args, said] : cases) {
        SCOPED_TRACE(describe(args));
        const Outcome got = run_with(folder.path(), args, {"LC_ALL=C.UTF-8"});
        // The folder is empty, so a program that looked for its data first would end with status 3
        // for missing files; 2 shows that the command line is judged earlier.
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        // The whole text is compared, so a longer usage listing after these two lines would fail.
        EXPECT_EQ(got.err, "aeroports-cherche : " + said + "\nEssayez \u00ab aeroports-cherche --help \u00bb.\n");
        // On a terminal that is not UTF-8, plain quotes.
        const Outcome plain = run_with(folder.path(), args, {"LC_ALL=C"});
        EXPECT_EQ(plain.err, "aeroports-cherche : " + said + "\nEssayez \"aeroports-cherche --help\".\n");
    }
}

// The first file of the line that is missing is the one named, whichever
// the importer would read first.
TEST(ChercheImportFiles, TheFirstMissingFileOfTheLineIsNamed) {
    TempFolder folder;
    const std::string a = opendata("airports.csv").string(), c = opendata("countries.csv").string(),
                      r = opendata("regions.csv").string();
    // The second row has two missing files and must name the earlier; the third has only its last
    // one missing. In the first, b and c do not exist in the empty folder either.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"/absent.csv", "b", "c"}, "/absent.csv"},
        {{a, "/absent-b.csv", "/absent-c.csv"}, "/absent-b.csv"},
        {{a, c, "/absent-r.csv"}, "/absent-r.csv"},
        {{"/absent-a.csv", c, r}, "/absent-a.csv"},
    };
    for (const auto& [files, named] : cases) {
        std::vector<std::string> args = {"importer"};
        args.insert(args.end(), files.begin(), files.end());
        SCOPED_TRACE(describe(args));
        const Outcome got = run_with(folder.path(), args);
        EXPECT_EQ(got.status, 3);
        EXPECT_EQ(got.err, "aeroports-cherche : " + named + " : fichier introuvable\nRien n'a ete importe.\n");
        // The folder is shared by the cases and names_in lists a lock file too, so a missing input
        // must leave no trace at all.
        EXPECT_TRUE(names_in(folder.path()).empty());
    }
}

}  // namespace
