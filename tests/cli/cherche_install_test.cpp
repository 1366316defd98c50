// The install tree: cmake --install into a temporary prefix holds the three
// programs, their manual pages, the sample lists and the bash completion;
// each page reads through man -l without a warning, man finds the pages
// under the prefix, and the completion offers the commands and options.
#include "cherche_test_support.h"

#include "cherche/cherche_importer.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

using namespace cli_test;

namespace {

// Runs a shell command; its standard output, and its exit status in status.
std::string shell(const std::string& command, int& status) {
    // Reads the pipe to its end before pclose, so that a command with much output is not stopped
    // by a full or closed pipe. Standard error is not captured unless the command redirects it
    // itself, which the callers do where they need its text.
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int raw = ::pclose(pipe);
    // pclose gives a wait status, not an exit code, so it has to be decoded: a command ending with
    // 3 gives 3. One killed by a signal gives -1, the same value as a pipe that could not be
    // opened.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Single quotes keep blanks and dollar signs from the shell. The path itself must not contain a
// single quote, which would end the quoting early.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Installs once for the whole suite and shares the resulting tree between the tests. They may read
// the prefix but must not write in it, or their results would depend on the order they run in;
// those that need to write use temporary folders of their own.
class ChercheInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new TempFolder;
        int status = 0;
        // The installer's errors are merged into its output, so that the log shown by each test's
        // first assertion tells why the installation failed.
        log_ =
            new std::string(shell(std::string("'") + AEROPORTS_CMAKE_COMMAND + "' --install " +
                                      quoted(AEROPORTS_BINARY_DIR) + " --prefix " + quoted(prefix_->path()) + " 2>&1",
                                  status));
        status_ = status;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        delete log_;
    }
    static const fs::path& prefix() { return prefix_->path(); }
    static inline TempFolder* prefix_ = nullptr;
    static inline std::string* log_ = nullptr;
    // Stays -1 until the installation has run, so a test cannot take a set-up that did not happen
    // for a success.
    static inline int status_ = -1;
};

