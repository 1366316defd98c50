// aeroports-cherche iata and distance on the sample lists, with a few
// stations added: an IATA code carried by two stations, an OACI code held by
// two station lines, and two airports at each other's antipode. An oracle
// reads the station list and the airport file by their columns; each
// airport answered is compared with what `code` answers for it.
#include "cherche_test_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace cli_test;
using Json = nlohmann::json;

namespace {

// A station line of 83 characters at the list's columns.
std::string station(const std::string& state, const std::string& name, const std::string& oaci, const std::string& iata,
                    const std::string& latitude, const std::string& longitude, const std::string& country) {
    std::string line(83, ' ');
    line.replace(0, state.size(), state);
    line.replace(3, name.size(), name);
    line.replace(20, 4, oaci);
    line.replace(26, iata.size(), iata);
    line.replace(39, 6, latitude);
    line.replace(47, 7, longitude);
    line.replace(81, 2, country);
    return line;
}

// The stations added at the end of the sample list: XANA and XASA at each
// other's antipode, a second line for XANA (which the index does not keep)
// carrying its own IATA code, and XEQ0 with Orly's code.
const char* const ADDED_SECTION_HEADING = "ZEQUORA NORTH      ZQ-NO";

std::string added_section() {
    return std::string("! stations added for the tests\n") + ADDED_SECTION_HEADING + "\n" +
           "CD  STATION         ICAO  IAT          LAT     LONG     ELEV                    P\n" +
           station("NO", "NORTH END", "XANA", "XAN", "43 18N", "005 00E", "ZQ") + "\n" +
           station("NO", "SOUTH END", "XASA", "XAS", "43 18S", "175 00W", "ZQ") + "\n" +
           station("NO", "NORTH END TWIN", "XANA", "QQ7", "10 00N", "010 00E", "ZQ") + "\n" +
           station("NO", "ORLY EAST", "XEQ0", "ORY", "48 43N", "002 25E", "ZQ") + "\n" + "\n";
}

// One station line of aeroports_base.txt by its columns.
struct RawStation {
    std::string oaci, iata;
};

// The station lines: the lines after a column-heading line ("CD") that
// begin as the first of them does, up to a blank line, a comment or a line
// of another beginning.
std::vector<RawStation> stations_of(const fs::path& list) {
    std::vector<RawStation> found;
    bool in_group = false;
    std::string prefix;
    for (const std::string& line : split_lines(read_file(list))) {
        if (line.rfind("CD", 0) == 0) {
            in_group = true;
            prefix.clear();
            continue;
        }
        if (!in_group) continue;
        if (line.empty() || line[0] == '!' || (!prefix.empty() && line.substr(0, 2) != prefix)) {
            in_group = false;
            continue;
        }
        if (prefix.empty()) prefix = line.substr(0, 2);
        found.push_back({line.substr(20, 4), line.substr(26, 3)});
    }
    return found;
}

// The OACI codes the oracle expects for an IATA code, in list order, each once.
std::vector<std::string> expected_codes(const std::vector<RawStation>& stations, const std::string& iata) {
    std::vector<std::string> codes;
    for (const RawStation& s : stations)
        if (s.iata == iata && std::find(codes.begin(), codes.end(), s.oaci) == codes.end()) codes.push_back(s.oaci);
    return codes;
}

class ChercheTravel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        folder_->copy_sample();
        {
            std::ofstream list(folder_->path() / "aeroports_base.txt", std::ios::app);
            list << added_section();
            std::ofstream countries(folder_->path() / "pays.txt", std::ios::app);
            countries << "ZEQUORA ZQ\n";
        }
        const Outcome made = run_here(folder_->path(), {"creer"});
        ASSERT_EQ(made.status, 0) << made.err;
        oracle_ = new Oracle(folder_->path());
        stations_ = new std::vector<RawStation>(stations_of(folder_->path() / "aeroports_base.txt"));
    }
    static void TearDownTestSuite() {
        delete stations_;
        delete oracle_;
        delete folder_;
    }
    static const fs::path& folder() { return folder_->path(); }
    static const Oracle& oracle() { return *oracle_; }
    static const std::vector<RawStation>& stations() { return *stations_; }

    // What `code` answers for an OACI code (text or JSON).
    static Outcome code_answer(const std::string& code, bool json = false) {
        std::vector<std::string> args = {"code", code};
        if (json) args.insert(args.begin(), "--json");
        return run_here(folder(), args);
    }

private:
    static inline TempFolder* folder_ = nullptr;
    static inline Oracle* oracle_ = nullptr;
    static inline std::vector<RawStation>* stations_ = nullptr;
};

