// aeroports-cherche's limits and exit statuses, run as the built program:
// the valid value at each limit of the command line answers (status 0), an
// airport file without any airport answers nothing (1), an answer that
// cannot be written fails (4), and creer tells a missing list before a file
// it could not write (3 over 4), writing nothing.
#include "cherche_test_support.h"

#include "queries/nearest.h"

using namespace cli_test;

namespace {

// The codes of the count nearest airports of the folder's aeroports.txt, as
// the query gives them.
std::vector<std::string> nearest_codes(const fs::path& folder, Position position, int count) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    std::vector<NearAirport> nearest;
    const QueryStatus status = query_nearest(position, count, nearest);
    fs::current_path(previous);
    EXPECT_EQ(status, QUERY_FOUND);
    std::vector<std::string> codes;
    for (const NearAirport& n : nearest) codes.emplace_back(n.airport.code);
    return codes;
}

enum FolderKind {
    BUILT,          // the sample's lists and every file creer builds from them
    NO_AIRPORTS,    // creer run over an empty station list: aeroports.txt empty, its indexes there
    CREATION_CLASH  // aeroports_base.txt, no pays.txt, a directory named aeroports.txt.tmp
};

struct StatusCase {
    const char* what;
    FolderKind folder;
    std::vector<std::string> args;
    bool output_full;  // standard output on /dev/full
    int status;
    std::vector<std::string> err_holds;    // parts of standard error; none: it is empty
    std::vector<std::string> out_holds;    // parts of standard output
    std::vector<std::string> out_lacks;    // texts standard output must not hold
    std::vector<std::string> err_lacks{};  // texts standard error must not hold
};

class ChercheStatuses : public SampleFolder {};

TEST_F(ChercheStatuses, EachLimitAnswersAndEachStatusHasItsCause) {
    // A folder whose aeroports.txt holds no airport, with its indexes.
    TempFolder empty;
    { std::ofstream(empty.path() / "aeroports_base.txt"); }
    fs::copy_file(folder() / "pays.txt", empty.path() / "pays.txt");
    const Outcome made = run_here(empty.path(), {"creer"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(fs::file_size(empty.path() / "aeroports.txt"), 0u);
    ASSERT_TRUE(fs::exists(empty.path() / "aeroportsOACI.idx"));

    const std::vector<std::string> paris = nearest_codes(folder(), {175860, 8460}, 101);
    ASSERT_EQ(paris.size(), 101u);
    const std::vector<std::string> brittany_sea = nearest_codes(folder(), {175860, -18000}, 1);

    // clang-format off
    const std::vector<StatusCase> cases = {
        // The command line's limits, each at its valid end.
        {"100 airports, the most -n takes", BUILT, {"-n", "100", "position", "48 51N", "002 21E"}, false, 0, {},
         {paris[0], paris[99]}, {paris[100]}},
        {"1 airport, the fewest", BUILT, {"-n1", "position", "48 51N", "002 21E"}, false, 0, {}, {paris[0]},
         {paris[1]}},
        {"-n after the command", BUILT, {"position", "48 51N", "002 21E", "--nombre=100"}, false, 0, {},
         {paris[99]}, {paris[100]}},
        {"a two-character negative number is an argument", BUILT, {"position", "48.85", "-5"}, false, 0, {},
         {brittany_sea[0]}, {}},
        {"minutes at 59", BUILT, {"position", "48 59N", "002 59E"}, false, 0, {}, {}, {}},
        {"degrees at 90 and 180", BUILT, {"position", "90 00S", "180 00E"}, false, 0, {}, {}, {}},
        {"decimal degrees at -90 and -180", BUILT, {"position", "-90", "-180"}, false, 0, {}, {}, {}},
        {"a code in small letters", BUILT, {"code", "lfpg"}, false, 0, {}, {"LFPG"}, {}},
        // Files without any airport: nothing answers.
        {"the listing of no airport", NO_AIRPORTS, {"tous"}, false, 1, {"Aucun aeroport"}, {}, {}},
        {"the listing of no airport, in JSON: its empty document", NO_AIRPORTS, {"--json", "tous"}, false, 1,
         {"Aucun aeroport"}, {"\"pays\": []", "\"total\": 0"}, {}},
        {"the nearest of no airport", NO_AIRPORTS, {"position", "48 51N", "002 21E"}, false, 1,
         {"Aucun aeroport trouve"}, {}, {}},
        {"a code among no airport", NO_AIRPORTS, {"code", "LFPG"}, false, 1, {"Aucun aeroport trouve pour LFPG"}, {},
         {}},
        {"the nearest of no airport, in JSON: its empty document", NO_AIRPORTS,
         {"--json", "position", "48 51N", "002 21E"}, false, 1, {"Aucun aeroport trouve"},
         {"\"texte\": \"48 51N 002 21E\"", "\"aeroports\": []", "\"total\": 0"}, {}},
        {"a code among no airport, in JSON: null", NO_AIRPORTS, {"--json", "code", "LFPG"}, false, 1,
         {"Aucun aeroport trouve pour LFPG"}, {"null\n"}, {}},
        {"a country of no airport", NO_AIRPORTS, {"pays", "FR"}, false, 1, {"Pays non trouve : FR"}, {}, {}},
        // An answer that cannot be written.
        {"an airport to a full disk", BUILT, {"code", "LFPG"}, true, 4, {"impossible d'ecrire la reponse"}, {}, {}},
        {"the listing to a full disk, in JSON", BUILT, {"--json", "tous"}, true, 4,
         {"impossible d'ecrire la reponse"}, {}, {}},
        // creer: a missing list wins over a file that could not be
        // written, as nothing is tried.
        {"creer, pays.txt missing and aeroports.txt not writable", CREATION_CLASH, {"creer"}, false, 3,
         {"fichier introuvable : pays.txt", "rien n'a ete cree"}, {}, {}, {"impossible d'ecrire"}},
    };
    // clang-format on
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + describe(c.args));
        TempFolder clash;
        fs::path where = c.folder == BUILT ? folder() : empty.path();
        if (c.folder == CREATION_CLASH) {
            fs::copy_file(folder() / "aeroports_base.txt", clash.path() / "aeroports_base.txt");
            fs::create_directory(clash.path() / "aeroports.txt.tmp");
            where = clash.path();
        }
        const auto before = folder_snapshot(where);
        const Outcome got =
            run_program(where, c.args, "aeroports-cherche", false, c.output_full ? "/dev/full" : nullptr);
        EXPECT_EQ(got.status, c.status) << got.err;
        if (c.err_holds.empty()) {
            EXPECT_EQ(got.err, "");
        }
        for (const std::string& part : c.err_holds) EXPECT_NE(got.err.find(part), std::string::npos) << got.err;
        for (const std::string& part : c.err_lacks) EXPECT_EQ(got.err.find(part), std::string::npos) << got.err;
        if (c.status != 0 && c.out_holds.empty()) {
            EXPECT_EQ(got.out, "");
        }
        if (c.status == 0) {
            EXPECT_NE(got.out, "");
        }
        for (const std::string& part : c.out_holds) EXPECT_NE(got.out.find(part), std::string::npos) << part;
        for (const std::string& part : c.out_lacks) EXPECT_EQ(got.out.find(part), std::string::npos) << part;
        EXPECT_TRUE(folder_snapshot(where) == before) << "the command changed a file";
    }
}

}  // namespace