TEST_F(ChercheInstall, TheTreeHoldsProgramsPagesListsAndCompletion) {
    // Stops here with the log, rather than reporting a long list of absent files that have one
    // common cause.
    ASSERT_EQ(status_, 0) << *log_;
    for (const char* program : {"aeroports", "aeroports-cherche", "aeroports-motdepasse"}) {
        const fs::path path = prefix() / "bin" / program;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path;
    }
    for (const char* page : {"aeroports.1", "aeroports-cherche.1", "aeroports-motdepasse.1"})
        EXPECT_TRUE(fs::is_regular_file(prefix() / "share" / "man" / "man1" / page)) << page;
    const fs::path sample = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
    // The content is compared with the source tree, not just the presence, so an old or cut copy
    // is noticed.
    for (const char* list : {"aeroports_base.txt", "pays.txt"})
        EXPECT_EQ(read_file(prefix() / "share" / "aeroports" / list), read_file(sample / list)) << list;
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share" / "bash-completion" / "completions" / "aeroports-cherche"));
    const fs::path opendata = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata";
    for (const char* csv : {"airports.csv", "countries.csv", "regions.csv"})
        EXPECT_EQ(read_file(prefix() / "share" / "aeroports" / "opendata" / csv), read_file(opendata / csv)) << csv;

    // The installed program runs, and on the installed lists.
    int status = 0;
    EXPECT_EQ(shell(quoted(prefix() / "bin" / "aeroports-cherche") + " --version", status),
              "aeroports-cherche (aeroports) 1.0\n");
    EXPECT_EQ(status, 0);
    // The lists are copied out because creer writes its files in the current folder, and the
    // shared prefix has to stay as installed.
    TempFolder work;
    for (const char* list : {"aeroports_base.txt", "pays.txt"})
        fs::copy_file(prefix() / "share" / "aeroports" / list, work.path() / list);
    // The commands are joined with &&, so a failed cd or creer stops the chain and its status is
    // the one checked. The output of creer is dropped to leave the answer alone. The code is typed
    // in small letters on purpose: it must be found all the same.
    const std::string found =
        shell("cd " + quoted(work.path()) + " && " + quoted(prefix() / "bin" / "aeroports-cherche") +
                  " creer >/dev/null && " + quoted(prefix() / "bin" / "aeroports-cherche") + " code lfpo",
              status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(found.find("PARIS-ORLY"), std::string::npos) << found;
}

// The import runs in the importer's program, which the installed
// aeroports-cherche finds in the installed tree; a copy of the program
// without it says so and writes nothing.
TEST_F(ChercheInstall, TheInstalledProgramImportsThroughTheInstalledImporter) {
    ASSERT_EQ(status_, 0) << *log_;
    const fs::path importer = prefix() / "libexec" / "aeroports" / CHERCHE_IMPORTER_PROGRAM;
    ASSERT_TRUE(fs::is_regular_file(importer)) << importer;
    EXPECT_EQ(::access(importer.c_str(), X_OK), 0);
    const fs::path opendata = prefix() / "share" / "aeroports" / "opendata";
    // The paths start from the prefix and not from the current folder, since run_in changes folder
    // before it starts the program.
    const std::vector<std::string> args = {"importer", "--sans-creer", (opendata / "airports.csv").string(),
                                           (opendata / "countries.csv").string(), (opendata / "regions.csv").string()};
    // Runs the same import with the given program from the given folder, where the files are
    // written. Both output streams are merged, so the result holds the report or the error
    // message, whichever comes.
    auto run_in = [&](const fs::path& program, const fs::path& folder, int& status) {
        std::string line = "cd " + quoted(folder) + " && " + quoted(program);
        for (const std::string& a : args) line += " " + quoted(fs::path(a));
        return shell(line + " 2>&1", status);
    };
    TempFolder work;
    int status = -1;
    const std::string report = run_in(prefix() / "bin" / "aeroports-cherche", work.path(), status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_TRUE(fs::is_regular_file(work.path() / "aeroports_base.txt")) << report;

    TempFolder alone, empty;
    fs::create_directories(alone.path() / "bin");
    // The copy keeps its place in a bin folder, but no libexec folder stands beside it. The
    // importer is then absent where the program would find it after a normal installation.
    fs::copy_file(prefix() / "bin" / "aeroports-cherche", alone.path() / "bin" / "aeroports-cherche");
    const std::string refused = run_in(alone.path() / "bin" / "aeroports-cherche", empty.path(), status);
    EXPECT_EQ(status, CHERCHE_NOT_WRITTEN) << refused;
    EXPECT_NE(refused.find("programme de l'importateur introuvable"), std::string::npos) << refused;
    EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST_F(ChercheInstall, EveryManualPageReadsWithoutWarnings) {
    ASSERT_EQ(status_, 0) << *log_;
    // A fixed locale and width make the text the same on different machines, and cat as the pager
    // keeps man from waiting for a key.
    const std::string env = "LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat ";
    for (const char* name : {"aeroports", "aeroports-cherche", "aeroports-motdepasse"}) {
        SCOPED_TRACE(name);
        const fs::path page = prefix() / "share" / "man" / "man1" / (std::string(name) + ".1");
        int status = 0;
        // The order of the redirections counts: standard error is first sent to the pipe, then the
        // page itself is dropped. Written the other way round, both would go to /dev/null and no
        // warning could be seen.
        const std::string warnings = shell(env + "man --warnings -l " + quoted(page) + " 2>&1 >/dev/null", status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(warnings, "");
        const std::string text = shell(env + "man -l " + quoted(page) + " 2>/dev/null", status);
        EXPECT_NE(text.find("NOM"), std::string::npos);
        EXPECT_NE(text.find("VOIR AUSSI"), std::string::npos);
        // man finds the page under the prefix by its name.
        const std::string where =
            shell(env + "MANPATH=" + quoted(prefix() / "share" / "man") + " man -w " + name + " 2>&1", status);
        EXPECT_EQ(where, page.string() + "\n");
    }
    // The page's words, on lines too wide to break or hyphenate, blanks runs made one.
    int status = 0;
    // At 80 columns a phrase such as the synopsis of importer could be split over two lines, and
    // the searches below would miss it.
    const std::string wide = shell("LC_ALL=C.UTF-8 MANWIDTH=400 MANPAGER=cat man -l " +
                                       quoted(prefix() / "share/man/man1/aeroports-cherche.1"),
                                   status);
    std::string text;
    // A blank is skipped when the text already ends with one, and a line end or tab becomes a
    // plain blank. So "code", a line end, three blanks and "CODE" are read as "code CODE".
    for (char c : wide)
        if (!(std::isspace(static_cast<unsigned char>(c)) && !text.empty() && text.back() == ' '))
            text += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    for (const char* part : {"code CODE", "pays PAYS", "etat PAYS ETAT", "position LATITUDE LONGITUDE", "nom TEXTE",
                             "creer", "--json", "ETAT DE SORTIE", "mot de passe",
                             "importer [--types T,...] [--sans-creer] AIRPORTS.csv COUNTRIES.csv REGIONS.csv"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST_F(ChercheInstall, TheCompletionOffersCommandsAndOptions) {
    ASSERT_EQ(status_, 0) << *log_;
    const fs::path script = prefix() / "share" / "bash-completion" / "completions" / "aeroports-cherche";
    struct CompletionCase {
        // Pasted as it stands into a bash array inside a script in single quotes, so it must not
        // contain one. A pair of double quotes makes an empty last word, as when the cursor
        // follows a blank.
        std::string words;  // the words typed so far, the last one being completed
        std::string offered;
    };
    // The offers are compared as one string, so their order counts too. The case of -C /u looks at
    // the machine's real root folder and expects /usr to be the one match there.
    const std::vector<CompletionCase> cases = {
        {"aeroports-cherche \"\"", "code pays etat position tous nom iata distance creer importer"},
        {"aeroports-cherche --json d", "distance"},
        {"aeroports-cherche distance --", "--json --help --version"},
        {"aeroports-cherche p", "pays position"},
        {"aeroports-cherche --json c", "code creer"},
        {"aeroports-cherche --", "--json --help --version --nombre= --types --sans-creer --force --quiet"},
        {"aeroports-cherche importer --", "--json --help --version --types --sans-creer --force --quiet"},
        {"aeroports-cherche creer -", "-C --json --help --version -q --quiet"},
        {"aeroports-cherche -C /u", "/usr"},
        {"aeroports-cherche importer --types heliport,s", "heliport,small_airport heliport,seaplane_base"},
        {"aeroports-cherche code --", "--json --help --version"},
        {"aeroports-cherche position -", "-C --json --help --version -n --nombre="},
        {"aeroports-cherche -n \"\"", "1 3 5 10 20 50 100"},
        {"aeroports-cherche code \"\"", ""},
    };
    for (const CompletionCase& c : cases) {
        int status = 0;
        // Plays the part of the shell: it sets the variables that bash gives to a completion
        // function, calls it and prints its answers joined by blanks. The script's path arrives as
        // $0, the first argument after the command string. COMP_CWORD is the last index, so three
        // words give 2. No start-up files are read, which keeps the user's own completions out.
        const std::string offered =
            shell("bash --norc --noprofile -c 'source \"$0\"; COMP_WORDS=(" + c.words +
                      "); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); _aeroports_cherche; echo \"${COMPREPLY[*]}\"; "
                      "complete -p aeroports-cherche' " +
                      quoted(script),
                  status);
        EXPECT_EQ(status, 0) << c.words;
        // The second line comes from complete -p and shows that loading the script also tied the
        // function to the command. With nothing to offer, the first line is empty.
        EXPECT_EQ(offered, c.offered + "\ncomplete -F _aeroports_cherche aeroports-cherche\n") << c.words;
    }
}

}  // namespace
