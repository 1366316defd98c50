// The creation run writes "aeroports.txt" and takes its three indexes' keys
// from the lines as it writes them, where the index builders read the file
// back: both ways must give the same index files, byte for byte, for station
// lines of every shape (short lines, a CR or a NUL inside, lines longer than
// a piece, a CR just before the newline of the airport line, repeated codes
// and states, a state in small letters).
#include "data/builders.h"
#include "data/creation_work.h"
#include "data/station_line.h"
#include "data_test_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const INDEXES[] = {CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE};

// A station list with the usual heading lines and the given station lines,
// each followed by a newline.
std::string station_list(const std::vector<std::string>& stations) {
    std::string text = "! comment\n\nSOME STATE          ZQ-AA\n" + std::string(STATION_COLUMN_HEADING);
    for (const std::string& s : stations) text += s + "\n";
    return text;
}

struct PassCase {
    const char* label;
    std::vector<std::string> stations;
};

std::vector<PassCase> cases() {
    const std::string full = station_line("AA", "FIRST FIELD", "ZQAA", "41 07N", "105 20W", "ZQ");
    std::string cr_in_country = station_line("AA", "CR COUNTRY", "ZQCR", "41 07N", "105 20W", "Z\r");
    cr_in_country += "TAIL";  // the CR stands inside the line, before column 83
    std::string nul_inside = station_line("AA", "NUL NAME", "ZQNL", "41 07N", "105 20W", "ZQ");
    nul_inside[8] = '\0';
    const std::string long_line = station_line("AA", "LONG LINE", "ZQLG", "41 07N", "105 20W", "ZQ") +
                                  std::string(40, 'X');  // 123 characters: two pieces
    return {
        {"FullLines",
         {full, station_line("AA", "SECOND", "ZQAB", "41 08N", "105 21W", "ZQ"),
          station_line("AA", "REPEATED CODE", "ZQAA", "41 09N", "105 22W", "ZQ")}},
        {"ShortLines",
         {full, full.substr(0, 30), full.substr(0, 22), full.substr(0, 82), full.substr(0, 3)}},
        {"OddBytes", {full, cr_in_country, nul_inside, long_line, station_line("AA", "X", "ZQ\r1", "", "", "ZQ")}},
        {"StatesAndCountries",
         {station_line("aa", "SMALL STATE", "ZQSM", "41 07N", "105 20W", "ZQ"),
          station_line("aa", "NEXT", "ZQSN", "41 07N", "105 20W", "ZR"),
          station_line("  ", "NO STATE", "ZQNS", "41 07N", "105 20W", "ZQ"), full}},
    };
}

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.label; }

class AirportPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(AirportPass, KeysTakenAsWrittenGiveTheIndexesOfTheFileReadBack) {
    const std::string list = station_list(GetParam().stations);
    for (const std::string& text : {list, with_crlf(list)}) {
        Files read_back, one_pass;
        int read_counts[3] = {}, pass_counts[3] = {};
        {
            ScratchDir dir;
            write_whole_file(STATION_LIST_FILE, text);
            ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
            read_counts[0] = build_code_index(AIRPORT_FILE);
            read_counts[1] = build_airport_state_index(AIRPORT_FILE);
            read_counts[2] = build_airport_country_index(AIRPORT_FILE);
            read_back = snapshot({AIRPORT_FILE, INDEXES[0], INDEXES[1], INDEXES[2]});
        }
        {
            ScratchDir dir;
            write_whole_file(STATION_LIST_FILE, text);
            CreationOrder order;
            order.set = CreationSet::airports;
            const CreationResult r = creation_run(order);
            ASSERT_EQ(r.outcome, CreationOutcome::replaced);
            pass_counts[0] = r.counts.code_keys;
            pass_counts[1] = r.counts.state_keys;
            pass_counts[2] = r.counts.country_keys;
            one_pass = snapshot({AIRPORT_FILE, INDEXES[0], INDEXES[1], INDEXES[2]});
        }
        EXPECT_EQ(one_pass, read_back);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pass_counts[i], read_counts[i]) << INDEXES[i];
        EXPECT_GT(read_counts[0], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, AirportPass, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.label); });

}  // namespace
