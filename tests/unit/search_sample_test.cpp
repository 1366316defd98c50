// The search queries on the shipped station list: every answer is checked
// against what the test reads straight from "aeroports_base.txt" and
// "pays.txt" with a parser of its own, and the nearest airports against a
// brute-force scan with its own trigonometry. The large list of the shared
// data, when present, gets the same checks on a few queries.
#include "queries/airport_text.h"
#include "queries/listings.h"
#include "queries/lookups.h"
#include "queries/nearest.h"
#include "queries/state_country_names.h"

#include "commands/commands.h"
#include "commands/shell_state.h"
#include "console/console_headless.h"
#include "data/builders.h"
#include "search/search_screens.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "windows/windows.h"
#include "search_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace search_query_test;

namespace {

// --- The station list as the test reads it ---------------------------------

struct Station {
    // Equal to country marks an airport outside a state, and the checks below test state !=
    // country before they expect a state name.
    std::string state;  // as in the airport file: the country code for a country without states
    std::string name;   // 16 characters
    std::string code;
    // Six characters such as "41 07N"; the longitude below takes seven, such as "105 20W". Both
    // stay text, so they can be compared letter for letter, and seconds() converts them when a
    // distance is needed.
    std::string latitude;
    std::string longitude;
    // The last two characters of the station line, whatever the line's length.
    std::string country;
};

struct Section {
    std::string state;  // as in the station line (two blanks for a country without states)
    std::string name;   // the heading's name, trimmed
    std::string country;
};

struct SourceData {
    std::vector<Station> stations;  // in file order
    std::vector<Section> sections;
    std::vector<std::pair<std::string, std::string>> countries;  // code, name, in file order
    std::map<std::string, std::string> country_names;            // the first line of a code
    std::map<std::string, std::string> state_names;              // country + state, the first section
};

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// Cuts a fixed-width field and pads it with blanks to its full width, so a short line gives the
// same shape as a full one. An offset at or past the end gives all blanks; the test before substr
// matters because substr throws when the offset is beyond the end.
std::string column(const std::string& line, size_t offset, size_t width) {
    std::string field = offset < line.size() ? line.substr(offset, width) : "";
    field.resize(width, ' ');
    return field;
}

// Ends a padded name at the first pair of blanks, so blanks between words survive: "NEW YORK   "
// gives "NEW YORK". A single trailing blank has no pair and is kept.
std::string until_two_blanks(const std::string& field) {
    const size_t pair = field.find("  ");
    return pair == std::string::npos ? field : field.substr(0, pair);
}

// Splits on line feeds and drops a carriage return before them, so both line endings read alike.
// Empty lines are kept, because read_source looks at the lines just before and after a given one.
// A line feed at the very end adds no extra empty line.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    const std::string text = read_whole_file(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The list's sections: a heading line, the "CD" line, then the station lines
// that share the first line's two first characters.
SourceData read_source(const std::filesystem::path& stations, const std::filesystem::path& countries) {
    SourceData data;
    const std::vector<std::string> lines = lines_of(stations);
    // Starts at 1 and stops one short of the end because the body reads the heading at i - 1 and
    // the first station at i + 1. Writing i + 1 < size rather than i < size - 1 also avoids an
    // unsigned wrap on an empty file.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i].compare(0, 2, "CD") != 0 || lines[i - 1].empty() || !capital(lines[i - 1][0])) continue;
        const std::string heading = lines[i - 1];
        // The prefix is a state code, or two blanks in a section without states. The section runs
        // on until a line is too short or starts with something else.
        const std::string prefix = lines[i + 1].substr(0, 2);
        size_t j = i + 1;
        for (; j < lines.size() && lines[j].size() >= 2 && lines[j].compare(0, 2, prefix) == 0; ++j) {
            const std::string& line = lines[j];
            Station s;
            s.country = line.substr(line.size() - 2);
            // The blanks of a country without states are replaced by the country code here, while
            // the Section below keeps the prefix as it stands.
            s.state = capital(line[0]) ? line.substr(0, 2) : s.country;
            // Offsets count from 0: the name takes 3 to 18, the code 20 to 23, the latitude 39 to
            // 44 and the longitude 47 to 53.
            s.name = column(line, 3, 16);
            s.code = column(line, 20, 4);
            s.latitude = column(line, 39, 6);
            s.longitude = column(line, 47, 7);
            data.stations.push_back(s);
        }
        // The heading itself holds no country that is read here, so the country comes from the
        // section's last station.
        Section section{prefix, until_two_blanks(column(heading, 0, 18)), data.stations.back().country};
        data.sections.push_back(section);
        // emplace leaves an existing entry alone, so the first section of a country and state
        // gives the name. The key uses the raw prefix: a section without states is stored under
        // the country plus two blanks, not under the country twice.
        data.state_names.emplace(section.country + section.state, section.name);
        // The loop's own ++i then lands on j, the first line after the section. Station lines are
        // thus not tested as "CD" lines, which matters for a station whose line begins with those
        // letters.
        i = j - 1;
    }
    for (const std::string& line : lines_of(countries)) {
        if (line.size() < 2) continue;
        const std::string code = line.substr(line.size() - 2);
        // The line is a name, one separator and a two-letter code, hence the three characters
        // taken off: a seven-character line such as "Chad TD" gives "Chad". With three characters
        // or fewer the name is empty.
        const std::string name = line.size() > 3 ? line.substr(0, line.size() - 3) : "";
        // The vector keeps repeated codes so the tests ask for them too, while the map keeps the
        // first name, which is the expected answer for all of them.
        data.countries.emplace_back(code, name);
        data.country_names.emplace(code, name);
    }
    return data;
}

