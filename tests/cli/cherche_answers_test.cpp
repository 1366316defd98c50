// The answers of aeroports-cherche on the sample data: for a table of
// queries, the text holds exactly the airports, names, distances and totals
// that the oracle reads from the files by their columns; the JSON document
// of the same query says the same.
#include "cherche_test_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace cli_test;
using Json = nlohmann::json;

namespace {

// The value column starts at the eleventh character: "Code:" gets five blanks, "Distance:" one.
// The max keeps resize from cutting a label that is longer than that.
std::string padded(const std::string& label) {
    std::string text = label + ":";
    text.resize(std::max<size_t>(text.size(), 10), ' ');
    return text;
}

// --- What the oracle expects -------------------------------------------------

std::vector<std::string> expected_block(const Oracle& o, const RawAirport& a) {
    // The block that the code and position answers share. Its labels go through padded, so that
    // the values line up.
    std::vector<std::string> lines = {padded("Code") + a.code, padded("Nom") + trimmed(a.name_field),
                                      padded("Pays") + o.country_name(a.country) + " (" + a.country + ")"};
    // An airport whose state code equals its country code belongs to no state, and its block then
    // has one line less.
    if (a.state != a.country) lines.push_back(padded("Etat") + o.state_name(a.country, a.state) + " (" + a.state + ")");
    lines.push_back(padded("Position") + a.latitude + " " + a.longitude);
    return lines;
}

// The groups of one country from line first on, as runs of one state.
void expected_groups(const Oracle& o, size_t& at, std::vector<std::string>& lines, int& total) {
    // Copied before at moves. On entry at must stand on an airport; on return it stands on the
    // first airport of the next country, or at the end, which is what lets expected_listing go
    // from country to country.
    const std::string country = o.airports[at].country;
    total = 0;
    while (at < o.airports.size() && o.airports[at].country == country) {
        const std::string state = o.airports[at].state;
        // A run without a real state gets neither heading nor total of its own, yet its airports
        // still count towards the country and a blank line still follows them.
        const bool real = state != country;
        if (real) lines.push_back("Etat: " + o.state_name(country, state) + " (" + state + ")");
        int count = 0;
        // The run ends at the first airport of another state or country. Groups follow the order
        // of the airports and are not gathered: a state that comes back later in the country gives
        // a second group with its own count.
        for (; at < o.airports.size() && o.airports[at].country == country && o.airports[at].state == state; ++at) {
            lines.push_back("  " + o.airports[at].entry());
            ++count;
        }
        if (real) lines.push_back("Total pour l'etat: " + std::to_string(count));
        lines.push_back("");
        total += count;
    }
}

// The country must have an airport in the data, as the search for its first line ends only on a
// match. From there expected_groups does the rest, so only the first run of the country's airports
// is expected.
std::vector<std::string> expected_country(const Oracle& o, const std::string& country) {
    size_t at = 0;
    while (o.airports[at].country != country) ++at;
    // The blank line stands between the country's heading and its first group; the state answer
    // has none there.
    std::vector<std::string> lines = {"Pays: " + o.country_name(country) + " (" + country + ")", ""};
    int total = 0;
    expected_groups(o, at, lines, total);
    // Here the total names the country, where the full listing says "le pays". No blank line is
    // added before it, since the last group already ended with one.
    lines.push_back("Total pour " + o.country_name(country) + ": " + std::to_string(total));
    return lines;
}

// Country and state are compared together, as a state code has its meaning only within its
// country. The pair must occur in the data, and the answer covers its first unbroken run of
// airports.
std::vector<std::string> expected_state(const Oracle& o, const std::string& country, const std::string& state) {
    std::vector<std::string> lines = {"Pays: " + o.country_name(country) + " (" + country + ")",
                                      "Etat: " + o.state_name(country, state) + " (" + state + ")"};
    size_t at = 0;
    while (!(o.airports[at].country == country && o.airports[at].state == state)) ++at;
    int count = 0;
    for (; at < o.airports.size() && o.airports[at].country == country && o.airports[at].state == state; ++at, ++count)
        lines.push_back("  " + o.airports[at].entry());
    // Unlike the groups of a country, this answer has no blank line, neither before the total nor
    // after it.
    lines.push_back("Total pour l'etat: " + std::to_string(count));
    return lines;
}

// The loop has no step of its own: expected_groups moves at past the whole country, by one airport
// at least, so the loop comes to an end.
std::vector<std::string> expected_listing(const Oracle& o) {
    std::vector<std::string> lines;
    size_t at = 0;
    int all = 0;
    while (at < o.airports.size()) {
        const std::string country = o.airports[at].country;
        lines.push_back("Pays: " + o.country_name(country) + " (" + country + ")");
        int total = 0;
        expected_groups(o, at, lines, total);
        lines.push_back("Total pour le pays: " + std::to_string(total));
        // Each country's total is followed by a blank line, so the last line, the total of all
        // countries, also has one above it.
        lines.push_back("");
        all += total;
    }
    lines.push_back("Total tous pays: " + std::to_string(all));
    return lines;
}

// Measures every airport rather than using any index, then keeps the first count. lat and lon are
// in seconds of arc, south and west negative; heading is the position as the answer is expected to
// write it back.
std::vector<std::string> expected_nearest(const Oracle& o, long lat, long lon, size_t count,
                                          const std::string& heading) {
    std::vector<std::pair<unsigned, size_t>> all;
    for (size_t i = 0; i < o.airports.size(); ++i)
        all.push_back(
            {distance(lat, lon, stored_seconds(o.airports[i].latitude), stored_seconds(o.airports[i].longitude)), i});
    // Only the distance is compared, and the sort is stable: airports at the same distance stay in
    // file order, which the answer must keep too.
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> lines = {"Resultats pour " + heading};
    // The second test matters when more airports are asked for than there are: all of them are
    // then expected.
    for (size_t n = 0; n < count && n < all.size(); ++n) {
        const RawAirport& a = o.airports[all[n].second];
        const long lat2 = stored_seconds(a.latitude), lon2 = stored_seconds(a.longitude);
        lines.push_back("");
        for (const std::string& line : expected_block(o, a)) lines.push_back(line);
        char d[64];
        // The nautical miles are worked out from the positions again, not converted from the
        // kilometres, which are already whole numbers. The width of four aligns the kilometres: 14
        // is written as two blanks and "14".
        std::snprintf(d, sizeof d, "%4u km (%u NM)", all[n].first, distance_nm(lat, lon, lat2, lon2));
        lines.push_back(padded("Distance") + d);
        // The query point goes in first and the airport second, as the two directions differ. The
        // compass name comes from the same whole degrees that are printed.
        const int degrees = bearing(lat, lon, lat2, lon2);
        lines.push_back(padded("Cap") + std::to_string(degrees) + " degres (" + compass(degrees) + ")");
    }
    return lines;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// char above 127 may be.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Goes through the airports in file order and keeps those whose trimmed name holds text anywhere;
// both sides are put in capitals, so "orly" finds "ORLY".
std::vector<std::string> expected_names(const Oracle& o, const std::string& text) {
    std::vector<std::string> lines;
    for (const RawAirport& a : o.airports) {
        const std::string name = trimmed(a.name_field);
        if (upper(name).find(upper(text)) == std::string::npos) continue;
        char line[160];
        // Code and name are filled with blanks to 4 and 16 characters; the widths are minimums, so
        // a longer name would push the rest along rather than be cut.
        std::snprintf(line, sizeof line, "%-4s  %-16s  %s %s  %s (%s)", a.code.c_str(), name.c_str(),
                      a.latitude.c_str(), a.longitude.c_str(), o.country_name(a.country).c_str(), a.country.c_str());
        lines.push_back(line);
    }
    // The size is read before this line is added, so it counts the matches alone: three matches
    // give "Total: 3".
    lines.push_back("Total: " + std::to_string(lines.size()));
    return lines;
}

// --- The table ------------------------------------------------------------------

struct AnswerCase {
    std::vector<std::string> args;
    // Called with the oracle only when the case runs, so the table itself holds no expected text.
    std::function<std::vector<std::string>(const Oracle&)> expected;
};

class ChercheAnswers : public SampleFolder {};

TEST_F(ChercheAnswers, TextHoldsWhatTheFilesHold) {
    // The queries vary in case, in the place and form of -n, and in how a position is written. The
    // expected side takes the position already worked out: -33.87 degrees times 3600 is -121932
    // seconds, shown in whole minutes as 33 52S; the French O for west gives a negative longitude
    // and a W in the heading.
    const std::vector<AnswerCase> cases = {
        {{"code", "LFPG"}, [](const Oracle& o) { return expected_block(o, *o.by_code("LFPG")); }},
        {{"code", "klax"}, [](const Oracle& o) { return expected_block(o, *o.by_code("KLAX")); }},
        {{"code", "OMDB"}, [](const Oracle& o) { return expected_block(o, *o.by_code("OMDB")); }},
        // Two lines hold URMG: the index leads to the first.
        {{"code", "URMG"}, [](const Oracle& o) { return expected_block(o, *o.by_code("URMG")); }},
        {{"pays", "FR"}, [](const Oracle& o) { return expected_country(o, "FR"); }},
        {{"pays", "ae"}, [](const Oracle& o) { return expected_country(o, "AE"); }},
        {{"pays", "US"}, [](const Oracle& o) { return expected_country(o, "US"); }},
        {{"pays", "RU"}, [](const Oracle& o) { return expected_country(o, "RU"); }},
        {{"etat", "US", "CA"}, [](const Oracle& o) { return expected_state(o, "US", "CA"); }},
        {{"etat", "ae", "du"}, [](const Oracle& o) { return expected_state(o, "AE", "DU"); }},
        {{"position", "48 51N", "002 21E"},
         [](const Oracle& o) {
             // Degrees and minutes to seconds: 48 51N is 2931 minutes, or 175860 seconds, and 002
             // 21E is 8460. The 3 is the count used when the query has no -n.
             return expected_nearest(o, (48 * 60 + 51) * 60, (2 * 60 + 21) * 60, 3, "48 51N 002 21E");
         }},
        {{"position", "-n", "10", "-33.87", "151.21"},
         [](const Oracle& o) { return expected_nearest(o, -121932, 544356, 10, "33 52S 151 13E"); }},
        {{"-n1", "position", "4843N", "00223E"},  // Orly's own position: 0 km
         [](const Oracle& o) {
             return expected_nearest(o, (48 * 60 + 43) * 60, (2 * 60 + 23) * 60, 1, "48 43N 002 23E");
         }},
        // The second of the two URMG lines, at 0 km: the answer is the line
        // measured, not the first line of its code.
        {{"position", "-n", "2", "43 18N", "045 47E"},
         [](const Oracle& o) {
             return expected_nearest(o, (43 * 60 + 18) * 60, (45 * 60 + 47) * 60, 2, "43 18N 045 47E");
         }},
        {{"position", "00", "00", "S", "179", "59", "O"},
         [](const Oracle& o) { return expected_nearest(o, 0, -(179 * 60 + 59) * 60, 3, "00 00N 179 59W"); }},
        {{"tous"}, [](const Oracle& o) { return expected_listing(o); }},
        {{"nom", "orly"}, [](const Oracle& o) { return expected_names(o, "orly"); }},
        {{"nom", "Intern"}, [](const Oracle& o) { return expected_names(o, "INTERN"); }},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        const Outcome got = run_here(folder(), c.args);
        EXPECT_EQ(got.status, CHERCHE_FOUND) << got.err;
        EXPECT_EQ(got.err, "");
        const std::vector<std::string> want = c.expected(oracle());
        const std::vector<std::string> lines = split_lines(got.out);
        // A wrong number of lines does not stop the test here, so that the loop over the common
        // part can still show the first line that differs. That mismatch does end the test, and
        // the later cases are not run.
        EXPECT_EQ(lines.size(), want.size());
        for (size_t i = 0; i < std::min(lines.size(), want.size()); ++i) ASSERT_EQ(lines[i], want[i]) << "line " << i;
    }
}

TEST_F(ChercheAnswers, TiesKeepFileOrderAndTheDefaultIsThree) {
    // Le Bourget and Velizy lie 14 km from the point; Le Bourget comes first
    // in the file and in the answer.
    const Outcome got = run_here(folder(), {"position", "48 51N", "002 21E"});
    const std::vector<std::string> lines = split_lines(got.out);
    std::vector<std::string> codes;
    // rfind from position 0 asks whether the line begins with the label; the code then starts at
    // character 10, the width that padded gives to labels.
    for (const std::string& line : lines)
        if (line.rfind("Code:", 0) == 0) codes.push_back(line.substr(10));
    EXPECT_EQ(codes, (std::vector<std::string>{"LFPB", "LFPV", "LFPO"}));
}

// --- JSON against text ------------------------------------------------------------

// The text of a name as the text answers show it.
std::string name_of(const Json& j) { return j.is_null() ? std::string("non trouve") : j.get<std::string>(); }

// Builds from the JSON object the same lines that expected_block builds from the files, so the two
// must change together. A null name becomes "non trouve" through name_of.
std::vector<std::string> block_from_json(const Json& a) {
    std::vector<std::string> lines = {
        padded("Code") + a["code"].get<std::string>(), padded("Nom") + a["nom"].get<std::string>(),
        padded("Pays") + name_of(a["pays"]["nom"]) + " (" + a["pays"]["code"].get<std::string>() + ")"};
    // A null etat stands for an airport without a state, for which the text has no line.
    if (!a["etat"].is_null())
        lines.push_back(padded("Etat") + name_of(a["etat"]["nom"]) + " (" + a["etat"]["code"].get<std::string>() + ")");
    lines.push_back(padded("Position") + a["latitude"].get<std::string>() + " " + a["longitude"].get<std::string>());
    return lines;
}

// An entry compared by its parts: the text shows the name field, JSON the
// trimmed name.
std::string entry_key(const std::string& code, const std::string& name, const std::string& lat,
                      const std::string& lon) {
    // The prefix and the bars set a key apart from the other lines of an answer, so that keys and
    // plain lines can be compared in one list.
    return "entree|" + code + "|" + name + "|" + lat + "|" + lon;
}

std::vector<std::string> entry_keys_of_text(const std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    for (const std::string& line : lines) {
        // An entry is known by its shape: two blanks, name 16, blank, code 4, blank, latitude 6,
        // blank, longitude 7, which makes 38 characters. Hence the offsets 2, 19, 24 and 31 below.
        // Other lines, keys included, pass through unchanged.
        if (line.rfind("  ", 0) == 0 && line.size() == 38)
            keys.push_back(
                entry_key(line.substr(19, 4), trimmed(line.substr(2, 16)), line.substr(24, 6), line.substr(31, 7)));
        else
            keys.push_back(line);
    }
    return keys;
}

// The JSON counterpart of expected_groups: est_etat decides on heading and total, while the blank
// line follows every group.
void groups_from_json(const Json& country, std::vector<std::string>& lines) {
    for (const Json& state : country["etats"]) {
        if (state["est_etat"].get<bool>())
            lines.push_back("Etat: " + name_of(state["nom"]) + " (" + state["code"].get<std::string>() + ")");
        for (const Json& a : state["aeroports"])
            lines.push_back(entry_key(a["code"], a["nom"], a["latitude"], a["longitude"]));
        // The total is the one the document states, not a count of its airports, so a wrong total
        // in the JSON shows up against the text.
        if (state["est_etat"].get<bool>())
            lines.push_back("Total pour l'etat: " + std::to_string(state["total"].get<int>()));
        lines.push_back("");
    }
}

// The oracle takes no part here: each query is run as text and as JSON, and the lines rebuilt from
// the document must equal those of the text. The test above ties the text to the files.
TEST_F(ChercheAnswers, JsonSaysWhatTheTextSays) {
    struct JsonCase {
        std::vector<std::string> args;
        std::function<std::vector<std::string>(const Json&)> as_text;
    };
    const std::vector<JsonCase> cases = {
        {{"code", "KLAX"}, block_from_json},
        {{"code", "lfpg"}, block_from_json},
        {{"pays", "AE"},
         [](const Json& j) {
             std::vector<std::string> lines = {"Pays: " + name_of(j["nom"]) + " (" + j["code"].get<std::string>() + ")",
                                               ""};
             groups_from_json(j, lines);
             lines.push_back("Total pour " + name_of(j["nom"]) + ": " + std::to_string(j["total"].get<int>()));
             return lines;
         }},
        {{"etat", "US", "TX"},
         [](const Json& j) {
             std::vector<std::string> lines = {
                 "Pays: " + name_of(j["pays"]["nom"]) + " (" + j["pays"]["code"].get<std::string>() + ")",
                 "Etat: " + name_of(j["etat"]["nom"]) + " (" + j["etat"]["code"].get<std::string>() + ")"};
             for (const Json& a : j["aeroports"])
                 lines.push_back(entry_key(a["code"], a["nom"], a["latitude"], a["longitude"]));
             lines.push_back("Total pour l'etat: " + std::to_string(j["total"].get<int>()));
             return lines;
         }},
        {{"position", "-n", "5", "40 38N", "073 47W"},
         [](const Json& j) {
             std::vector<std::string> lines = {"Resultats pour " + j["position"]["texte"].get<std::string>()};
             for (const Json& a : j["aeroports"]) {
                 lines.push_back("");
                 for (const std::string& line : block_from_json(a)) lines.push_back(line);
                 char d[64];
                 std::snprintf(d, sizeof d, "%4u km (%u NM)", a["distance_km"].get<unsigned>(),
                               a["distance_nm"].get<unsigned>());
                 lines.push_back(padded("Distance") + d);
                 lines.push_back(padded("Cap") + std::to_string(a["cap_deg"].get<int>()) + " degres (" +
                                 a["cap"].get<std::string>() + ")");
             }
             return lines;
         }},
        {{"tous"},
         [](const Json& j) {
             // In the full listing pays is an array, and each element has the etats that
             // groups_from_json reads; elsewhere pays is a single object with a code and a name.
             std::vector<std::string> lines;
             for (const Json& country : j["pays"]) {
                 lines.push_back("Pays: " + name_of(country["nom"]) + " (" + country["code"].get<std::string>() + ")");
                 groups_from_json(country, lines);
                 lines.push_back("Total pour le pays: " + std::to_string(country["total"].get<int>()));
                 lines.push_back("");
             }
             lines.push_back("Total tous pays: " + std::to_string(j["total"].get<int>()));
             return lines;
         }},
        {{"nom", "paris"},
         [](const Json& j) {
             std::vector<std::string> lines;
             for (const Json& a : j["aeroports"]) {
                 char line[160];
                 // The same format as in expected_names. These lines start with the code rather
                 // than two blanks, so they are compared whole and not as entry keys.
                 std::snprintf(line, sizeof line, "%-4s  %-16s  %s %s  %s (%s)", a["code"].get<std::string>().c_str(),
                               a["nom"].get<std::string>().c_str(), a["latitude"].get<std::string>().c_str(),
                               a["longitude"].get<std::string>().c_str(), name_of(a["pays"]["nom"]).c_str(),
                               a["pays"]["code"].get<std::string>().c_str());
                 lines.push_back(line);
             }
             lines.push_back("Total: " + std::to_string(j["total"].get<int>()));
             return lines;
         }},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        const Outcome text = run_here(folder(), c.args);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const Outcome json = run_here(folder(), args);
        ASSERT_EQ(text.status, 0);
        ASSERT_EQ(json.status, 0);
        // Declared outside the macro so that it can be used after it; parse throws on malformed
        // JSON, which then ends the test with a clear failure.
        Json doc;
        ASSERT_NO_THROW(doc = Json::parse(json.out));
        // Both sides go through the same function: it turns the text's entries into keys and
        // leaves alone those that the JSON side already has.
        EXPECT_EQ(entry_keys_of_text(c.as_text(doc)), entry_keys_of_text(split_lines(text.out)));
    }
}

// A name that fills its field ends with the blank that pads it in the
// files; the answers leave that blank out, in text and JSON alike (the
// screens keep it).
TEST_F(ChercheAnswers, NamesCarryNoPaddingBlank) {
    struct NameCase {
        std::vector<std::string> args;
        std::string line;       // a line of the text answer
        std::string json_path;  // where the JSON document holds the same name
        std::string json_name;
    };
    // clang-format off
    const std::vector<NameCase> cases = {
        {{"code", "OMAA"}, "Etat:     ABU DHABI EMIRATE (AZ)", "/etat/nom", "ABU DHABI EMIRATE"},
        {{"code", "OAKN"}, "Nom:      AHMAD SHAH BABA", "/nom", "AHMAD SHAH BABA"},
        {{"etat", "AE", "AZ"}, "Etat: ABU DHABI EMIRATE (AZ)", "/etat/nom", "ABU DHABI EMIRATE"},
        {{"pays", "AE"}, "Etat: ABU DHABI EMIRATE (AZ)", "/etats/0/nom", "ABU DHABI EMIRATE"},
        {{"pays", "AF"}, "  AHMAD SHAH BABA  OAKN 31 30N 065 51E", "/etats/0/aeroports/0/nom", "AHMAD SHAH BABA"},
        {{"nom", "AHMAD"}, "OAKN  AHMAD SHAH BABA   31 30N 065 51E  AFGHANISTAN (AF)", "/aeroports/0/nom",
         "AHMAD SHAH BABA"},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        const Outcome text = run_here(folder(), c.args);
        ASSERT_EQ(text.status, 0) << text.err;
        const std::vector<std::string> lines = split_lines(text.out);
        // The whole line must match, so a blank left at the end of a name would make the search
        // fail. In the country listing the entry still shows the full 16-character field, hence
        // two blanks before OAKN.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << text.out;
        std::vector<std::string> args = c.args;
        // Put first here and last in the test above, so the option is tried on both sides of the
        // command.
        args.insert(args.begin(), "--json");
        const Outcome json = run_here(folder(), args);
        ASSERT_EQ(json.status, 0) << json.err;
        // The path leads through objects and arrays, "/etats/0/nom" being the name of the first
        // state; at throws when the path does not exist, which fails the test.
        EXPECT_EQ(Json::parse(json.out).at(Json::json_pointer(c.json_path)), c.json_name);
    }
}

TEST_F(ChercheAnswers, JsonPositionsInDegreesMatchTheStoredOnes) {
    const Outcome json = run_here(folder(), {"--json", "code", "YSSY"});
    const Json doc = Json::parse(json.out);
    EXPECT_EQ(doc["latitude"], "33 57S");
    // South is negative, and the minutes are sixtieths of a degree: 33 57S is -33.95. Dividing by
    // 60.0 matters, as 57 / 60 in integers would be 0.
    EXPECT_DOUBLE_EQ(doc["latitude_deg"].get<double>(), -(33 + 57 / 60.0));
    EXPECT_DOUBLE_EQ(doc["longitude_deg"].get<double>(), 151 + 11 / 60.0);
    EXPECT_TRUE(doc["etat"].is_null());  // Australia's airports carry no state here
}

}  // namespace
