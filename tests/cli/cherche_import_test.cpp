// aeroports-cherche importer: the round trip on the shipped open data (every
// airport kept is found by code with its name, position, country and state
// as the CSV files give them, and tous counts them all), the report, and
// the failures, each with its status and no file of the folder changed.
#include "cherche_test_support.h"

#include <nlohmann/json.hpp>

#include <sys/file.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "files/file_io.h"
#include "store/folder_lock.h"
#include "importer/csv_reader.h"
#include "importer/name_cleaning.h"

using namespace cli_test;

namespace {

fs::path opendata(const char* name) { return fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata" / name; }
fs::path fixture(const char* name) { return fs::path(AEROPORTS_SOURCE_DIR) / "tests" / "data" / "import" / name; }

// Puts the command word first and then the three paths in the order the importer takes them:
// airports, countries, regions. Callers rely on this layout, since one test inserts an option
// right after the first element.
std::vector<std::string> import_args(const fs::path& airports, const fs::path& countries, const fs::path& regions) {
    return {"importer", airports.string(), countries.string(), regions.string()};
}

// --- The tests' own reading of the CSV files -------------------------------

std::map<std::string, std::string> names_of(const fs::path& file) {
    std::map<std::string, std::string> names;
    CsvError error;
    // The callback's fields come in the order of the column list, so f[0] is the code and f[1] the
    // name. emplace leaves an existing key alone, so the first line of a repeated code gives the
    // name. EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
    // value; after a failed read the map is still returned.
    EXPECT_TRUE(csv_read_file(
        file.c_str(), {{"code", true}, {"name", true}},
        [&](const std::vector<std::string>& f, long) { names.emplace(f[0], f[1]); }, error))
        << csv_error_text(error);
    return names;
}

// Puts the code in capitals in place while checking it: "lfpg" becomes "LFPG" and passes, "K-12"
// fails at its dash. A refused code may be left partly changed, so callers hand over a copy they
// can throw away.
bool four_characters(std::string& code) {
    if (code.size() != 4) return false;
    for (char& c : code) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Rounds to whole minutes before splitting them, so that a carry reaches the degrees: 48.995 gives
// 2939.7, then 2940 minutes, hence "49 00N" and not "48 60N". The letter comes from the sign
// before rounding, so -0.001 reads "00 00S". Latitudes take two digits of degrees and longitudes
// three.
std::string minutes_text(double degrees, bool latitude) {
    const long m = std::lround(std::fabs(degrees) * 60);
    char text[16];
    std::snprintf(text, sizeof text, latitude ? "%02ld %02ld%c" : "%03ld %02ld%c", m / 60, m % 60,
                  degrees < 0 ? (latitude ? 'S' : 'W') : (latitude ? 'N' : 'E'));
    return text;
}

// One airport as the program should give it back. The strings are filled by position in
// expected_airports, so their order here must match that initializer. name is the cleaned name cut
// to 16 characters, while full_name keeps the published one. An empty state, city or iata stands
// for a JSON null.
struct Expected {
    std::string code, name, latitude, longitude, country, country_name, state, state_name;
    std::string full_name, city, iata;  // as published (controls made blanks); empty: null
    // Kept apart from the value because an altitude of 0 m is a real one and must not be mistaken
    // for a missing elevation.
    bool has_altitude = false;
    long altitude_m = 0;
};

// Replaces byte for byte, so the length stays the same. The unsigned cast matters where char is
// signed: without it the bytes of accented UTF-8 letters would be negative, count as less than 32
// and turn into blanks.
std::string controls_blanked(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
}

// The airports the import must keep, by the rules of the command: default
// types, the first four-character code of icao_code, gps_code and ident, a
// code not kept already, a country of the country file, a real position.
std::vector<Expected> expected_airports(const fs::path& folder) {
    const auto countries = names_of(folder / "countries.csv");
    const auto regions = names_of(folder / "regions.csv");
    const std::set<std::string> types = {"large_airport", "medium_airport", "small_airport"};
    std::vector<Expected> out;
    std::set<std::string> codes;
    CsvError error;
    // The order of this list fixes the indexes used in the callback, from f[0] for ident to f[11]
    // for iata_code. A column put in the middle would shift those after it. The flag is false for
    // a column that the file may lack.
    const bool ok = csv_read_file(
        (folder / "airports.csv").c_str(),
        {{"ident", true},
         {"type", true},
         {"name", true},
         {"latitude_deg", true},
         {"longitude_deg", true},
         {"iso_country", true},
         {"iso_region", true},
         {"gps_code", true},
         {"icao_code", false},
         {"elevation_ft", false},
         {"municipality", false},
         {"iata_code", false}},
        [&](const std::vector<std::string>& f, long) {
            if (!types.count(f[1])) return;
            std::string code;
            // Takes the candidates by preference: icao_code, gps_code, then ident. The loop copies
            // each string because four_characters changes its argument. With an empty icao_code
            // and a gps_code of "lfpo", the code is "LFPO" and ident is not looked at.
            for (std::string c : {f[8], f[7], f[0]})
                if (code.empty() && four_characters(c)) code = c;
            if (code.empty() || codes.count(code)) return;
            const auto country = countries.find(f[5]);
            // The empty test has to come before the conversions below, since std::stod throws on
            // an empty string.
            if (country == countries.end() || f[3].empty() || f[4].empty()) return;
            const double lat = std::stod(f[3]), lon = std::stod(f[4]);
            if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return;
            // The code is taken only once the line has passed the type, country and position
            // tests. A line refused for its position therefore does not block a later line with
            // the same code.
            codes.insert(code);
            // The names go through the functions of importer/name_cleaning.h, so the round trip
            // checks that a cleaned name survives storage and display, not the cleaning itself.
            // The last five strings start empty and are filled below when the line has something
            // for them.
            Expected e{code,
                       cut_name(clean_name(f[2]), 16),
                       minutes_text(lat, true),
                       minutes_text(lon, false),
                       f[5],
                       clean_name(country->second),
                       "",
                       "",
                       "",
                       "",
                       ""};
            e.full_name = controls_blanked(f[2]);
            e.city = controls_blanked(f[10]);
            // A IATA code counts when it has exactly three letters or digits, and is then put in
            // capitals. Otherwise e.iata stays empty and the test expects null.
            if (f[11].size() == 3 && std::all_of(f[11].begin(), f[11].end(), [](char c) { return std::isalnum(c); }))
                for (char c : f[11]) e.iata += static_cast<char>(std::toupper(c));
            if (!f[9].empty()) {
                e.has_altitude = true;
                // Feet become metres with the fraction dropped towards zero, not rounded: 392 ft
                // is 119.48 m and gives 119, and -10 ft is -3.048 m and gives -3.
                e.altitude_m = static_cast<long>(std::trunc(std::stod(f[9]) * 0.3048));
            }
            const std::string& region = f[6];
            // A region makes a state when it is the country code, a dash and two capitals, and is
            // listed in the regions file. "US-CA" of country "US" gives "CA"; "FR-IDF" has six
            // characters and gives none. Two letters equal to the country code are refused as
            // well. The size test comes first so that the indexes 3 and 4 exist.
            if (region.size() == 5 && region.compare(0, 3, f[5] + "-") == 0 && std::isupper(region[3]) &&
                std::isupper(region[4]) && region.substr(3) != f[5] && regions.count(region)) {
                e.state = region.substr(3);
                bool changed;
                // The second argument is a name made from the code, such as "ETAT CA". The call
                // needs somewhere to store its changed flag, but this reading makes no use of it.
                e.state_name = heading_name(clean_name(regions.at(region)), "ETAT " + e.state, changed);
            }
            out.push_back(e);
        },
        error);
    EXPECT_TRUE(ok) << csv_error_text(error);
    return out;
}

// A name one character short of its field shows the field's last blank (a
// name ends at the first pair of blanks).
std::string trailing_trimmed(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// --- The round trip ---------------------------------------------------------

TEST(ChercheImport, RoundTripOnTheShippedOpenData) {
    TempFolder folder;
    // Runs in the test's own process, as do the thousands of lookups below, which saves starting a
    // program for each airport.
    const Outcome made = run_here(
        folder.path(), import_args(opendata("airports.csv"), opendata("countries.csv"), opendata("regions.csv")));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const std::vector<Expected> expected = expected_airports(opendata(""));
    // Guards the loop below: with a list that is empty or cut short by a read error, its checks
    // would pass without proving much.
    ASSERT_GT(expected.size(), 4000u);
    EXPECT_NE(made.out.find("  " + std::to_string(expected.size()) + " aeroports ecrits\n"), std::string::npos)
        << made.out;
    // The number of OACI index entries must equal the number of airports written, since the codes
    // kept are distinct.
    EXPECT_NE(made.out.find("Creation du fichier aeroports\n  Fichier cree\n  " + std::to_string(expected.size()) +
                            " entrees d'index OACI\n"),
              std::string::npos)
        << made.out;

    size_t in_states = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.code);
        const Outcome got = run_here(folder.path(), {"--json", "code", e.code});
        ASSERT_EQ(got.status, 0) << got.err;
        const nlohmann::json j = nlohmann::json::parse(got.out);
        // Blanks at the end are removed from the airport and state names before comparing, because
        // of the field's last blank described at trailing_trimmed. The country name is compared as
        // it comes.
        EXPECT_EQ(trailing_trimmed(j["nom"]), e.name);
        EXPECT_EQ(j["latitude"], e.latitude);
        EXPECT_EQ(j["longitude"], e.longitude);
        EXPECT_EQ(j["nom_complet"], e.full_name);
        for (const auto& [key, value] : {std::pair{"ville", e.city}, std::pair{"iata", e.iata}}) {
            if (value.empty())
                EXPECT_TRUE(j[key].is_null()) << key;
            else
                EXPECT_EQ(j[key], value) << key;
        }
        if (e.has_altitude)
            EXPECT_EQ(j["altitude_m"], e.altitude_m);
        else
            EXPECT_TRUE(j["altitude_m"].is_null());
        EXPECT_EQ(j["pays"]["code"], e.country);
        EXPECT_EQ(j["pays"]["nom"], e.country_name);
        if (e.state.empty()) {
            EXPECT_TRUE(j["etat"].is_null()) << got.out;
        } else {
            ++in_states;
            EXPECT_EQ(j["etat"]["code"], e.state);
            EXPECT_EQ(trailing_trimmed(j["etat"]["nom"]), e.state_name);
        }
    }
    // Shows that the branch with a state was really taken. If states were lost on both sides, the
    // null checks alone would still pass.
    EXPECT_GT(in_states, 1000u) << "the states of the data set are kept";
    const Outcome all = run_here(folder.path(), {"tous"});
    ASSERT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("Total tous pays: " + std::to_string(expected.size()) + "\n"), std::string::npos);
}

// Checks the importer's counters on a small fixture whose results are known by hand. They must add
// up to the lines read: 20 written, plus 4 + 1 + 1 + 2 + 4 set aside, make 32. A new reason for
// setting a line aside has to enter this sum.
TEST(ChercheImport, ReportTellsEveryReasonAndJsonHoldsTheCreation) {
    TempFolder folder;
    std::vector<std::string> args = {"--json"};
    for (const std::string& a : import_args(fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv")))
        args.push_back(a);
    const Outcome got = run_program(folder.path(), args);
    ASSERT_EQ(got.status, 0) << got.err;
    const nlohmann::json j = nlohmann::json::parse(got.out);
    const nlohmann::json& r = j["importation"];
    EXPECT_EQ(r["lignes_lues"], 32);
    EXPECT_EQ(r["aeroports_ecrits"], 20);
    EXPECT_EQ(r["ecartes_type"], 4);
    EXPECT_EQ(r["ecartes_sans_code"], 1);
    EXPECT_EQ(r["ecartes_code_deja_pris"], 1);
    EXPECT_EQ(r["ecartes_pays_inconnu"], 2);
    EXPECT_EQ(r["ecartes_position"], 4);
    EXPECT_EQ(r["titres_modifies"], 2);
    EXPECT_EQ(r["noms_remplaces"], 0);
    EXPECT_EQ(r["etats"], 5);
    EXPECT_EQ(r["pays"], 9);
    EXPECT_EQ(j["creation"]["aeroports"]["index_oaci"], 20);
    EXPECT_EQ(j["creation"]["etats"]["index_etats"], 11);  // 5 states, 6 countries with a group without state
    EXPECT_EQ(j["creation"]["pays"]["index_pays"], 9);
    // Compares the whole list byte for byte, which also catches changes of order, padding or line
    // ends that the counts would miss.
    EXPECT_EQ(read_file(folder.path() / "aeroports_base.txt"), read_file(fixture("expected_aeroports_base.txt")));

    // The text report: each count on its line.
    const Outcome text = run_program(
        folder.path(), import_args(fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv")));
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* line :
         {"  32 lignes lues dans le fichier des aeroports\n", "  20 aeroports ecrits\n",
          "  4 ecartes : type non retenu\n", "  1 ecartes : sans code a 4 caracteres\n",
          "  1 ecartes : code deja pris\n", "  2 ecartes : pays inconnu\n", "  4 ecartes : position invalide\n",
          "  2 titres modifies pour etre lus comme titres\n", "  5 etats ecrits\n", "  9 pays ecrits dans pays.txt\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
}

TEST(ChercheImport, WithoutCreationOnlyTheListsAndDetailsAreWritten) {
    TempFolder folder;
    // The option --types replaces the default types, so the heliport that the previous test sets
    // aside is now kept. This also covers the form with an equals sign; the failures below use the
    // form with a separate word.
    const Outcome got = run_program(folder.path(), {"importer", "--sans-creer", "--types=small_airport,heliport",
                                                    fixture("airports.csv").string(), fixture("countries.csv").string(),
                                                    fixture("regions.csv").string()});
    ASSERT_EQ(got.status, 0) << got.err;
    const auto files = folder_snapshot(folder.path());
    // Exactly three files: the two lists and the details. One more would mean that part of the
    // creation had run in spite of --sans-creer.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_NE(files.at("aeroports_base.txt").find("WQ ROOFTOP HELIPORT XHEL"), std::string::npos);
    // The leading line break ties the code to the start of a line. The four tabs in a row stand
    // for three empty fields between the code and the type, so this checks that empty fields keep
    // their place.
    EXPECT_NE(files.at("aeroports_details.txt").find("\nXHEL\t\t\t\theliport\tROOFTOP HELIPORT\t"), std::string::npos);
    EXPECT_EQ(files.at("pays.txt"), read_file(fixture("expected_pays.txt")));
    EXPECT_EQ(got.out.find("Creation du fichier"), std::string::npos) << got.out;
}

// --- Failures ----------------------------------------------------------------

struct ImportFailure {
    const char* what;
    std::vector<std::string> args;
    int status;
    // Must not be empty, because find would then succeed on whatever the program printed.
    std::string message;  // a part of standard error
};

class ChercheImportErrors : public SampleFolder {};

TEST_F(ChercheImportErrors, EachFailureHasItsStatusAndChangesNoFile) {
    // The bad inputs live outside the folder under test, so that they do not show up in its
    // snapshots.
    TempFolder inputs;
    const std::string header = "ident,type,name,latitude_deg,longitude_deg,iso_country,iso_region,gps_code\n";
    auto input = [&](const char* name, const std::string& content) {
        // The unnamed stream is closed at the end of this statement, so the content is written out
        // before the path is returned and used. Binary mode keeps the line ends as given.
        std::ofstream(inputs.path() / name, std::ios::binary) << content;
        return (inputs.path() / name).string();
    };
    const std::string few =
        input("few.csv", header + "XAAA,small_airport,A,1,1,ZQ,ZQ-AA,XAAA\nXBBB,small_airport,B,1\n");
    const std::string quote = input("quote.csv", header + "XAAA,small_airport,\"A\"x,1,1,ZQ,ZQ-AA,XAAA\n");
    const std::string no_gps =
        input("nogps.csv", "ident,type,name,latitude_deg,longitude_deg,iso_country,iso_region\n");
    const std::string empty = input("empty.csv", "");
    const std::string a = fixture("airports.csv").string(), c = fixture("countries.csv").string(),
                      r = fixture("regions.csv").string();
    // clang-format off
    const std::vector<ImportFailure> cases = {
        {"no file", {"importer"}, 2, "la commande importer attend trois fichiers"},
        {"two files", {"importer", a, c}, 2, "la commande importer attend trois fichiers"},
        {"unknown type", {"importer", "--types", "airport", a, c, r}, 2, "type inconnu : \"airport\""},
        {"types without value", {"importer", a, c, r, "--types"}, 2, "l'option --types attend une liste"},
        {"importer option elsewhere", {"--sans-creer", "tous"}, 2, "ne vaut que pour la commande importer"},
        {"missing file", {"importer", a, "/nonexistent/countries.csv", r}, 3,
         "/nonexistent/countries.csv : fichier introuvable"},
        {"too few fields", {"importer", few, c, r}, 3, few + ", ligne 3, colonne 5 : 4 champs au lieu de 8"},
        {"misplaced quote", {"importer", quote, c, r}, 3, quote + ", ligne 2, colonne 3 : guillemet mal place"},
        {"missing column", {"importer", no_gps, c, r}, 3, no_gps + ", ligne 1 : colonne \"gps_code\" absente"},
        {"empty file", {"importer", a, c, empty}, 3, empty + " : fichier vide"},
        {"a folder", {"importer", a, inputs.path().string(), r}, 3, "ce n'est pas un fichier ordinaire"},
    };
    // clang-format on
    for (const ImportFailure& f : cases) {
        SCOPED_TRACE(f.what);
        // Taken again for each case, so a change made by one case is reported there and not in
        // those that follow.
        const auto before = folder_snapshot(folder());
        const Outcome got = run_program(folder(), f.args);
        EXPECT_EQ(got.status, f.status) << got.err;
        EXPECT_EQ(got.out, "");
        EXPECT_NE(got.err.find(f.message), std::string::npos) << got.err;
        EXPECT_TRUE(folder_snapshot(folder()) == before) << "a file of the folder changed";
    }
}

// Each CSV file's read failing once (through the file layer, in this
// process): the import names the file and the cause, and no file of the
// folder changes; without the fault the same import goes through.
TEST_F(ChercheImportErrors, ACsvFileThatCannotBeReadIsToldAndChangesNoFile) {
    const std::vector<std::string> args =
        import_args(fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv"));
    for (const char* name : {"airports.csv", "countries.csv", "regions.csv"}) {
        SCOPED_TRACE(name);
        const auto before = folder_snapshot(folder());
        // Arms a fault on the first read of this one file, so the import gets through its other
        // reads and the message must name the right file.
        file_io_inject_named(FileIoCall::read, fixture(name).string(), 1, FileIoFault::fail_once);
        const Outcome got = run_here(folder(), args);
        const long struck = file_io_calls();
        // The count is read before the reset, and the reset comes before the checks and the next
        // import, so that no fault stays armed beyond the run it was meant for.
        file_io_reset();
        EXPECT_GE(struck, 1) << "the fault was never reached";
        EXPECT_EQ(got.status, 3) << got.err;
        EXPECT_NE(got.err.find(fixture(name).string() + " : lecture impossible"), std::string::npos) << got.err;
        EXPECT_TRUE(folder_snapshot(folder()) == before) << "a file of the folder changed";
    }
    std::vector<std::string> forced = args;
    // Placed right after the command word. The fixture holds far fewer airports than the sample
    // already there, which the import accepts only when forced.
    forced.insert(forced.begin() + 1, "--force");
    const Outcome again = run_here(folder(), forced);
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(ChercheImportErrors, AFolderThatCannotBeWrittenIsStatusFour) {
    TempFolder locked;
    locked.copy_sample();
    // Reading and entering stay allowed and writing is removed for everyone, so the program can
    // look at the folder but cannot create or rename a file in it.
    fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto before = folder_snapshot(locked.path());
    const Outcome got =
        run_program(locked.path(),
                    import_args(for_any_user(fixture("airports.csv")), for_any_user(fixture("countries.csv")),
                                for_any_user(fixture("regions.csv"))),
                    "aeroports-cherche", true);
    // Given back before the checks, since removing files from a folder needs write permission on
    // it and the temporary folder must be cleaned up whatever the outcome.
    fs::permissions(locked.path(), fs::perms::owner_all);
    EXPECT_EQ(got.status, 4) << got.err;
    EXPECT_TRUE(folder_snapshot(locked.path()) == before);
}

// The import is a creation run: while another process holds the folder's
// lock file, it waits its bound, says so and changes nothing.
TEST_F(ChercheImportErrors, WhileTheFolderIsLockedNothingIsImported) {
    TempFolder copy;
    for (const auto& [name, content] : folder_snapshot(folder())) std::ofstream(copy.path() / name) << content;
    // O_CREAT makes the lock file if the copy has none. O_CLOEXEC matters here: a flock belongs to
    // the open file, which a started program would otherwise inherit, and the close below would
    // then not release the lock while that program lives.
    const int fd = ::open((copy.path() / FOLDER_LOCK_FILE).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Taken after the lock file was opened, so that its possible creation does not count as a
    // change made by the import.
    const auto before = folder_snapshot(copy.path());
    // Bounded: a run that waited on the lock for ever fails instead of hanging.
    const Outcome got =
        run_child(program_child(copy.path(),
                                import_args(fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv"))),
                  HANG_BOUND_MS);
    ::close(fd);
    EXPECT_EQ(got.status, 4) << got.err;
    EXPECT_NE(got.err.find(FOLDER_HELD_TEXT), std::string::npos) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(folder_snapshot(copy.path()) == before) << "a file of the folder changed";
    // Released, the same import goes through (forced: the fixture keeps
    // far fewer airports than the sample in place).
    std::vector<std::string> forced =
        import_args(fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv"));
    forced.push_back("--force");
    EXPECT_EQ(run_program(copy.path(), forced).status, 0);
}

TEST_F(ChercheImportErrors, ABuildThatFailsLeavesTheOldListsAndFiles) {
    TempFolder copy;
    for (const auto& [name, content] : folder_snapshot(folder())) std::ofstream(copy.path() / name) << content;
    // A folder where the new airport file would be made: that build fails
    // after both lists were written.
    fs::create_directory(copy.path() / "aeroports.txt.tmp");
    // With a file inside, the folder cannot be removed as an empty one would be, so the obstacle
    // stays in the way of the new airport file.
    std::ofstream(copy.path() / "aeroports.txt.tmp" / "x") << "x";
    const auto before = folder_snapshot(copy.path());
    const Outcome got = run_program(
        copy.path(), import_args(fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv")));
    EXPECT_EQ(got.status, 4) << got.err;
    EXPECT_NE(got.err.find("aucun fichier n'a change"), std::string::npos) << got.err;
    EXPECT_TRUE(folder_snapshot(copy.path()) == before) << "a file of the folder changed";
    // The folder must also be free of half-done work: the temporary forms of both lists have to be
    // gone after the failure.
    EXPECT_FALSE(fs::exists(copy.path() / "aeroports_base.txt.tmp"));
    EXPECT_FALSE(fs::exists(copy.path() / "pays.txt.tmp"));
    // Goes further than comparing bytes: the lists, data files and indexes left in place must
    // still work together for a lookup.
    EXPECT_EQ(run_here(copy.path(), {"code", "LFPG"}).status, 0) << "the old files still answer";
}

}  // namespace