// --- What the queries should give, from the source -------------------------

std::string expected_country_name(const SourceData& data, const std::string& code) {
    // A code without a line gives "?", which is compared with the text name_text returns for the
    // group's status.
    auto found = data.country_names.find(code);
    return found == data.country_names.end() ? "?" : found->second;
}

std::string expected_state_name(const SourceData& data, const std::string& country, const std::string& state) {
    auto found = data.state_names.find(country + state);
    return found == data.state_names.end() ? "?" : found->second;
}

// Fields keep their padding, so an entry is 16 + 1 + 4 + 1 + 6 + 1 + 7 = 36 characters. It has to
// match airport_entry character for character, trailing blanks included.
std::string entry_of(const Station& s) { return s.name + " " + s.code + " " + s.latitude + " " + s.longitude; }

// A state group as the test writes it: "SS:name" for a real state, then the
// display text of each airport.
std::string group_text(const std::string& state, bool in_state, const std::string& name,
                       const std::vector<std::string>& entries) {
    // Both the expected and the actual side go through this function, so a difference in the text
    // comes from the data and not from the layout.
    std::string text = state;
    if (in_state) text += ":" + name;
    for (const std::string& entry : entries) text += "|" + entry;
    return text;
}

std::string actual_text(const StateGroup& group) {
    std::vector<std::string> entries;
    for (const AirportLine& airport : group.airports) entries.push_back(airport_entry(airport));
    return group_text(group.state, group.in_state, name_text(group.name_status, group.name), entries);
}

// One line for the country, one for each state group and a last one with the total, so a single
// string comparison covers names, order, entries and count.
std::string actual_text(const CountryGroup& group) {
    std::string text = std::string(group.country) + ":" + name_text(group.name_status, group.name);
    for (const StateGroup& state : group.states) text += "\n  " + actual_text(state);
    return text + "\n  =" + std::to_string(group.total);
}

