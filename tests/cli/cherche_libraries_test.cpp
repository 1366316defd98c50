// The libraries a process maps, read from its own maps when it exits (the
// test traces it and reads /proc/PID/maps at its exit stop, after every
// library it opened on the way): the searches of aeroports-cherche map
// neither ICU nor libcsv; a command line that needs them runs in the
// importer's program, handed over in the same process, which maps libcsv,
// and ICU (through its own object) only for a name its table cannot fold.
#include "cherche_test_support.h"

#include "cherche/cherche_importer.h"

#include <sys/ptrace.h>

#include <cstdlib>
#include <cstring>

using namespace cli_test;

namespace {

struct Mapped {
    int status = -1;   // exit status, -1 when it did not exit normally
    std::string maps;  // /proc/PID/maps at its exit
};

// Runs the built program in folder with args, traced, and reads its maps
// at its exit.
Mapped maps_at_exit(const fs::path& folder, const std::vector<std::string>& args) {
    ChildRun run = program_child(folder, args);
    run.after_chdir = [] {
        // The leak checker traces the process at its exit itself, which a
        // process already traced cannot be.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : NO_START;
    };
    Mapped got;
    const pid_t pid = start_child(run);
    if (pid < 0) return got;
    // Killed and reaped on the way out while it is ours, never once reaped.
    ChildGuard child(pid);
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid) return got;
    if (!WIFSTOPPED(wstatus)) {  // ended before its exec
        child.release();
        return got;
    }
    ::ptrace(PTRACE_SETOPTIONS, child.pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_CONT, child.pid, nullptr, nullptr);
    while (::waitpid(child.pid, &wstatus, 0) == child.pid) {
        if (WIFEXITED(wstatus) || WIFSIGNALED(wstatus)) {
            child.release();
            got.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
            return got;
        }
        const int event = wstatus >> 16;
        if (event == PTRACE_EVENT_EXIT) got.maps = read_file("/proc/" + std::to_string(child.pid) + "/maps");
        // A signal of its own goes on to it; the stops of the tracing do not.
        const int signal = event == 0 && WSTOPSIG(wstatus) != SIGTRAP ? WSTOPSIG(wstatus) : 0;
        ::ptrace(PTRACE_CONT, child.pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    return got;
}

bool maps_library(const std::string& maps, const char* name) {
    for (const std::string& line : split_lines(maps)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, std::strlen(name), name) == 0) return true;
    }
    return false;
}

bool runs_program(const std::string& maps, const char* program) {
    for (const std::string& line : split_lines(maps))
        if (line.size() > std::strlen(program) + 1 &&
            line.compare(line.size() - std::strlen(program) - 1, std::string::npos, "/" + std::string(program)) == 0)
            return true;
    return false;
}

class ChercheLibraries : public SampleFolder {};

TEST_F(ChercheLibraries, SearchesMapNeitherIcuNorLibcsv) {
    // clang-format off
    const std::vector<std::vector<std::string>> searches = {
        {"code", "LFPG"},       {"--json", "code", "lfpo"}, {"pays", "CH"},          {"etat", "US", "CA"},
        {"position", "48 51N", "002 21E"}, {"nom", "orly"},  {"iata", "cdg"},         {"distance", "LFPG", "KJFK"},
        {"tous"},               {"code", "ZZZZ"},           {"--help"},
    };
    // clang-format on
    for (const std::vector<std::string>& args : searches) {
        const Mapped got = maps_at_exit(folder(), args);
        const std::string line = describe(args);
        EXPECT_GE(got.status, 0) << line;
        ASSERT_TRUE(runs_program(got.maps, "aeroports-cherche")) << line << "\n" << got.maps;
        EXPECT_FALSE(runs_program(got.maps, CHERCHE_IMPORTER_PROGRAM)) << line;
        EXPECT_FALSE(maps_library(got.maps, "libicu")) << line;
        EXPECT_FALSE(maps_library(got.maps, "libcsv")) << line;
    }
}

std::vector<std::string> import_args(const fs::path& csv_folder) {
    return {"importer", "--sans-creer", (csv_folder / "airports.csv").string(), (csv_folder / "countries.csv").string(),
            (csv_folder / "regions.csv").string()};
}

// The open data set's names beyond ASCII are all Latin letters, marks and
// dashes, which the importer's table folds: ICU stays out. The fixtures'
// Cyrillic, Chinese and Greek names open it.
TEST_F(ChercheLibraries, TheImportRunsInTheImportersProgramWithIcuOnlyWhenANameNeedsIt) {
    TempFolder work;
    const Mapped latin = maps_at_exit(work.path(), import_args(fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata"));
    EXPECT_EQ(latin.status, 0);
    EXPECT_TRUE(fs::exists(work.path() / "aeroports_base.txt"));
    EXPECT_TRUE(runs_program(latin.maps, CHERCHE_IMPORTER_PROGRAM)) << latin.maps;
    EXPECT_TRUE(maps_library(latin.maps, "libcsv")) << latin.maps;
    EXPECT_FALSE(maps_library(latin.maps, "libicu")) << latin.maps;
    EXPECT_FALSE(maps_library(latin.maps, "aeroports-translit")) << latin.maps;

    TempFolder other;
    const Mapped scripts =
        maps_at_exit(other.path(), import_args(fs::path(AEROPORTS_SOURCE_DIR) / "tests" / "data" / "import"));
    EXPECT_EQ(scripts.status, 0);
    EXPECT_TRUE(maps_library(scripts.maps, "aeroports-translit.so")) << scripts.maps;
    EXPECT_TRUE(maps_library(scripts.maps, "libicuuc")) << scripts.maps;
    EXPECT_TRUE(maps_library(scripts.maps, "libicui18n")) << scripts.maps;

    // A text beyond ASCII is folded as the importer folds names: there too.
    EXPECT_TRUE(runs_program(maps_at_exit(folder(), {"nom", "zürich"}).maps, CHERCHE_IMPORTER_PROGRAM));
}

// The importer's program without its object beside it (a build or install
// tree that lacks it): a name that needs ICU ends the import with a message
// that names the object, status 4 and nothing written; names that the
// table folds still import.
TEST(ChercheTranslitObject, MissingObjectFailsOnTheFirstNameThatNeedsIt) {
    TempFolder bin, work, latin_work;
    const fs::path program = bin.path() / CHERCHE_IMPORTER_PROGRAM;
    fs::copy_file(fs::path(AEROPORTS_BINARY_DIR) / CHERCHE_IMPORTER_PROGRAM, program);
    const fs::path fixtures = fs::path(AEROPORTS_SOURCE_DIR) / "tests" / "data" / "import";
    ChildRun run;
    run.binary = program.string();
    run.args = import_args(fixtures);
    run.folder = work.path();
    const Outcome failed = run_child(run);
    EXPECT_EQ(failed.status, 4) << failed.err;
    EXPECT_NE(failed.err.find("aeroports-translit.so"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find((bin.path() / "aeroports-translit.so").string()), std::string::npos) << failed.err;
    EXPECT_TRUE(fs::is_empty(work.path()));

    run.args = import_args(fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata");
    run.folder = latin_work.path();
    const Outcome latin = run_child(run);
    EXPECT_EQ(latin.status, 0) << latin.err;
    EXPECT_TRUE(fs::exists(latin_work.path() / "aeroports_base.txt"));
}

}  // namespace
