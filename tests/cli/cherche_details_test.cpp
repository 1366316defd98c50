// aeroports-cherche on the shipped open data once imported: the name search
// over full names and cities, the user's own text echoed as typed, one
// airport object in every JSON answer, the documents of a search that finds
// nothing, and details that an edited station list makes stale.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>

#include "cherche_test_support.h"
#include "importer/csv_reader.h"

using namespace cli_test;
using Json = nlohmann::ordered_json;  // the answers keep their keys in order

namespace {

fs::path opendata(const char* name) { return fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata" / name; }

// The keys of every airport object, in their order.
const std::vector<std::string> AIRPORT_KEYS = {"code",          "nom",        "nom_complet", "ville",
                                               "iata",          "latitude",   "longitude",   "latitude_deg",
                                               "longitude_deg", "altitude_m", "pays",        "etat"};

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Every airport object of a document: the objects that carry "latitude_deg"
// and "code" (a position asked carries no code).
void airports_in(const Json& j, std::vector<Json>& out) {
    if (j.is_object()) {
        if (j.contains("latitude_deg") && j.contains("code")) out.push_back(j);
        for (const auto& [key, value] : j.items()) airports_in(value, out);
    } else if (j.is_array()) {
        for (const Json& value : j) airports_in(value, out);
    }
}

// Every list of airports or groups has its total beside it.
void expect_totals(const Json& j, const std::string& where) {
    if (j.is_object()) {
        for (const char* list : {"aeroports", "etats", "pays"})
            if (j.contains(list) && j[list].is_array()) {
                EXPECT_TRUE(j.contains("total") && j["total"].is_number()) << where << " " << list;
                EXPECT_EQ(j["total"].get<long>() >= static_cast<long>(j[list].size()), true) << where;
            }
        for (const auto& [key, value] : j.items()) expect_totals(value, where + "." + key);
    } else if (j.is_array()) {
        for (const Json& value : j) expect_totals(value, where + "[]");
    }
}

std::vector<std::string> codes_of(const Json& doc) {
    std::vector<std::string> codes;
    for (const Json& a : doc["aeroports"]) codes.push_back(a["code"]);
    return codes;
}

class ChercheOpenData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        const Outcome made =
            run_here(folder_->path(), {"importer", opendata("airports.csv").string(),
                                       opendata("countries.csv").string(), opendata("regions.csv").string()});
        ASSERT_EQ(made.status, 0) << made.err;
        ASSERT_TRUE(fs::exists(folder_->path() / "aeroports_details.txt"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static const fs::path& folder() { return folder_->path(); }

    static Json json_of(const std::vector<std::string>& args, int status = 0) {
        std::vector<std::string> with = {"--json"};
        with.insert(with.end(), args.begin(), args.end());
        const Outcome got = run_here(folder(), with);
        EXPECT_EQ(got.status, status) << describe(with) << got.err;
        Json j;
        EXPECT_NO_THROW(j = Json::parse(got.out)) << describe(with) << got.out;
        return j;
    }

private:
    static inline TempFolder* folder_ = nullptr;
};

// The airports whose name or city as published holds text (ASCII, any case),
// among those the airport file holds, in its order: the oracle of "nom".
std::vector<std::string> airports_named(const fs::path& folder, const std::string& text) {
    // Capitals, and a run of blanks as one, as the names are folded.
    auto upper = [](const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != ' ' || out.empty() || out.back() != ' ')
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    std::set<std::string> named;
    CsvError error;
    EXPECT_TRUE(csv_read_file(
        opendata("airports.csv").c_str(),
        {{"name", true}, {"municipality", true}, {"icao_code", false}, {"gps_code", true}, {"ident", true}},
        [&](const std::vector<std::string>& f, long) {
            if (upper(f[0]).find(upper(text)) == std::string::npos &&
                upper(f[1]).find(upper(text)) == std::string::npos)
                return;
            for (size_t i = 2; i < 5; ++i)
                if (f[i].size() == 4) {
                    named.insert(upper(f[i]));
                    break;
                }
        },
        error));
    std::vector<std::string> codes;
    for (const std::string& line : split_lines(read_file(folder / "aeroports.txt")))
        if (named.count(line.substr(20, 4))) codes.push_back(line.substr(20, 4));
    return codes;
}

TEST_F(ChercheOpenData, NameSearchFindsFullNamesAndCitiesInAnySpelling) {
    // One query in three spellings.
    const Json zurich = json_of({"nom", "zürich"});
    EXPECT_EQ(json_of({"nom", "Zurich"})["aeroports"], zurich["aeroports"]);
    EXPECT_EQ(json_of({"nom", "ZURICH"})["aeroports"], zurich["aeroports"]);
    const std::vector<std::string> zurich_codes = codes_of(zurich);
    EXPECT_NE(std::find(zurich_codes.begin(), zurich_codes.end(), "LSZH"), zurich_codes.end());
    EXPECT_EQ(zurich["texte"], "zürich") << "the text as typed";

    struct Case {
        const char* text;
        std::vector<std::string> holds;  // codes among the answers
    } cases[] = {
        {"gaulle", {"LFPG"}},  // the 16-character name is "CHARLES DE GAULL"
        {"de gaulle", {"LFPG"}},
        {"heathrow", {"EGLL"}},
        {"london", {"EGLL", "EGKK", "EGLC", "EGSS", "EGMC", "CYXU"}},  // EGMC by its city alone
        {"kennedy international", {"KJFK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json j = json_of({"nom", c.text});
        const std::vector<std::string> codes = codes_of(j);
        for (const std::string& code : c.holds)
            EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
        EXPECT_EQ(j["total"], codes.size());
    }
    // Against the oracle, where the text is ASCII.
    for (const char* text : {"london", "heathrow", "paris", "international airport", "field"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(codes_of(json_of({"nom", text})), airports_named(folder(), text));
    }
    // The text answer: one line an airport and the total.
    const Outcome text = run_here(folder(), {"nom", "gaulle"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(split_lines(text.out),
              (std::vector<std::string>{"LFPG  CHARLES DE GAULL  49 01N 002 33E  FRANCE (FR)", "Total: 1"}));
}

TEST_F(ChercheOpenData, ATextInNoNameIsStatusOne) {
    for (const char* text : {"xyzzyq", "\xF0\x9F\x9B\xAB", "%%%"}) {
        SCOPED_TRACE(text);
        const Outcome got = run_here(folder(), {"nom", text});
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_NE(got.err.find("Aucun aeroport dont le nom contient"), std::string::npos) << got.err;
        const Json j = json_of({"nom", text}, 1);
        EXPECT_EQ(j["texte"], text);
        EXPECT_EQ(j["aeroports"], Json::array());
        EXPECT_EQ(j["total"], 0);
    }
}

TEST_F(ChercheOpenData, TheUsersTextIsEchoedAsTypedWhereItIsPrintable) {
    struct Case {
        const char* locale;
        std::vector<std::string> args;
        std::string err_holds;
    } cases[] = {
        {"C.UTF-8", {"nom", "zürichxq"}, "contient \"zürichxq\""},
        {"fr_FR.UTF-8", {"code", "é12a"}, "compte 4 lettres ou chiffres : \"é12a\""},
        // An 8-bit terminal: escapes, as for every byte beyond ASCII.
        {"C", {"nom", "zürichxq"}, "contient \"z\\xc3\\xbcrichxq\""},
        // A control character, or bytes that are not UTF-8: the glyphs.
        {"C.UTF-8", {"nom", "zü\x1b[2Jq"}, "contient \"z├╝←[2Jq\""},
        {"C.UTF-8", {"nom", "z\xc3q\xffq"}, "contient \"z├q\u00a0q\""},
        {"C.UTF-8", {"nom", "z\xc2\x9bq"}, "contient \"z┬¢q\""},  // a C1 control in UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + describe(c.args));
        ScopedLocale locale(c.locale);
        const Outcome got = run_here(folder(), c.args);
        EXPECT_NE(got.status, 0);
        EXPECT_NE(got.err.find(c.err_holds), std::string::npos) << got.err;
        EXPECT_EQ(got.err.find('\x1b'), std::string::npos);
    }
}

TEST_F(ChercheOpenData, EveryCommandGivesTheSameAirportObject) {
    // clang-format off
    const std::vector<std::vector<std::string>> commands = {
        {"code", "LFPG"},        {"iata", "CDG"},       {"nom", "paris"},      {"position", "48 51N", "002 21E"},
        {"etat", "US", "NY"},    {"pays", "FR"},        {"pays", "AE"},        {"tous"},
        {"distance", "LFPG", "KJFK"},
    };
    // clang-format on
    for (const auto& args : commands) {
        SCOPED_TRACE(describe(args));
        const Json doc = json_of(args);
        std::vector<Json> airports;
        airports_in(doc, airports);
        ASSERT_FALSE(airports.empty());
        for (const Json& a : airports) {
            std::vector<std::string> keys = keys_of(a);
            // The position search and distance add their measures after.
            while (keys.size() > AIRPORT_KEYS.size()) keys.pop_back();
            ASSERT_EQ(keys, AIRPORT_KEYS) << a.dump();
            ASSERT_TRUE(a["pays"].is_object() && a["pays"].contains("code") && a["pays"].contains("nom"));
            ASSERT_TRUE(a["etat"].is_null() || (a["etat"].contains("code") && a["etat"].contains("nom")));
        }
        expect_totals(doc, describe(args));
    }
    // What the details hold, as published.
    const Json lfpg = json_of({"code", "LFPG"});
    EXPECT_EQ(lfpg["nom"], "CHARLES DE GAULL");
    EXPECT_EQ(lfpg["nom_complet"], "Charles de Gaulle International Airport");
    EXPECT_EQ(lfpg["ville"], "Paris");
    EXPECT_EQ(lfpg["iata"], "CDG");
    EXPECT_EQ(lfpg["altitude_m"], 119);
    EXPECT_TRUE(lfpg["etat"].is_null());
    EXPECT_EQ(json_of({"code", "LSZH"})["nom_complet"], "Zürich Airport");
    // A state in the lists of a country and of every country.
    const Json us = json_of({"etat", "US", "NY"});
    for (const Json& a : us["aeroports"]) EXPECT_EQ(a["etat"]["code"], "NY");
    const Json fr = json_of({"pays", "US"});
    for (const Json& group : fr["etats"])
        for (const Json& a : group["aeroports"]) {
            EXPECT_EQ(a["pays"]["code"], "US");
            EXPECT_EQ(a["etat"]["code"], group["code"]);
        }
}

TEST_F(ChercheOpenData, TextAnswersShowIataCityAndAltitudeWhereKnown) {
    const Outcome got = run_here(folder(), {"code", "LFBT"});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(split_lines(got.out), (std::vector<std::string>{
                                        "Code:     LFBT",
                                        "IATA:     LDE",
                                        "Nom:      TARBES-LOURDES-P",
                                        "Ville:    TARBES/LOURDES/PYRENEES",
                                        "Pays:     FRANCE (FR)",
                                        "Position: 43 11N 000 00W",
                                        "Altitude: 384 m (1260 ft)",
                                    }));
    // The nearest airports with their headings, in km and NM.
    const Outcome near = run_here(folder(), {"-n", "1", "position", "43 11N", "000 00W"});
    ASSERT_EQ(near.status, 0) << near.err;
    EXPECT_NE(near.out.find("Distance:    0 km (0 NM)\nCap:      0 degres (N)\n"), std::string::npos) << near.out;
}

TEST_F(ChercheOpenData, NothingFoundGivesItsEmptyDocument) {
    // clang-format off
    struct Case {
        std::vector<std::string> args;
        std::string message;  // a part of standard error
        Json document;
    } cases[] = {
        {{"code", "ZZZZ"}, "Aucun aeroport trouve pour ZZZZ", nullptr},
        {{"iata", "ZZZ"}, "Aucun aeroport trouve pour le code IATA ZZZ",
         {{"iata", "ZZZ"}, {"aeroports", Json::array()}, {"total", 0}}},
        {{"nom", "xyzzyq"}, "Aucun aeroport dont le nom contient",
         {{"texte", "xyzzyq"}, {"aeroports", Json::array()}, {"total", 0}}},
        {{"pays", "QQ"}, "Pays non trouve : QQ",
         {{"code", "QQ"}, {"nom", nullptr}, {"etats", Json::array()}, {"total", 0}}},
        // A country of the country list that has no airport.
        {{"pays", "MC"}, "Pays non trouve : MC",
         {{"code", "MC"}, {"nom", "MONACO"}, {"etats", Json::array()}, {"total", 0}}},
        {{"etat", "US", "ZZ"}, "Etat non trouve : US ZZ",
         {{"pays", {{"code", "US"}, {"nom", "UNITED STATES"}}},
          {"etat", {{"code", "ZZ"}, {"nom", nullptr}}},
          {"aeroports", Json::array()},
          {"total", 0}}},
        {{"etat", "QQ", "AB"}, "Pays non trouve : QQ",
         {{"pays", {{"code", "QQ"}, {"nom", nullptr}}},
          {"etat", {{"code", "AB"}, {"nom", nullptr}}},
          {"aeroports", Json::array()},
          {"total", 0}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome got = run_here(folder(), args);
        EXPECT_EQ(got.status, 1);
        EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
        Json j;
        ASSERT_NO_THROW(j = Json::parse(got.out)) << got.out;
        EXPECT_EQ(j, c.document);
        // The text answer stays empty.
        const Outcome text = run_here(folder(), c.args);
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(text.out, "");
    }
}

// A station list edited after the import: the airport whose line changed
// shows no details (not another airport's), the others keep theirs, and
// without the file everything answers as from the lists alone.
TEST_F(ChercheOpenData, StaleDetailsAreNeverShown) {
    TempFolder edited;
    for (const auto& entry : fs::directory_iterator(folder()))
        fs::copy_file(entry.path(), edited.path() / entry.path().filename());
    std::string list = read_file(edited.path() / "aeroports_base.txt");
    const size_t at = list.find("CHARLES DE GAULL LFPG");
    ASSERT_NE(at, std::string::npos);
    list.replace(at, 16, "ROISSY EN FRANCE");
    // And Orly's line now carries Le Bourget's code, under Orly's name.
    const size_t orly = list.find("PARIS-ORLY AIRPO LFPO");
    ASSERT_NE(orly, std::string::npos);
    list.replace(orly + 17, 4, "LFPB");
    const size_t bourget = list.find(" LFPB  LBG");
    ASSERT_NE(bourget, std::string::npos);
    list.replace(bourget + 1, 4, "LFPX");
    { std::ofstream(edited.path() / "aeroports_base.txt", std::ios::binary) << list; }
    ASSERT_EQ(run_here(edited.path(), {"creer"}).status, 0);

    for (const char* code : {"LFPG", "LFPB", "LFPX"}) {
        SCOPED_TRACE(code);
        const Outcome got = run_here(edited.path(), {"--json", "code", code});
        ASSERT_EQ(got.status, 0) << got.err;
        const Json j = Json::parse(got.out);
        for (const char* key : {"nom_complet", "ville", "iata", "altitude_m"}) EXPECT_TRUE(j[key].is_null()) << key;
        const Outcome text = run_here(edited.path(), {"code", code});
        for (const char* label : {"IATA:", "Ville:", "Altitude:"})
            EXPECT_EQ(text.out.find(label), std::string::npos) << text.out;
    }
    EXPECT_EQ(run_here(edited.path(), {"--json", "code", "LFPO"}).status, 1);
    EXPECT_EQ(Json::parse(run_here(edited.path(), {"--json", "code", "EGLL"}).out)["iata"], "LHR");
    // "gaulle" stood only in LFPG's full name.
    EXPECT_EQ(run_here(edited.path(), {"nom", "gaulle"}).status, 1);
    EXPECT_EQ(run_here(edited.path(), {"nom", "roissy"}).status, 0);

    fs::remove(edited.path() / "aeroports_details.txt");
    const Outcome bare = run_here(edited.path(), {"--json", "code", "EGLL"});
    ASSERT_EQ(bare.status, 0) << bare.err;
    const Json j = Json::parse(bare.out);
    EXPECT_EQ(keys_of(j), AIRPORT_KEYS);
    EXPECT_TRUE(j["iata"].is_null());
    EXPECT_EQ(run_here(edited.path(), {"nom", "heathrow"}).status, 0) << "the 16-character names";
    EXPECT_EQ(run_here(edited.path(), {"nom", "london gatwick airport"}).status, 1);
}

// A details file written by another hand, with control bytes in its
// fields: they reach the terminal as glyphs, and JSON as escapes, never raw.
TEST_F(ChercheOpenData, ControlBytesOfTheDetailsNeverReachTheTerminal) {
    TempFolder hostile;
    for (const auto& entry : fs::directory_iterator(folder()))
        fs::copy_file(entry.path(), hostile.path() / entry.path().filename());
    std::string details = read_file(hostile.path() / "aeroports_details.txt");
    const size_t at = details.find("\nLFPG\t");
    ASSERT_NE(at, std::string::npos);
    const size_t end = details.find('\n', at + 1);
    details.replace(at + 1, end - at - 1,
                    "LFPG\tC\x1b]\t392\t119\tlarge\x07\tCHARLES DE GAULL\tGAULLE \x1b[2J\tPARIS\x9b"
                    "1m\t"
                    "Charles \x1b]0;title\x07\tPar\xc2\x9b"
                    "is");
    { std::ofstream(hostile.path() / "aeroports_details.txt", std::ios::binary) << details; }
    ScopedLocale locale("C.UTF-8");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"code", "LFPG"},
                                                                                      {"nom", "gaulle"},
                                                                                      {"--json", "code", "LFPG"},
                                                                                      {"--json", "nom", "gaulle"},
                                                                                      {"--json", "pays", "FR"}}) {
        SCOPED_TRACE(describe(args));
        const Outcome got = run_here(hostile.path(), args);
        EXPECT_EQ(got.status, 0) << got.err;
        for (const std::string* text : {&got.out, &got.err})
            for (size_t i = 0; i < text->size(); ++i) {
                const unsigned char c = static_cast<unsigned char>((*text)[i]);
                ASSERT_TRUE(c >= 32 || c == '\n') << "byte " << int(c) << " at " << i;
                if (c == 0xC2 && i + 1 < text->size()) {
                    ASSERT_FALSE(static_cast<unsigned char>((*text)[i + 1]) >= 0x80 &&
                                 static_cast<unsigned char>((*text)[i + 1]) <= 0x9F)
                        << "a C1 control at " << i;
                }
            }
    }
    // The text shows them as the screens' glyphs.
    const Outcome text = run_here(hostile.path(), {"code", "LFPG"});
    EXPECT_NE(text.out.find("IATA:     C←]\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Ville:    PARIS¢1m\n"), std::string::npos) << text.out;
}

}  // namespace