// The run of stations from first while the country stays the same, grouped
// by state as they stand; end gets the index after the run.
std::string expected_country_text(const SourceData& data, size_t first, size_t* end = nullptr) {
    const std::string country = data.stations[first].country;
    std::string text = country + ":" + expected_country_name(data, country);
    size_t i = first;
    while (i < data.stations.size() && data.stations[i].country == country) {
        const std::string state = data.stations[i].state;
        std::vector<std::string> entries;
        for (; i < data.stations.size() && data.stations[i].country == country && data.stations[i].state == state; ++i)
            entries.push_back(entry_of(data.stations[i]));
        const bool in_state = state != country;
        text +=
            "\n  " + group_text(state, in_state, in_state ? expected_state_name(data, country, state) : "", entries);
    }
    if (end) *end = i;
    return text + "\n  =" + std::to_string(i - first);
}

// --- Distances, from the formula -------------------------------------------

int32_t seconds(const std::string& field) {  // "41 07N" or "105 20W"
    const size_t blank = field.find(' ');
    // Degrees and minutes to seconds of arc: "41 07N" gives (41 * 60 + 7) * 60 = 148020.
    const int32_t value = (std::stoi(field.substr(0, blank)) * 60 + std::stoi(field.substr(blank + 1, 2))) * 60;
    // The sign goes on the whole value, not on the degrees, so the minutes count in the same
    // direction: "105 20W" gives -379200.
    return field.back() == 'S' || field.back() == 'W' ? -value : value;
}

// Great-circle distance by the spherical law of cosines, with positions in seconds of arc. The
// results are compared for equality with the query's, so a change in the formula, the radius or
// the final truncation shows up as a failure.
uint32_t kilometres(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2) {
    const double to_radians = 0.017453292519943295;
    const double p1 = lat1 / 3600.0 * to_radians, l1 = lon1 / 3600.0 * to_radians;
    const double p2 = lat2 / 3600.0 * to_radians, l2 = lon2 / 3600.0 * to_radians;
    double x = std::cos(p1) * (std::cos(p2) * std::cos(l2 - l1)) + std::sin(p1) * std::sin(p2);
    // Rounding can push the cosine slightly past 1 for two identical points. asin would then give
    // a NaN, which has no defined conversion to an integer.
    x = std::min(1.0, std::max(-1.0, x));
    // The arc cosine written as a quarter turn's angle minus the arc sine, times the radius, with
    // the fraction cut off. Two points one degree apart on the equator give 0.0174533 * 6378 =
    // 111.3, so 111.
    return static_cast<uint32_t>((1.5707963267948966 - std::asin(x)) * 6378.0);
}

struct Query {
    int32_t latitude;
    int32_t longitude;
};

// The positions asked: the stations' own (every step-th), fixed corners of
// the globe, and pseudo-random ones.
std::vector<Query> sample_queries(const SourceData& data, size_t step, int random_count) {
    std::vector<Query> queries;
    for (size_t i = 0; i < data.stations.size(); i += step)
        queries.push_back({seconds(data.stations[i].latitude), seconds(data.stations[i].longitude)});
    const int32_t degree = 3600;
    for (Query q : std::vector<Query>{{0, 0},
                                      {89 * degree + 59 * 60, -(179 * degree + 59 * 60)},
                                      {-(45 * degree), 170 * degree},
                                      {48 * degree + 51 * 60, 2 * degree + 21 * 60},
                                      {-(89 * degree), 0}})
        queries.push_back(q);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < random_count; ++i) {
        const int32_t lat = static_cast<int32_t>(next(90 * 60)) * 60, lon = static_cast<int32_t>(next(180 * 60)) * 60;
        queries.push_back({next(2) ? lat : -lat, next(2) ? lon : -lon});
    }
    return queries;
}

