// What aeroports-cherche says in a folder without its lists: the missing
// lists named, the installed sample lists and the open data import offered,
// and the steps it gives, run as a user would paste them, end at a working
// search.
#include "cherche_test_support.h"

#include "cherche/cherche_lists.h"

using namespace cli_test;

namespace {

// Runs text through sh in folder; the exit status.
int run_shell(const fs::path& folder, const std::string& text) {
    const std::string command = "cd '" + folder.string() + "' && " + text;
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A stand-in for an install's share/aeroports: the sample lists, and the
// open data sample when open_data is set.
void fill_sample_dir(const fs::path& dir, bool open_data) {
    const fs::path sample = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
    fs::create_directories(dir);
    for (const char* list : {"aeroports_base.txt", "pays.txt"}) fs::copy_file(sample / list, dir / list);
    if (open_data) {
        fs::create_directories(dir / "opendata");
        for (const char* file : {"airports.csv", "countries.csv", "regions.csv"})
            std::ofstream(dir / "opendata" / file) << "id\n";
    }
}

TEST(ChercheLists, TheAdviceNamesWhatIsThereToUse) {
    TempFolder root;
    const fs::path full = root.path() / "full", lists_only = root.path() / "lists", blank = root.path() / "a b'c",
                   none = root.path() / "none";
    fill_sample_dir(full, true);
    fill_sample_dir(lists_only, false);
    fill_sample_dir(blank, false);
    struct AdviceCase {
        std::string name;
        std::vector<std::string> missing;
        fs::path dir;
        std::vector<std::string> lines;  // the advice, line by line
    };
    const std::string then = "puis lancez \"aeroports-cherche creer\" ou passez par le menu de creation d'aeroports,";
    const std::string import =
        " importez les donnees ouvertes d'OurAirports et creez tous les fichiers en une commande :";
    const std::string generic = "  aeroports-cherche importer AIRPORTS.csv COUNTRIES.csv REGIONS.csv";
    const std::string f = full.string(), l = lists_only.string();
    const std::vector<AdviceCase> cases = {
        {"both lists, everything installed",
         {"aeroports_base.txt", "pays.txt"},
         full,
         {"Pour partir des listes d'exemple installees :", "  cp " + f + "/aeroports_base.txt " + f + "/pays.txt .",
          then,
          "ou importez les donnees ouvertes d'OurAirports (ici l'exemple installe) et creez tous les fichiers en une "
          "commande :",
          "  aeroports-cherche importer " + f + "/opendata/airports.csv " + f + "/opendata/countries.csv " + f +
              "/opendata/regions.csv"}},
        // Only the missing list is copied: the folder's own list stays.
        {"the country list only",
         {"pays.txt"},
         lists_only,
         {"Pour partir des listes d'exemple installees :", "  cp " + l + "/pays.txt .", then, "ou" + import, generic}},
        {"a folder name that the shell would split",
         {"aeroports_base.txt"},
         blank,
         {"Pour partir des listes d'exemple installees :",
          "  cp '" + root.path().string() + "/a b'\\''c/aeroports_base.txt' .", then, "ou" + import, generic}},
        {"nothing installed",
         {"aeroports_base.txt", "pays.txt"},
         none,
         {"Les listes d'exemple ne sont pas installees dans " + none.string() + " (cmake --install les y met) ;",
          "une fois les listes en place, lancez \"aeroports-cherche creer\" ou passez par le menu de creation d'aeroports,",
          "ou" + import, generic}},
        {"nothing missing", {}, full, {}},
    };
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_lines(cherche_lists_advice(c.missing, c.dir.string())), c.lines);
    }
}

// The first step the advice gives, pasted into a shell in an empty folder,
// then creer: the search that failed now answers.
TEST(ChercheLists, FollowingTheAdviceLeadsToAWorkingSearch) {
    TempFolder root, work;
    const fs::path share = root.path() / "share aeroports";
    fill_sample_dir(share, false);
    const Outcome before = run_program(work.path(), {"code", "LFPG"});
    ASSERT_EQ(before.status, 3);
    EXPECT_NE(before.err.find("absentes de ce dossier"), std::string::npos) << before.err;

    const std::vector<std::string> lines =
        split_lines(cherche_lists_advice({"aeroports_base.txt", "pays.txt"}, share.string()));
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[1].rfind("  cp ", 0), 0u) << lines[1];
    ASSERT_EQ(run_shell(work.path(), lines[1]), 0) << lines[1];
    ASSERT_EQ(run_program(work.path(), {"creer"}).status, 0);
    const Outcome after = run_program(work.path(), {"code", "LFPG"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(after.out.find("CHARLES DE GAULL"), std::string::npos) << after.out;
}

// The import step of the advice, with the open data sample installed,
// pasted into a shell in an empty folder: the search answers with no creer.
TEST(ChercheLists, TheImportStepAloneLeadsToAWorkingSearch) {
    TempFolder root, work;
    const fs::path share = root.path() / "share aeroports";
    fill_sample_dir(share, false);
    fs::create_directories(share / "opendata");
    for (const char* file : {"airports.csv", "countries.csv", "regions.csv"})
        fs::copy_file(fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata" / file, share / "opendata" / file);
    const std::vector<std::string> lines =
        split_lines(cherche_lists_advice({"aeroports_base.txt", "pays.txt"}, share.string()));
    ASSERT_FALSE(lines.empty());
    const std::string step = lines.back();
    ASSERT_EQ(step.rfind("  aeroports-cherche importer ", 0), 0u) << step;
    ASSERT_EQ(
        run_shell(work.path(), "PATH='" + std::string(AEROPORTS_BINARY_DIR) + "':\"$PATH\"" + step + " >/dev/null"), 0)
        << step;
    const Outcome after = run_program(work.path(), {"code", "LFPG"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(after.out.find("CHARLES DE GAULL"), std::string::npos) << after.out;
}

// The built program names the folder it was built to install into.
TEST(ChercheLists, TheProgramPointsAtItsInstallFolder) {
    TempFolder work;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"creer"}, {"tous"}}) {
        const Outcome got = run_program(work.path(), args);
        EXPECT_EQ(got.status, 3);
        EXPECT_NE(got.err.find(cherche_sample_dir()), std::string::npos) << got.err;
        EXPECT_NE(got.err.find("aeroports-cherche importer"), std::string::npos) << got.err;
    }
}

}  // namespace
