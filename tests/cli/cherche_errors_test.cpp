// aeroports-cherche's failures, run as the built program: bad usage, answers
// that are not found, missing and damaged files, each with its exit status
// and message, nothing on standard output and no data file touched.
#include "cherche_test_support.h"

#include <nlohmann/json.hpp>

#include "cherche/cherche_args.h"

using namespace cli_test;

namespace {

// One command line and the failure it must give. The message is searched for inside standard
// error, so a row may hold just the telling part of it, without the program's prefix or the advice
// that follows.
struct ErrorCase {
    std::vector<std::string> args;
    int status;
    std::string message;  // a part of standard error
};

// Runs one case and holds it to the whole contract of a failure: status, silent standard output,
// message and untouched folder. The single ASSERT below leaves this helper alone, so a caller's
// loop still goes on to its next row.
void expect_failure(const fs::path& folder, const ErrorCase& c) {
    SCOPED_TRACE(describe(c.args));
    // Taken before the run and compared after it. This is also what lets the rows of a table share
    // one folder: a row that passes leaves nothing behind that could change the next one.
    const auto before = folder_snapshot(folder);
    const Outcome got = run_program(folder, c.args);
    EXPECT_EQ(got.status, c.status) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
    if (c.status == CHERCHE_USAGE) {
        // Its own line, then where the whole usage is: two lines.
        const std::vector<std::string> lines = split_lines(got.err);
        // An ASSERT, since lines[0] and lines[1] are read just below and a shorter answer would be
        // read past its end.
        ASSERT_EQ(lines.size(), 2u) << got.err;
        // rfind with position 0 can match at the very start and nowhere else, so a result of 0
        // means "begins with" and anything else is npos.
        EXPECT_EQ(lines[0].rfind("aeroports-cherche : ", 0), 0u) << got.err;
        EXPECT_EQ(lines[1].rfind("Essayez ", 0), 0u) << got.err;
        EXPECT_NE(lines[1].find("aeroports-cherche --help"), std::string::npos) << got.err;
    }
    EXPECT_TRUE(folder_snapshot(folder) == before) << "a file of the folder changed";
}

// The tests that remove or damage a file do it in a TempFolder copy, because folder() is read
// again by the other tests and must keep its full set of files.
class ChercheErrors : public SampleFolder {};

TEST_F(ChercheErrors, BadUsageIsStatusTwoWithTheMessageAndTheUsage) {
    // Several rows stand one step outside a limit: 90 01S is one minute past the pole, 60 the
    // first minute refused after 59, and 0 and 101 enclose the range 1 to 100 of -n. The -n rows
    // also show that the option is read before or after the command, and that a valid option is
    // still refused with a command that has no use for it.
    const std::vector<ErrorCase> cases = {
        {{}, 2, "commande manquante"},
        {{"cherche", "LFPG"}, 2, "commande inconnue : cherche"},
        {{"CODE", "LFPG"}, 2, "commande inconnue : CODE"},
        {{"--frobnicate", "tous"}, 2, "option inconnue : --frobnicate"},
        {{"code"}, 2, "la commande code attend un argument"},
        {{"code", "LFPG", "LFPO"}, 2, "la commande code attend un argument"},
        {{"tous", "FR"}, 2, "la commande tous n'attend aucun argument"},
        {{"etat", "US"}, 2, "la commande etat attend deux arguments"},
        {{"code", "LFP"}, 2, "le code OACI compte 4 lettres ou chiffres : \"LFP\""},
        {{"code", "LFPGX"}, 2, "le code OACI compte 4 lettres ou chiffres"},
        {{"code", "LF-G"}, 2, "le code OACI compte 4 lettres ou chiffres"},
        {{"pays", "FRA"}, 2, "le code pays compte 2 lettres : \"FRA\""},
        {{"pays", "F1"}, 2, "le code pays compte 2 lettres"},
        {{"etat", "US", "C"}, 2, "le code etat compte 2 lettres : \"C\""},
        {{"etat", "U", "CA"}, 2, "le code pays compte 2 lettres"},
        {{"nom", "  "}, 2, "le texte a chercher est vide"},
        {{"position", "91 00N", "002 00E"}, 2, "la latitude ne depasse pas 90 degres"},
        {{"position", "90 01S", "002 00E"}, 2, "la latitude ne depasse pas 90 degres"},
        {{"position", "48 00N", "180 30E"}, 2, "la longitude ne depasse pas 180 degres"},
        {{"position", "48 60N", "002 00E"}, 2, "les minutes de la latitude vont de 00 a 59"},
        {{"position", "48 51N", "002 75E"}, 2, "les minutes de la longitude vont de 00 a 59"},
        {{"position", "48 51E", "002 21E"}, 2, "la latitude se termine par N ou S"},
        {{"position", "48 51N", "002 21N"}, 2, "la longitude se termine par E, W ou O"},
        {{"position", "-90.5", "2"}, 2, "la latitude va de -90 a 90 degres"},
        {{"position", "45", "-180.01"}, 2, "la longitude va de -180 a 180 degres"},
        {{"position", "48.85"}, 2, "position illisible"},
        {{"position", "48.85", "2.35", "7"}, 2, "position illisible"},
        {{"position", "paris", "nord"}, 2, "position illisible"},
        {{"position", "-n", "0", "48 51N", "002 21E"}, 2, "de 1 a 100"},
        {{"position", "-n", "101", "48 51N", "002 21E"}, 2, "de 1 a 100"},
        {{"position", "48 51N", "002 21E", "-n"}, 2, "l'option -n attend un nombre"},
        {{"-n", "5", "code", "LFPG"}, 2, "l'option -n ne vaut que pour la commande position"},
    };
    for (const ErrorCase& c : cases) expect_failure(folder(), c);
}

TEST_F(ChercheErrors, NothingFoundIsStatusOneWithTheScreensMessage) {
    // These arguments are well formed, so they pass the checks that give status 2 and fail in the
    // search itself. For etat, the country is judged before the state: QQ is an unknown country,
    // FR a known one without states, US a known one that lacks ZZ, and each has its own message.
    const std::vector<ErrorCase> cases = {
        {{"code", "ZZZZ"}, 1, "Aucun aeroport trouve pour ZZZZ"},
        {{"pays", "QQ"}, 1, "Pays non trouve : QQ"},
        {{"etat", "US", "ZZ"}, 1, "Etat non trouve : US ZZ"},
        {{"etat", "FR", "IF"}, 1, "Le pays ne comporte aucun etat : FR"},  // France has no state here
        {{"etat", "QQ", "AB"}, 1, "Pays non trouve : QQ"},
        {{"nom", "XYZZY"}, 1, "Aucun aeroport dont le nom contient \"XYZZY\""},
    };
    for (const ErrorCase& c : cases) expect_failure(folder(), c);
}

TEST_F(ChercheErrors, HelpAndVersionGoToStandardOutput) {
    // The last row shows that --help wins over the check of arguments: "code" alone is bad usage
    // with status 2, while "code --help" gives the help and status 0.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"code", "--help"}}) {
        const Outcome got = run_program(folder(), args);
        EXPECT_EQ(got.status, 0) << describe(args);
        EXPECT_EQ(got.out, cherche_usage()) << describe(args);
        EXPECT_EQ(got.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        const Outcome got = run_program(folder(), {option});
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, "aeroports-cherche (aeroports) 1.0\n");
    }
}