// The three nearest by brute force, file order breaking ties.
void check_nearest(const SourceData& data, const std::vector<Query>& queries) {
    std::vector<int32_t> lat(data.stations.size()), lon(data.stations.size());
    for (size_t i = 0; i < data.stations.size(); ++i) {
        lat[i] = seconds(data.stations[i].latitude);
        lon[i] = seconds(data.stations[i].longitude);
    }
    for (const Query& q : queries) {
        SCOPED_TRACE(std::to_string(q.latitude) + " " + std::to_string(q.longitude));
        std::vector<std::pair<uint32_t, size_t>> all;
        for (size_t i = 0; i < data.stations.size(); ++i)
            all.emplace_back(kilometres(q.latitude, q.longitude, lat[i], lon[i]), i);
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<NearAirport> nearest;
        ASSERT_EQ(query_nearest(Position{q.latitude, q.longitude}, 3, nearest), QUERY_FOUND);
        ASSERT_EQ(nearest.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            const Station& s = data.stations[all[k].second];
            EXPECT_EQ(std::string(nearest[k].airport.code) + " " + airport_entry(nearest[k].airport) + " " +
                          nearest[k].airport.state + nearest[k].airport.country,
                      s.code + " " + entry_of(s) + " " + s.state + s.country)
                << "place " << k;
            EXPECT_EQ(nearest[k].distance, all[k].first) << "place " << k;
        }
    }
}

// The listing of every airport against the source: its groups, each
// country's total, the overall total.
void check_listing(const SourceData& data) {
    AirportListing listing;
    ASSERT_EQ(query_all_airports(listing), QUERY_FOUND);
    EXPECT_EQ(listing.total, static_cast<int>(data.stations.size()));
    int sum = 0;
    size_t at = 0, group = 0;
    // Walks the stations and the listing's groups side by side, each group using up one run of
    // stations. The loop ends when either side runs out, and the two checks after it tell whether
    // the other side still had something left.
    for (; at < data.stations.size() && group < listing.countries.size(); ++group) {
        sum += listing.countries[group].total;
        size_t end = at;
        const std::string expected = expected_country_text(data, at, &end);
        EXPECT_EQ(actual_text(listing.countries[group]), expected) << "group " << group;
        at = end;
    }
    EXPECT_EQ(at, data.stations.size());
    EXPECT_EQ(group, listing.countries.size());
    // Adds up the totals stored in the groups, so a wrong country total shows here as well as in
    // the group's text.
    EXPECT_EQ(sum, listing.total);
}

// Every file built from a station list and a country list, in a scratch
// directory that stays the current one for the whole suite.
class SearchFilesOf {
public:
    // dir is declared before data and is therefore constructed first, whatever the initialiser
    // list shows. Both lists must be copied into it before build_every_file runs, as that call
    // takes no paths.
    SearchFilesOf(const std::filesystem::path& stations, const std::filesystem::path& countries)
        : data(read_source(stations, countries)) {
        std::filesystem::copy_file(stations, dir.path() / STATION_LIST_FILE);
        std::filesystem::copy_file(countries, dir.path() / COUNTRY_FILE);
        build_every_file();
    }
    ScratchDir dir;
    SourceData data;
};

std::filesystem::path sample_file(const char* name) {
    return std::filesystem::path(AEROPORTS_SOURCE_DIR) / "data" / "sample" / name;
}

class SearchSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new SearchFilesOf(sample_file("aeroports_base.txt"), sample_file("pays.txt"));
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    void SetUp() override { ASSERT_GT(data().stations.size(), 4000u) << "the sample list as the test reads it"; }
    static const SourceData& data() { return files_->data; }

    // A pointer, so that the files are built in SetUpTestSuite and not during the program's static
    // initialisation.
    static SearchFilesOf* files_;
};

SearchFilesOf* SearchSample::files_ = nullptr;

