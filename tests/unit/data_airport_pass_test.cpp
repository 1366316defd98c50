// The creation run reads the station list once: it writes "aeroports.txt"
// and "etats.txt" and takes their indexes' keys from the lines as it writes
// them, where the builders read the list again and the text files back: both
// ways must give the same files, byte for byte, for station lines of every
// shape (short lines, a CR or a NUL inside, lines longer than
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
        {"ShortLines", {full, full.substr(0, 30), full.substr(0, 22), full.substr(0, 82), full.substr(0, 3)}},
        {"OddBytes", {full, cr_in_country, nul_inside, long_line, station_line("AA", "X", "ZQ\r1", "", "", "ZQ")}},
        {"StatesAndCountries",
         {station_line("aa", "SMALL STATE", "ZQSM", "41 07N", "105 20W", "ZQ"),
          station_line("aa", "NEXT", "ZQSN", "41 07N", "105 20W", "ZR"),
          station_line("  ", "NO STATE", "ZQNS", "41 07N", "105 20W", "ZQ"), full}},
    };
}

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.label; }

class AirportPass : public ::testing::TestWithParam<PassCase> {};

// The outputs of the whole creation run, against those of the builders
// called one after the other outside a run, each index reading its text
// file back.
void expect_one_pass_as_read_back(const std::string& text) {
    const std::vector<std::string> names = {
        AIRPORT_FILE,     STATE_FILE,        CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE,
        STATE_INDEX_FILE, COUNTRY_INDEX_FILE};
    const std::string countries = "ZQ LAND ZQ\nZR LAND ZR\n";
    Files read_back, one_pass;
    std::vector<int> read_counts, pass_counts;
    {
        ScratchDir dir;
        write_whole_file(STATION_LIST_FILE, text);
        write_whole_file(COUNTRY_FILE, countries);
        read_counts = {build_airport_file(STATION_LIST_FILE),   build_code_index(AIRPORT_FILE),
                       build_airport_state_index(AIRPORT_FILE), build_airport_country_index(AIRPORT_FILE),
                       build_state_file(STATION_LIST_FILE),     build_state_index(STATE_FILE),
                       build_country_index(COUNTRY_FILE)};
        read_back = snapshot(names);
    }
    {
        ScratchDir dir;
        write_whole_file(STATION_LIST_FILE, text);
        write_whole_file(COUNTRY_FILE, countries);
        const CreationResult r = creation_run(CreationOrder{});
        ASSERT_EQ(r.outcome, CreationOutcome::replaced);
        const CreationCounts& c = r.counts;
        pass_counts = {c.airport_file, c.code_keys,   c.state_keys,   c.country_keys,
                       c.state_file,   c.state_index, c.country_index};
        one_pass = snapshot(names);
    }
    EXPECT_EQ(one_pass, read_back);
    EXPECT_EQ(pass_counts, read_counts);
}

TEST_P(AirportPass, KeysTakenAsWrittenGiveTheIndexesOfTheFileReadBack) {
    const std::string list = station_list(GetParam().stations);
    for (const std::string& text : {list, with_crlf(list)}) {
        SCOPED_TRACE(text.find('\r') == std::string::npos ? "LF" : "CR LF");
        expect_one_pass_as_read_back(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, AirportPass, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.label); });

// The sections, found in the same reading as the airport lines, give the
// state file and its index that the state builder gives reading the list
// again: headings without their column-heading line, comments between
// sections, a heading right after the last station of a section, a list that
// ends on a heading or on a column-heading line.
TEST(StatePass, SectionsOfEveryShapeGiveTheStateFileOfTheStateBuilder) {
    const std::string columns = STATION_COLUMN_HEADING;
    const std::string a = station_line("AA", "ONE", "ZQA1", "41 07N", "105 20W", "ZQ") + "\n";
    const std::string b = station_line("BB", "TWO", "ZQB1", "41 07N", "105 20W", "ZQ") + "\n";
    const std::string c = station_line("  ", "THREE", "ZRC1", "41 07N", "105 20W", "ZR") + "\n";
    const std::vector<std::string> lists = {
        "FIRST SECTION       ZQ-AA\n" + columns + a + a + "SECOND SECTION      ZQ-BB\n" + columns + b,
        "! comment\nNO COLUMNS          ZQ-AA\n" + a + "\nSECOND SECTION      ZQ-BB\n" + columns + b + "\n! end\n",
        "FIRST SECTION       ZQ-AA\n" + columns + a + b + c + "\nTHIRD               ZR\n" + columns + c,
        "FIRST SECTION       ZQ-AA\n" + columns + a + "LAST HEADING        ZR\n",
        "FIRST SECTION       ZQ-AA\n" + columns + a + "LAST HEADING        ZR\n" + columns,
        "lower case heading\n" + columns + a + "UPPER               ZQ-BB\n" + columns + b,
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(i);
        expect_one_pass_as_read_back(lists[i]);
    }
}

}  // namespace