// Every search, in a folder that lacks one of its files: status 3, the
// missing file named, before any index is opened (an index that cannot be
// opened would end the program with status 4).
TEST_F(ChercheErrors, AMissingFileIsNamedBeforeAnyIndexIsOpened) {
    // The removed name serves twice: it is the file left out of the copy and the name that the
    // message must give.
    struct MissingCase {
        std::vector<std::string> args;
        const char* removed;
    };
    const std::vector<MissingCase> cases = {
        {{"code", "LFPG"}, "aeroportsOACI.idx"},
        {{"code", "KLAX"}, "etats.idx"},
        {{"code", "LFPG"}, "aeroports.txt"},
        {{"pays", "FR"}, "aeroportsPays.idx"},
        {{"pays", "FR"}, "pays.idx"},
        {{"etat", "US", "CA"}, "aeroportsStates.idx"},
        {{"etat", "US", "CA"}, "etats.txt"},
        {{"position", "48 51N", "002 21E"}, "pays.txt"},
        {{"tous"}, "etats.idx"},
        {{"tous"}, "aeroports.txt"},
        {{"nom", "ORLY"}, "pays.idx"},
        {{"--json", "nom", "ORLY"}, "aeroports.txt"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.removed);
        TempFolder partial;
        // A new folder for each row, filled with all but one file, so the message can name that
        // file alone and uses the singular "fichier introuvable".
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename() != c.removed)
                fs::copy_file(entry.path(), partial.path() / entry.path().filename());
        expect_failure(partial.path(), {c.args, 3, std::string("fichier introuvable : ") + c.removed});
        // Run a second time because expect_failure keeps its outcome to itself. This checks the
        // advice on how to create the files, which follows the name of the missing one.
        const Outcome got = run_program(partial.path(), c.args);
        EXPECT_NE(got.err.find("\"aeroports-cherche creer\" ou passez par le menu de creation"), std::string::npos);
    }
    // A folder with the lists only: every file that the search reads is named.
    TempFolder bare;
    bare.copy_sample();
    // Five names in a fixed order, in the plural. pays.txt is not among them, being one of the
    // lists just copied, and neither are aeroportsPays.idx and aeroportsStates.idx, which the
    // search by code does not read.
    expect_failure(bare.path(),
                   {{"code", "LFPG"},
                    3,
                    "fichiers introuvables : aeroports.txt, aeroportsOACI.idx, pays.idx, etats.txt, etats.idx"});
}