TEST_F(SearchSample, AirportsByCode) {
    std::map<std::string, size_t> first_of;
    // emplace ignores a code it already holds, so the map gives the index of its first line.
    for (size_t i = 0; i < data().stations.size(); ++i) first_of.emplace(data().stations[i].code, i);
    // Every 7th station, the last one, and every code met twice (its first
    // line answers).
    std::vector<size_t> asked;
    for (size_t i = 0; i < data().stations.size(); i += 7) asked.push_back(i);
    asked.push_back(data().stations.size() - 1);
    std::map<std::string, int> seen;
    int duplicates = 0;
    // Testing for exactly 2 adds a repeated code once, even if it occurs three times. The index
    // added is that of the second line; the loop below turns it back into the first.
    for (size_t i = 0; i < data().stations.size(); ++i)
        if (++seen[data().stations[i].code] == 2) {
            asked.push_back(i);
            ++duplicates;
        }
    EXPECT_GE(duplicates, 1) << "the sample holds a duplicate code";
    for (size_t i : asked) {
        const Station& s = data().stations[first_of.at(data().stations[i].code)];
        SCOPED_TRACE(s.code);
        AirportLine airport;
        std::string line;
        ASSERT_EQ(query_airport(s.code.c_str(), airport, line), QUERY_FOUND);
        // The line is expected with the country code in front when there is no state, not with the
        // blanks of the source file, and it ends with a line feed.
        EXPECT_EQ(line, s.state + " " + entry_of(s) + " " + s.country + "\n");
        EXPECT_EQ(airport_entry(airport), entry_of(s));
        EXPECT_EQ(std::string(airport.state) + airport.country, s.state + s.country);
        EXPECT_EQ(airport_name(airport), until_two_blanks(s.name));
        EXPECT_EQ(airport_position(airport), s.latitude + " " + s.longitude);
    }
}

TEST_F(SearchSample, CountryAndStateNames) {
    // An int map, because operator[] gives 0 for a country without such a section, and that is the
    // value expected from country_has_states.
    std::map<std::string, int> has_states;
    for (const Section& section : data().sections)
        if (capital(section.state[0]) && capital(section.state[1])) has_states[section.country] = 1;
    for (const auto& [code, name] : data().countries) {
        SCOPED_TRACE(code);
        std::string found;
        EXPECT_EQ(query_country_name(code.c_str(), found), QUERY_FOUND);
        EXPECT_EQ(found, data().country_names.at(code));
        EXPECT_EQ(country_has_states(code.c_str()), has_states[code]);
    }
    int states = 0;
    for (const Section& section : data().sections) {
        SCOPED_TRACE(section.country + section.state);
        std::string found;
        // This query takes the state first and then the country, the reverse of
        // query_state_airports. For a section without states the two blanks themselves are passed.
        EXPECT_EQ(query_state_name(section.state.c_str(), section.country.c_str(), found), QUERY_FOUND);
        EXPECT_EQ(found, data().state_names.at(section.country + section.state));
        states += section.state != "  ";
    }
    EXPECT_GT(states, 100);
}

TEST_F(SearchSample, CountryListings) {
    std::map<std::string, size_t> first_of;
    for (size_t i = 0; i < data().stations.size(); ++i) first_of.emplace(data().stations[i].country, i);
    for (const auto& [country, first] : first_of) {
        SCOPED_TRACE(country);
        CountryGroup group;
        ASSERT_EQ(query_country_airports(country.c_str(), group), QUERY_FOUND);
        EXPECT_EQ(actual_text(group), expected_country_text(data(), first));
    }
    // Countries of pays.txt without airports are not found.
    for (const auto& [code, name] : data().countries) {
        if (first_of.count(code)) continue;
        CountryGroup group;
        EXPECT_EQ(query_country_airports(code.c_str(), group), QUERY_NOT_FOUND) << code;
    }
}

TEST_F(SearchSample, StateListings) {
    // Every state group of the file (the parts without states too), from its
    // first line on.
    int asked = 0;
    for (size_t i = 0; i < data().stations.size(); ++i) {
        const Station& s = data().stations[i];
        if (i > 0 && data().stations[i - 1].country == s.country && data().stations[i - 1].state == s.state) continue;
        SCOPED_TRACE(s.country + s.state);
        std::vector<std::string> entries;
        for (size_t j = i; j < data().stations.size() && data().stations[j].country == s.country &&
                           data().stations[j].state == s.state;
             ++j)
            entries.push_back(entry_of(data().stations[j]));
        const bool in_state = s.state != s.country;
        StateGroup group;
        ASSERT_EQ(query_state_airports(s.country.c_str(), s.state.c_str(), group), QUERY_FOUND);
        EXPECT_EQ(
            actual_text(group),
            group_text(s.state, in_state, in_state ? expected_state_name(data(), s.country, s.state) : "", entries));
        ++asked;
    }
    EXPECT_GT(asked, 700);
}