TEST_F(ChercheTravel, TheOracleSeesTheAddedStations) {
    // XANA held twice, its index keeping the first line.
    EXPECT_EQ(expected_codes(stations(), "ORY"), (std::vector<std::string>{"LFPO", "XEQ0"}));
    EXPECT_EQ(expected_codes(stations(), "QQ7"), std::vector<std::string>{"XANA"});
    ASSERT_NE(oracle().by_code("XANA"), nullptr);
    EXPECT_EQ(trimmed(oracle().by_code("XANA")->name_field), "NORTH END");
}

// --- iata --------------------------------------------------------------------

TEST_F(ChercheTravel, IataAnswersEachStationsAirportAsCodeDoes) {
    struct Case {
        std::string typed, iata;
        size_t airports;
    } cases[] = {
        {"cdg", "CDG", 1},  // one airport, typed in small letters
        {"ORY", "ORY", 2},  // two stations carry it: both, in list order
        {"qQ7", "QQ7", 1},  // the second line of XANA: answered as code XANA answers, from its first line
        {"SYD", "SYD", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::vector<std::string> codes = expected_codes(stations(), c.iata);
        ASSERT_EQ(codes.size(), c.airports);
        std::string text;
        Json list = Json::array();
        for (const std::string& code : codes) {
            const Outcome one = code_answer(code);
            ASSERT_EQ(one.status, 0) << code;
            text += (text.empty() ? "" : "\n") + one.out;
            list.push_back(Json::parse(code_answer(code, true).out));
        }
        const Outcome got = run_here(folder(), {"iata", c.typed});
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, text);
        EXPECT_EQ(got.err, "");
        const Outcome json = run_here(folder(), {"iata", c.typed, "--json"});
        ASSERT_EQ(json.status, 0);
        const Json j = Json::parse(json.out);
        EXPECT_EQ(j["iata"], c.iata);
        EXPECT_EQ(j["aeroports"], list);
        EXPECT_EQ(j["total"], codes.size());
    }
    // The answer of the second line of XANA is the first line's airport.
    const Outcome twin = run_here(folder(), {"iata", "QQ7"});
    EXPECT_NE(twin.out.find("NORTH END\n"), std::string::npos) << twin.out;
    EXPECT_EQ(twin.out.find("TWIN"), std::string::npos) << twin.out;
}

TEST_F(ChercheTravel, IataOfNoStationIsStatusOne) {
    // "IAT" stands in the IATA columns of every column-heading line, which
    // is no station line.
    for (const char* code : {"IAT", "iat", "ZZZ", "0Q0"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(expected_codes(stations(), code).empty());
        const Outcome got = run_here(folder(), {"iata", code});
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_NE(got.err.find("IATA"), std::string::npos) << got.err;
    }
}

TEST_F(ChercheTravel, IataWithoutTheStationListOrTheFilesIsStatusThree) {
    struct Case {
        const char* removed;
    } cases[] = {{"aeroports_base.txt"}, {"aeroports.txt"}, {"aeroportsOACI.idx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        TempFolder copy;
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename() != c.removed)
                fs::copy_file(entry.path(), copy.path() / entry.path().filename());
        const Outcome got = run_program(copy.path(), {"iata", "CDG"});
        EXPECT_EQ(got.status, 3);
        EXPECT_EQ(got.out, "");
        EXPECT_NE(got.err.find(c.removed), std::string::npos) << got.err;
    }
}

// --- distance ------------------------------------------------------------------

TEST_F(ChercheTravel, DistanceAndBearingAreTheOraclesForPairsAcrossTheFile) {
    const std::vector<RawAirport>& all = oracle().airports;
    // clang-format off
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"LFPG", "KJFK"}, {"KJFK", "LFPG"}, {"LFPG", "LFPG"}, {"LFPG", "LFPO"}, {"YSSY", "SCEL"},
        {"XANA", "XASA"},  // antipodes
        {"XASA", "XANA"},
    };
    // clang-format on
    for (size_t i = 0; i + 1 < all.size(); i += all.size() / 25)
        pairs.push_back({all[i].code, all[all.size() - 1 - i].code});
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a + " " + b);
        const RawAirport* from = oracle().by_code(a);
        const RawAirport* to = oracle().by_code(b);
        ASSERT_TRUE(from && to);
        const long lat1 = stored_seconds(from->latitude), lon1 = stored_seconds(from->longitude);
        const long lat2 = stored_seconds(to->latitude), lon2 = stored_seconds(to->longitude);
        const unsigned km = distance(lat1, lon1, lat2, lon2);
        const unsigned nm = distance_nm(lat1, lon1, lat2, lon2);
        const int degrees = bearing(lat1, lon1, lat2, lon2);

        char figures[96];
        std::snprintf(figures, sizeof figures, "Distance: %4u km (%u NM)\nCap:      %d degres (%s)\n", km, nm, degrees,
                      compass(degrees).c_str());
        const std::string expected =
            "De " + a + " a " + b + "\n\n" + code_answer(a).out + "\n" + code_answer(b).out + "\n" + figures;
        const Outcome got = run_here(folder(), {"distance", a, b});
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, expected);

        const Outcome json = run_here(folder(), {"--json", "distance", a, b});
        ASSERT_EQ(json.status, 0);
        const Json j = Json::parse(json.out);
        EXPECT_EQ(j["de"], Json::parse(code_answer(a, true).out));
        EXPECT_EQ(j["a"], Json::parse(code_answer(b, true).out));
        EXPECT_EQ(j["distance_km"], km);
        EXPECT_EQ(j["distance_nm"], nm);
        EXPECT_EQ(j["cap_deg"], degrees);
        EXPECT_EQ(j["cap"], compass(degrees));
    }
}