// The name search shows no state: it reads neither state file, and finds
// its airports without them.
TEST_F(ChercheErrors, TheNameSearchNeedsNoStateFile) {
    TempFolder partial;
    for (const auto& entry : fs::directory_iterator(folder()))
        if (entry.path().filename() != "etats.idx")
            fs::copy_file(entry.path(), partial.path() / entry.path().filename());
    // The text is typed in small letters and the stored name is in capitals, so this also needs
    // the search to ignore case. The name shown is the stored one, cut at 16 characters:
    // "PARIS-ORLY AIRPO".
    const Outcome got = run_program(partial.path(), {"nom", "orly"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(split_lines(got.out),
              (std::vector<std::string>{"LFPO  PARIS-ORLY AIRPO  48 43N 002 23E  FRANCE (FR)", "Total: 1"}));
    // French airports have no state in this data, so Orly alone would prove little. An airport of
    // the United States has one, and must be found without the state index all the same.
    const Outcome us = run_program(partial.path(), {"nom", "los angeles"});
    EXPECT_EQ(us.status, 0) << us.err;
}

TEST_F(ChercheErrors, ADamagedIndexIsStatusFourAndNamesNoAnswer) {
    TempFolder damaged;
    for (const auto& entry : fs::directory_iterator(folder()))
        fs::copy_file(entry.path(), damaged.path() / entry.path().filename());
    // The file is cut short, not removed: it still passes the check for missing files, which would
    // give status 3, and the failure comes from the index itself, with status 4.
    fs::resize_file(damaged.path() / "aeroportsOACI.idx", 100);
    expect_failure(damaged.path(), {{"code", "LFPG"}, 4, "un fichier index"});
}

// --- creer -----------------------------------------------------------------

TEST_F(ChercheErrors, CreationReportsItsCountsAndItsMissingLists) {
    // The full run: the counts of the "Resultat" windows, the same in JSON.
    TempFolder full;
    // Only the lists are copied, so the files compared with the suite's folder further down must
    // come from this run of creer.
    full.copy_sample();
    const Outcome text = run_program(full.path(), {"creer"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = split_lines(text.out);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Creation du fichier aeroports");
    EXPECT_EQ(lines[1], "  Fichier cree");
    EXPECT_EQ(lines[2], "  4996 entrees d'index OACI");  // 4997 lines, one code twice
    EXPECT_EQ(lines[5], "Creation du fichier etats");
    EXPECT_EQ(lines[8], "Creation du fichier index des pays");
    EXPECT_EQ(lines[10], "  248 entrees d'index pays");
    EXPECT_TRUE(folder_snapshot(full.path()) == folder_snapshot(folder()))
        << "creer gives the files of the suite's folder";
    // The second creation runs over the files of the first, so it also shows that creer accepts a
    // folder already filled and counts the same again.
    const Outcome json = run_program(full.path(), {"creer", "--json"});
    ASSERT_EQ(json.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    // The text line is rebuilt from the JSON number and compared with the first run: an index_oaci
    // of 4996 must give "  4996 entrees d'index OACI". A change in the wording of one of these
    // lines has to be made here too.
    EXPECT_EQ(lines[2], "  " + std::to_string(doc["aeroports"]["index_oaci"].get<int>()) + " entrees d'index OACI");
    EXPECT_EQ(lines[3], "  " + std::to_string(doc["aeroports"]["index_etats"].get<int>()) + " entrees d'index etats");
    EXPECT_EQ(lines[4], "  " + std::to_string(doc["aeroports"]["index_pays"].get<int>()) + " entrees d'index pays");
    EXPECT_EQ(lines[7], "  " + std::to_string(doc["etats"]["index_etats"].get<int>()) + " entrees d'index etats");
    EXPECT_EQ(lines[10], "  " + std::to_string(doc["pays"]["index_pays"].get<int>()) + " entrees d'index pays");
}

// A folder without one of the lists, or both: one message that names them,
// nothing on standard output, no file written.
TEST_F(ChercheErrors, CreationWithoutItsListsSaysSoOnceAndWritesNothing) {
    // The lists put in the folder, the command, and the exact first line of standard error. The
    // number of lists present is also the number of files that must be there at the end.
    struct ListsCase {
        std::vector<const char*> present;
        std::vector<std::string> args;
        std::string first_line;
    };
    // clang-format off
    const std::vector<ListsCase> cases = {
        {{}, {"creer"}, "aeroports-cherche : fichiers introuvables : aeroports_base.txt, pays.txt : rien n'a ete cree"},
        {{"pays.txt"}, {"creer"}, "aeroports-cherche : fichier introuvable : aeroports_base.txt : rien n'a ete cree"},
        {{"aeroports_base.txt"}, {"--json", "creer"},
         "aeroports-cherche : fichier introuvable : pays.txt : rien n'a ete cree"},
    };
    // clang-format on
    for (const ListsCase& c : cases) {
        SCOPED_TRACE(c.first_line);
        TempFolder partial;
        for (const char* list : c.present) fs::copy_file(folder() / list, partial.path() / list);
        const Outcome got = run_program(partial.path(), c.args);
        EXPECT_EQ(got.status, 3);
        EXPECT_EQ(got.out, "");
        const std::vector<std::string> lines = split_lines(got.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.first_line);
        // Said once: neither the names nor the screens' error texts again.
        EXPECT_EQ(got.err.find("introuvable", got.err.find("introuvable") + 1), std::string::npos) << got.err;
        EXPECT_EQ(got.err.find("Erreur"), std::string::npos) << got.err;
        EXPECT_NE(got.err.find("aeroports-cherche importer"), std::string::npos) << got.err;
        // As many files as were copied in: not even an empty or partial output may remain,
        // although one of the two lists was there to work from in the last two rows.
        EXPECT_EQ(folder_snapshot(partial.path()).size(), c.present.size());
    }
}

TEST_F(ChercheErrors, CreationInAFolderThatCannotBeWrittenWritesNothing) {
    TempFolder locked;
    locked.copy_sample();
    // Write permission goes only after the lists are copied, as no file can be added later. Read
    // and search permission stay, so the program can still find and read the lists and must fail
    // on writing alone.
    fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const Outcome got = run_program(locked.path(), {"creer"}, "aeroports-cherche", true);
    // Given back before the checks, since entries cannot be removed from a folder that lacks write
    // permission.
    fs::permissions(locked.path(), fs::perms::owner_all);
    EXPECT_EQ(got.status, 4);
    EXPECT_NE(got.err.find("n'est pas accessible en ecriture"), std::string::npos) << got.err;
    EXPECT_EQ(folder_snapshot(locked.path()).size(), 2u);
    // Without its lists there, the missing list is what it tells.
    TempFolder bare;
    fs::permissions(bare.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Both faults are present here, no lists and no write permission, and the missing lists come
    // first: status 3, not the 4 of the run above.
    const Outcome none = run_program(bare.path(), {"creer"}, "aeroports-cherche", true);
    fs::permissions(bare.path(), fs::perms::owner_all);
    EXPECT_EQ(none.status, 3) << none.err;
    EXPECT_NE(none.err.find("fichiers introuvables : aeroports_base.txt"), std::string::npos) << none.err;
    EXPECT_TRUE(folder_snapshot(bare.path()).empty());
}

// --- Positions -------------------------------------------------------------

TEST(CherchePositions, TheWrittenFormsGiveSecondsOfArc) {
    // A text and its position in seconds of arc, north and east positive. 48 51N is 48 * 3600 + 51
    // * 60 = 175860 and 2 21E is 2 * 3600 + 21 * 60 = 8460. Decimal degrees are rounded to the
    // nearest second: -33.8688 * 3600 = -121927.68 gives -121928, where cutting off would give
    // -121927. The limits themselves, 90 and 180 degrees, are accepted.
    struct PositionCase {
        const char* text;
        int32_t latitude, longitude;
    };
    // clang-format off
    const PositionCase cases[] = {
        {"48 51N 002 21E", 175860, 8460},
        {"4851N 00221E", 175860, 8460},
        {"48 51 N 002 21 E", 175860, 8460},
        {"48 51n 2 21e", 175860, 8460},
        {"33 57S 151 11E", -122220, 544260},
        {"40 38N 073 47O", 146280, -265620},  // O for ouest
        {"40 38N 073 47w", 146280, -265620},
        {"90 00S 180 00W", -324000, -648000},
        {"48.85 2.35", 175860, 8460},
        {"48,85 2,35", 175860, 8460},  // decimal commas
        {"-33.8688 151.2093", -121928, 544353},
        {"+0.5 -.5", 1800, -1800},
        {"90 -180", 324000, -648000},
        {"48 51N 2.35", 175860, 8460},
    };
    // clang-format on
    for (const PositionCase& c : cases) {
        Position p{};
        std::string error;
        // An ASSERT, as p holds no result worth comparing after a refusal. It ends the whole test,
        // so the rows after a refused one are not tried.
        ASSERT_TRUE(cherche_parse_position(c.text, p, error)) << c.text << ": " << error;
        EXPECT_EQ(p.latitude, c.latitude) << c.text;
        EXPECT_EQ(p.longitude, c.longitude) << c.text;
    }
}

TEST(CherchePositions, TheEchoIsInDegreesAndMinutesToTheNearestMinute) {
    struct EchoCase {
        Position position;
        const char* text;
    };
    // Rounding works on the size of the value and the hemisphere is added after, so -30 goes to 00
    // 01S, away from zero, while -29 becomes zero and takes the E of a zero longitude. 323999
    // seconds are 5399.98 minutes, rounded to 5400, and the carry must reach the degrees to give
    // 90 00N, never 89 60N. The last row, 323969 seconds, is the highest value that still stays at
    // 89 59N.
    const EchoCase cases[] = {
        {{175860, 8460}, "48 51N 002 21E"},
        {{-324000, -648000}, "90 00S 180 00W"},
        {{-121928, 544353}, "33 52S 151 13E"},  // -33.8688 151.2093
        {{-121932, 544356}, "33 52S 151 13E"},  // -33.87 151.21
        {{29, -29}, "00 00N 000 00E"},          // under half a minute: no hemisphere of its own
        {{-30, 30}, "00 01S 000 01E"},          // half a minute rounds up
        {{323999, -647999}, "90 00N 180 00W"},  // the last second rounds into the degree
        {{(89 * 60 + 59) * 60 + 29, 0}, "89 59N 000 00E"},
    };
    for (const EchoCase& c : cases)
        EXPECT_EQ(cherche_position_text(c.position), c.text) << c.position.latitude << " " << c.position.longitude;
}

}  // namespace