TEST_F(SearchSample, ListingOfEveryAirport) { check_listing(data()); }

// With more than 4000 stations, a step of 250 gives at least 17 station positions, to which the 5
// fixed and 20 pseudo-random ones are added.
TEST_F(SearchSample, NearestThreeAgainstABruteForceScan) { check_nearest(data(), sample_queries(data(), 250, 20)); }

// --- The screens on the sample ---------------------------------------------

// The lines the country screen lists for a country, from the source: the
// run of its stations from the first one, by state.
std::vector<std::string> expected_country_screen(const SourceData& data, const std::string& country) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < data.stations.size() && data.stations[i].country != country) ++i;
    const size_t first = i;
    while (i < data.stations.size() && data.stations[i].country == country) {
        const std::string state = data.stations[i].state;
        const bool in_state = state != country;
        // Stations outside a state get neither this heading nor the subtotal and separator below;
        // they are listed bare.
        if (in_state) lines.push_back("Etat: " + expected_state_name(data, country, state) + " (" + state + ")");
        int count = 0;
        for (; i < data.stations.size() && data.stations[i].country == country && data.stations[i].state == state;
             ++i, ++count)
            lines.push_back(entry_of(data.stations[i]));
        if (in_state) {
            lines.push_back("Total pour l'etat: " + std::to_string(count));
            // The separator is a line holding one blank, not an empty string, and it is compared
            // as such.
            lines.push_back(" ");
        }
    }
    // i - first counts the whole run, with the stations outside a state included. A country that
    // is not in the list gives a total of 0.
    lines.push_back("Total pour " + expected_country_name(data, country) + ": " + std::to_string(i - first));
    return lines;
}

std::vector<std::string> slot_texts(int slot) {
    std::vector<std::string> lines;
    for (int32_t n = 0; n < window_slots[slot].line_count; ++n) lines.push_back(window_line_text(slot, n));
    return lines;
}

void no_idle_action() {}

// Runs the search menu's entry row on the headless console with the keys,
// until they are used up.
void run_screen(int row, const std::string& keys) {
    headless_start();
    read_command_set_idle_action(no_idle_action);
    install_search_screens();
    // These globals outlive a run, so they are set again each time and a screen does not start
    // from where the last one stopped.
    menu_level = 2;
    search_mode = -1;
    windows_reset();
    search_menu_show();
    // Sent once per row to go down, so row 0 sends none and the entry selected at the start is
    // taken.
    for (int i = 0; i < row; ++i) headless_key({224, 80});
    headless_key({13});
    headless_type(keys);
    // main_loop is left by this exception once the queued keys are used up, so it is the normal
    // end of a run. The windows keep their contents, which the caller then reads.
    EXPECT_THROW(main_loop(), HeadlessInputExhausted);
    // Reached even when the check above fails, because EXPECT_THROW records the failure and
    // carries on.
    read_command_set_idle_action(nullptr);
}

TEST_F(SearchSample, CountryScreensListWhatTheSourceHolds) {
    // France and the United States, a country without states, and the
    // country of the last station.
    std::vector<std::string> countries = {"FR", "US", data().stations.back().country};
    // Takes the first station that has no state; which country that is depends on the list.
    for (const Station& st : data().stations)
        if (st.state == st.country) {
            countries.push_back(st.country);
            break;
        }
    for (const std::string& country : countries) {
        SCOPED_TRACE(country);
        run_screen(1, country + "\r");
        EXPECT_EQ(window_slots[2].title, "|Liste pour " + expected_country_name(data(), country) + "|");
        EXPECT_EQ(slot_texts(2), expected_country_screen(data(), country));
    }
    // Leaves the shared window and menu state as the next test expects to find it.
    windows_reset();
    menu_level = 0;
}