TEST_F(ChercheTravel, KnownFiguresOfDistance) {
    struct Case {
        const char *a, *b;
        unsigned km, nm;
        const char* bearing;
    } cases[] = {
        {"lfpg", "kjfk", 5840, 3153, "292 degres (WNW)"},
        {"LFPG", "LFPG", 0, 0, "0 degres (N)"},
        // Half the circumference of 6378 km: pi * 6378 = 20037.07, 10819.2 NM.
        {"XANA", "XASA", 20037, 10819, "0 degres (N)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const Outcome got = run_here(folder(), {"distance", c.a, c.b});
        ASSERT_EQ(got.status, 0) << got.err;
        char figures[64];
        std::snprintf(figures, sizeof figures, "Distance: %4u km (%u NM)\n", c.km, c.nm);
        EXPECT_NE(got.out.find(figures), std::string::npos) << got.out;
        EXPECT_NE(got.out.find(std::string("Cap:      ") + c.bearing + "\n"), std::string::npos) << got.out;
    }
}

TEST_F(ChercheTravel, DistanceToAnUnknownCodeIsStatusOne) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
        const char* from;  // JSON: the code of "de", null when not found
        const char* to;
    } cases[] = {
        {{"distance", "LFPG", "ZZZZ"}, "ZZZZ", "LFPG", nullptr},
        {{"distance", "zzzz", "LFPG"}, "ZZZZ", nullptr, "LFPG"},
        {{"distance", "ZZZZ", "YYYY"}, "ZZZZ, YYYY", nullptr, nullptr},
        {{"distance", "ZZZZ", "ZZZZ"}, "ZZZZ\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        const Outcome got = run_here(folder(), c.args);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_NE(got.err.find(c.named), std::string::npos) << got.err;
        // Under --json the same status and message, and the document with
        // the end found and null for the rest.
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome json = run_here(folder(), args);
        EXPECT_EQ(json.status, 1);
        EXPECT_NE(json.err.find(c.named), std::string::npos) << json.err;
        const Json j = Json::parse(json.out);
        for (const auto& [key, code] : {std::pair{"de", c.from}, std::pair{"a", c.to}}) {
            if (code)
                EXPECT_EQ(j[key]["code"], code) << json.out;
            else
                EXPECT_TRUE(j[key].is_null()) << json.out;
        }
        for (const char* key : {"distance_km", "distance_nm", "cap_deg", "cap"}) EXPECT_TRUE(j[key].is_null()) << key;
    }
}

TEST_F(ChercheTravel, BadCodesAreStatusTwo) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"iata"},
             {"iata", "CD"},
             {"iata", "CDGX"},
             {"iata", "C-G"},
             {"iata", "CDG", "ORY"},
             {"distance", "LFPG"},
             {"distance", "LFPG", "KJF"},
             {"distance", "LFP!", "KJFK"},
             {"distance", "LFPG", "KJFK", "LFPO"},
             {"-n", "3", "distance", "LFPG", "KJFK"},
         }) {
        SCOPED_TRACE(describe(args));
        const Outcome got = run_here(folder(), args);
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        EXPECT_NE(got.err.find("aeroports-cherche --help"), std::string::npos) << got.err;
    }
}

TEST_F(ChercheTravel, TheProgramAnswersAsTheFunctionDoes) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"iata", "ory"}, {"--json", "distance", "XANA", "XASA"}}) {
        SCOPED_TRACE(describe(args));
        const Outcome program = run_program(folder(), args);
        const Outcome here = run_here(folder(), args);
        EXPECT_EQ(program.status, 0) << program.err;
        EXPECT_EQ(program.out, here.out);
    }
}

}  // namespace