TEST_F(SearchSample, StateAndCodeScreensShowWhatTheSourceHolds) {
    const std::vector<std::string> us = expected_country_screen(data(), "US");
    // The California part of the United States' list, heading excluded.
    auto heading = std::find(us.begin(), us.end(), "Etat: " + expected_state_name(data(), "US", "CA") + " (CA)");
    // Needed before heading + 1 is formed below, which would be out of range at the end of the
    // vector.
    ASSERT_NE(heading, us.end());
    auto total = std::find_if(heading, us.end(), [](const std::string& l) { return l.rfind("Total", 0) == 0; });
    // Starts after the heading and ends one past the subtotal, so the subtotal is included and the
    // blank separator is not.
    std::vector<std::string> expected(heading + 1, total + 1);
    run_screen(2, "US\rCA\r");
    EXPECT_EQ(slot_texts(2), expected);

    // A wide step, as each station costs a full run of the menu and the screen.
    for (size_t i = 0; i < data().stations.size(); i += 997) {
        const Station& st = data().stations[i];
        SCOPED_TRACE(st.code);
        run_screen(0, st.code + "\r");
        std::vector<std::string> lines = {" ", "Pays: " + expected_country_name(data(), st.country)};
        if (st.state != st.country)
            lines.push_back("Etat: " + expected_state_name(data(), st.country, st.state) + " (" + st.state + ")");
        // This screen shows the name without its padding, unlike the lists, whose entries keep all
        // 16 characters.
        lines.push_back(until_two_blanks(st.name));
        lines.push_back("Position: " + st.latitude + " " + st.longitude);
        EXPECT_EQ(slot_texts(2), lines);
    }
    windows_reset();
    menu_level = 0;
}

TEST_F(SearchSample, ListingScreenTotalsEveryStation) {
    // The listing asks for nothing, so no keys follow the choice of the entry. It is read from
    // window 1, while the other screens are read from window 2.
    run_screen(4, "");
    const std::vector<std::string> lines = slot_texts(1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Total tous pays: " + std::to_string(data().stations.size()));
    int sum = 0;
    // Adds up the country totals as displayed. The prefix is 20 characters long, so the number
    // starts at offset 20, and the overall "Total tous pays: " line does not match it.
    for (const std::string& line : lines)
        if (line.rfind("Total pour le pays: ", 0) == 0) sum += std::stoi(line.substr(20));
    EXPECT_EQ(sum, static_cast<int>(data().stations.size()));
    windows_reset();
    menu_level = 0;
}

// The large list of the shared data: the listing, a few countries and a few
// positions.
TEST(SearchSampleGrand, ListingCountriesAndNearest) {
    const std::filesystem::path grand = std::filesystem::path(AEROPORTS_SHARED_DIR) / "data" / "grand";
    if (!std::filesystem::exists(grand / "aeroports_base.txt") || !std::filesystem::exists(grand / "pays.txt"))
        GTEST_SKIP() << "no shared large list";
    // A local object, so the scratch directory and the files built for the large list last no
    // longer than this test.
    SearchFilesOf files(grand / "aeroports_base.txt", grand / "pays.txt");
    const SourceData& data = files.data;
    ASSERT_GT(data.stations.size(), 30000u);
    check_listing(data);
    std::map<std::string, size_t> first_of;
    for (size_t i = 0; i < data.stations.size(); ++i) first_of.emplace(data.stations[i].country, i);
    int asked = 0;
    for (const auto& [country, first] : first_of) {
        // Checks the countries at positions 0, 5, 10 and so on, in the order of their codes, to
        // keep the run short.
        if (asked++ % 5) continue;
        SCOPED_TRACE(country);
        CountryGroup group;
        ASSERT_EQ(query_country_airports(country.c_str(), group), QUERY_FOUND);
        EXPECT_EQ(actual_text(group), expected_country_text(data, first));
    }
    check_nearest(data, sample_queries(data, 2500, 10));
}

}  // namespace
