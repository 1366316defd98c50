// The search queries on a small fixture: offset lookups, airport lines,
// state and country names, the listings, positions and distances, the
// nearest-airport scan, and what each query gives when its files are gone.
#include "queries/airport_text.h"
#include "queries/listings.h"
#include "queries/lookups.h"
#include "queries/nearest.h"
#include "queries/state_country_names.h"

#include "data/builders.h"
#include "data/text_lines.h"
#include "search_test_support.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace search_query_test;

namespace {

// The fixture: query_fixture_stations() (search_test_support.h), every
// section of the shared fixture.

// The airport line of the fixture for a code (the first of a duplicate).
const char* const XWSF_LINE = "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n";

// GoogleTest creates a new object of this class for each TEST_F, so a test may overwrite, rename
// or delete the data files freely: the next one starts again from a complete set. Tests that need
// no files use the suite names SearchQueryLines and SearchQueryPositions with plain TEST, because
// GoogleTest does not accept TEST and TEST_F under one suite name.
class SearchQueries : public ::testing::Test {
protected:
    // The steps depend on their order. The station list and the country file are the input of the
    // builders, the builders then produce the airport and state files with their indexes, and the
    // state file can be cut down after that. Doing the cut earlier would have no effect, as
    // build_every_file() would write the HS line again.
    void SetUp() override {
        write_whole_file(STATION_LIST_FILE, query_fixture_stations());
        write_whole_file(COUNTRY_FILE, QUERY_FIXTURE_COUNTRIES);
        build_every_file();
        // HS of HH loses its state line: in the airport file, not in etats.idx.
        std::string states;
        // The lines come back with their line ends, so joining the kept ones gives a well-formed
        // file again. A state line starts with its two-character state code, which is why
        // comparing the first two characters is enough to drop HS.
        for (const std::string& line : file_lines(STATE_FILE))
            if (line.compare(0, 2, "HS") != 0) states += line;
        write_whole_file(STATE_FILE, states);
        // Removing a line moves the lines behind it, such as the LS line of OS, to smaller
        // offsets. Without a new index their keys would still lead to the old places.
        build_state_index(STATE_FILE);
    }

    // As a member it is constructed before SetUp() writes the first file and destroyed after the
    // test body has ended, so it spans all file access of a test.
    ScratchDir dir_;
};

// Writes text as "aeroports.txt" and builds its code index again.
void replace_airport_file(const std::string& text) {
    write_whole_file(AIRPORT_FILE, text);
    // The indexes of airports by state and by country are not built again here and still hold
    // offsets into the former text. After this call a test can use the lookup by code and the
    // scans of the whole file, but not state_airports_offset() or country_airports_offset().
    build_code_index(AIRPORT_FILE);
}

// Joins the codes in result order with one blank between them, so that order, number and content
// are checked by a single comparison. An empty result gives an empty text.
std::string codes(const std::vector<NearAirport>& nearest) {
    std::string text;
    for (const NearAirport& near : nearest) text += (text.empty() ? "" : " ") + std::string(near.airport.code);
    return text;
}

// ---------------------------------------------------------------------------
// Offset lookups and the state test

TEST_F(SearchQueries, OffsetLookupsFindTheLineOfTheirKey) {
    using Lookup = int32_t (*)(const char*);
    // The five lookups share one signature, key in and byte offset out, so one table and one loop
    // can drive them all. The offset counts within the text file named in the same row, not within
    // the index.
    struct Case {
        const char* what;
        Lookup lookup;
        const char* file;
        const char* key;
        const char* line;  // the line at the offset found; nullptr for -1
    };
    // A state key is the country code followed by the state code: WQ of ZQ is "ZQWQ". The part of
    // a country without states is marked differently in the two files: etats.txt has two blanks,
    // giving "NZ  ", while the airport file repeats the country code, giving "ZQZQ". Characters
    // past the key's width are ignored, but a key that is too short is not taken as a prefix.
    const std::vector<Case> cases = {
        {"state", state_line_offset, STATE_FILE, "ZQWQ", "WQ WEST QUARRY        ZQ\n"},
        {"state of 18 characters", state_line_offset, STATE_FILE, "ZQEQ", "EQ EASTERN QUARRY REG ZQ\n"},
        {"part without states keeps two blanks", state_line_offset, STATE_FILE, "NZ  ", "   NORTH ZEQUORA      NZ\n"},
        {"key of more than 4 characters", state_line_offset, STATE_FILE, "ZQWQXX", "WQ WEST QUARRY        ZQ\n"},
        {"state taken out of the index", state_line_offset, STATE_FILE, "HHHS", nullptr},
        {"state code as key alone", state_line_offset, STATE_FILE, "WQ", nullptr},
        {"country", country_line_offset, COUNTRY_FILE, "NZ", "NORTH ZEQUORA NZ\n"},
        {"last country", country_line_offset, COUNTRY_FILE, "OS", "OSTLAND OS\n"},
        {"country not in pays.txt", country_line_offset, COUNTRY_FILE, "QQ", nullptr},
        {"one character of a country", country_line_offset, COUNTRY_FILE, "Z", nullptr},
        {"airport: the first line of a duplicate code", airport_line_offset, AIRPORT_FILE, "XWSF", XWSF_LINE},
        {"airport of the last line", airport_line_offset, AIRPORT_FILE, "XLS2",
         "LS LONE SECOND      XLS2 10 30S 020 30W OS\n"},
        {"airport code of 3 characters", airport_line_offset, AIRPORT_FILE, "XWS", nullptr},
        {"airport code in small letters", airport_line_offset, AIRPORT_FILE, "xwsf", nullptr},
        {"empty key", airport_line_offset, AIRPORT_FILE, "", nullptr},
        {"first airport of a state", state_airports_offset, AIRPORT_FILE, "ZQEQ",
         "EQ EASTGATE         XEQG 40 01N 100 00W ZQ\n"},
        {"first airport of the part without states", state_airports_offset, AIRPORT_FILE, "ZQZQ",
         "ZQ CAPITAL FIELD    XZQ1 39 00N 101 00W ZQ\n"},
        {"state without airports", state_airports_offset, AIRPORT_FILE, "ZQXX", nullptr},
        {"first airport of a country", country_airports_offset, AIRPORT_FILE, "NZ",
         "NZ NORTHPORT        NZNP 60 00N 010 00E NZ\n"},
        {"first airport of a country with states", country_airports_offset, AIRPORT_FILE, "ZQ", XWSF_LINE},
        {"country not in pays.txt still has airports", country_airports_offset, AIRPORT_FILE, "QQ",
         "QQ NOWHERE STRIP    QQA1 00 00N 000 00E QQ\n"},
        {"country without airports", country_airports_offset, AIRPORT_FILE, "XY", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t offset = c.lookup(c.key);
        if (!c.line) {
            EXPECT_EQ(offset, -1);
            continue;
        }
        // An ASSERT here, not an EXPECT, because line_at() must not be asked for a line at -1. A
        // failure therefore ends the whole test and the later rows are not run.
        ASSERT_GE(offset, 0);
        EXPECT_EQ(line_at(c.file, offset), c.line);
    }
}

TEST_F(SearchQueries, CountryHasStatesOnlyForRealStateCodes) {
    // The answer is an int, 1 or 0, and comes from the state lines, not from the airports: HH has
    // an airport filed under HS and still counts as a country without states, since the fixture
    // took the HS line out.
    struct Case {
        const char* country;
        int expected;
    };
    const std::vector<Case> cases = {
        {"ZQ", 1},    // states and a part without states
        {"OS", 1},    // one state, at the end of the file
        {"NZ", 0},    // its state line has two blanks as state code
        {"HH", 0},    // airports, but no line in etats.txt
        {"QQ", 0},    // no state and no name
        {"XY", 0},    // nothing at all
        {"ZN", 0},    // only its first letter is that of ZQ
        {"ZQXX", 1},  // only the first 2 characters count
    };
    for (const Case& c : cases) EXPECT_EQ(country_has_states(c.country), c.expected) << c.country;
}

// ---------------------------------------------------------------------------
// Airport lines

TEST(SearchQueryLines, FieldsOfWholeShortAndOddLines) {
    // The columns of a whole line, counted from 0: state 0-1, name 3-18, code 20-23, latitude
    // 25-30, longitude 32-38, country 40-41, with one blank between neighbours. A short line must
    // give every field its full width, filled up with blanks.
    struct Case {
        const char* what;
        // A std::string and not a C string, since one of the texts holds a NUL in its middle and
        // its real length has to be kept.
        std::string text;
        int length;  // -1: the whole text
        const char* state;
        const char* name;
        const char* code;
        const char* latitude;
        const char* longitude;
        // The country is taken from the last two characters of the content, not from columns
        // 40-41. "WQ SHORT" therefore gives "RT", which is also the end of its name, and a content
        // of one character, "A", gives " A" with a blank in front.
        const char* country;
    };
    const char* full = "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ";
    // Kept as an array so that sizeof still knows the bytes behind the NUL. A std::string made
    // from a plain pointer would stop after "WQ NAME", and the case would no longer show that the
    // parser itself stops there. The case takes one off the size to leave out the terminating NUL.
    const char with_nul[] = "WQ NAME\0FIELD XWSF 41 07N 105 20W ZQ\n";
    // The content ends at the first of three limits: the given length, a newline or a NUL. With
    // length 8 the full line shrinks to "WQ WELLS": the name is "WELLS" and eleven blanks, the
    // code and the position are blank, and the last two characters give the country "LS".
    const std::vector<Case> cases = {
        {"line with its newline", std::string(full) + "\n", -1, "WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W",
         "ZQ"},
        {"line without newline", full, -1, "WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "ZQ"},
        {"short line: blanks for the missing columns", "WQ SHORT\n", -1, "WQ", "SHORT           ", "    ", "      ",
         "       ", "RT"},
        {"line ending inside the code", "WQ WELLSPRING FIELD XW\n", -1, "WQ", "WELLSPRING FIELD", "XW  ", "      ",
         "       ", "XW"},
        {"bytes after the newline are not read", "WQ X\nWELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n", -1, "WQ",
         "X               ", "    ", "      ", "       ", " X"},
        {"a NUL ends the content", std::string(with_nul, sizeof with_nul - 1), -1, "WQ", "NAME            ", "    ",
         "      ", "       ", "ME"},
        {"length shorter than the text", std::string(full) + "\n", 8, "WQ", "WELLS           ", "    ", "      ",
         "       ", "LS"},
        {"one character", "A\n", -1, "A ", "                ", "    ", "      ", "       ", " A"},
        {"empty line", "\n", -1, "  ", "                ", "    ", "      ", "       ", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AirportLine line;
        // Filling the struct with 'x' first makes an omission visible: a field left unset, a
        // missing blank or a missing terminator would show up as an 'x' in the comparisons below
        // instead of passing by chance on zeroed memory.
        std::memset(&line, 'x', sizeof line);
        // A negative length in the table stands for the size of the text, newline included, so
        // most rows need no count of their own.
        airport_line_parse(c.text.data(), c.length < 0 ? static_cast<int>(c.text.size()) : c.length, line);
        // The fields are terminated strings, and the comparison includes their padding: a name of
        // "SHORT" without its eleven blanks would fail.
        EXPECT_STREQ(line.state, c.state);
        EXPECT_STREQ(line.name, c.name);
        EXPECT_STREQ(line.code, c.code);
        EXPECT_STREQ(line.latitude, c.latitude);
        EXPECT_STREQ(line.longitude, c.longitude);
        EXPECT_STREQ(line.country, c.country);
    }
}

TEST(SearchQueryLines, TrimmedNamesEndAtTheFirstPairOfBlanks) {
    // The width is a parameter because two kinds of name are trimmed: 18 columns for a state name
    // and 16 for the name in an airport line. The field needs no terminator at its width, as the
    // last row shows with two more characters behind it.
    struct Case {
        const char* field;
        int width;
        const char* expected;
    };
    // One blank belongs to the name, two in a row end it. "LONE  STAR STATE" is cut after 4
    // characters, a field that starts with two blanks is empty, and 17 characters followed by one
    // blank keep that blank, since no second one follows within the 18 columns.
    const std::vector<Case> cases = {
        {"WEST QUARRY       ", 18, "WEST QUARRY"},
        {"EASTERN QUARRY REG", 18, "EASTERN QUARRY REG"},  // 18 characters: whole
        {"LONE  STAR STATE  ", 18, "LONE"},                // cut at the first of two inner blanks
        {"SEVENTEEN CHARSXY ", 18, "SEVENTEEN CHARSXY "},  // a single trailing blank stays
        {"                  ", 18, ""},
        {"  LEADING         ", 18, ""},
        {"WELLSPRING FIELD", 16, "WELLSPRING FIELD"},
        {"WELLSPRING FIELDXX", 16, "WELLSPRING FIELD"},  // never past its width
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed_name(c.field, c.width), c.expected) << c.field;
}

TEST(SearchQueryLines, DisplayTextsOfAnAirport) {
    const std::string text = "ZQ CAPITAL FIELD    XZQ1 39 00N 101 00W ZQ\n";
    AirportLine line;
    airport_line_parse(text.data(), static_cast<int>(text.size()), line);
    EXPECT_EQ(airport_name(line), "CAPITAL FIELD");
    EXPECT_EQ(airport_position(line), "39 00N 101 00W");
    EXPECT_EQ(airport_entry(line), "CAPITAL FIELD    XZQ1 39 00N 101 00W");
    // The entry equals the middle of the line itself, from column 3 on: 16 for the name, 4 for the
    // code, 6 for the latitude, 7 for the longitude and 3 blanks between them make 36. The name
    // keeps its padding here, unlike in airport_name().
    EXPECT_EQ(airport_entry(line), text.substr(3, 36));
    // The state field repeats the country code, "ZQ" and "ZQ", which is how the airport file marks
    // an airport outside any state. Below, "WQ" differs from "ZQ" and the answer is 1.
    EXPECT_EQ(airport_in_state(line), 0);
    const std::string in_state = "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n";
    airport_line_parse(in_state.data(), static_cast<int>(in_state.size()), line);
    EXPECT_EQ(airport_name(line), "WELLSPRING FIELD");
    EXPECT_EQ(airport_in_state(line), 1);
    // A latitude has two digits of degrees in the airport file but three in a position text, so
    // "41 07N" becomes "041 07N". Both halves are then 7 characters and a NUL, with the longitude
    // starting at byte 8.
    const PositionText position = airport_position_text(line);
    // The length of 16 is given on both sides because the bytes contain NULs. The expected text is
    // split into two literals on purpose: written as one, "\0" followed by "105" would be read as
    // the octal escape \010 and a '5'.
    EXPECT_EQ(std::string(position.bytes, 16), std::string("041 07N\0"
                                                           "105 20W\0",
                                                           16));
}

TEST_F(SearchQueries, AirportByCode) {
    // Only the first four characters of a code count, so "XWSFQ" finds XWSF, while three
    // characters find nothing. For a code that occurs twice the lookup gives the first line; the
    // second can be reached through the listings and the nearest-airport scan.
    struct Case {
        const char* code;
        QueryStatus status;
        const char* line;  // when found
    };
    const std::vector<Case> cases = {
        {"XWSF", QUERY_FOUND, XWSF_LINE},  // the first of the duplicate code
        {"XWSFQ", QUERY_FOUND, XWSF_LINE},
        {"XZQ1", QUERY_FOUND, "ZQ CAPITAL FIELD    XZQ1 39 00N 101 00W ZQ\n"},
        {"NZIF", QUERY_FOUND, "NZ ICEFIELD         NZIF 61 30S 011 15E NZ\n"},
        {"XLS2", QUERY_FOUND, "LS LONE SECOND      XLS2 10 30S 020 30W OS\n"},
        {"XWS", QUERY_NOT_FOUND, nullptr},
        {"ABCD", QUERY_NOT_FOUND, nullptr},
        {"", QUERY_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        AirportLine airport;
        // Starts with some text so that a query which appended to the string, instead of replacing
        // it, would fail the comparison with the line.
        std::string line = "before";
        EXPECT_EQ(query_airport(c.code, airport, line), c.status);
        // For a code not found just the status is checked; this test says nothing about what the
        // two outputs then hold.
        if (c.status != QUERY_FOUND) continue;
        EXPECT_EQ(line, c.line);
        AirportLine expected;
        // 43 is the length of a whole line: 42 columns and the newline.
        airport_line_parse(c.line, 43, expected);
        // The fields have fixed widths, so the joined text compares all six at once, and a failure
        // prints the two airports whole.
        EXPECT_EQ(std::string(airport.state) + airport.name + airport.code + airport.latitude + airport.longitude +
                      airport.country,
                  std::string(expected.state) + expected.name + expected.code + expected.latitude + expected.longitude +
                      expected.country);
    }
}

TEST_F(SearchQueries, CodeInTheAirportFileButNotInTheIndex) {
    // A line added after the indexes were built: the scan and the listing
    // meet it, the lookup by code does not.
    const std::string added = "QQ LATE STRIP       QQL1 00 30N 000 30E QQ\n";
    // Appending leaves the earlier lines at their offsets, so the existing indexes stay correct
    // for them. Only the new line is unknown to the indexes.
    write_whole_file(AIRPORT_FILE, read_whole_file(AIRPORT_FILE) + added);
    AirportLine airport;
    std::string line;
    EXPECT_EQ(query_airport("QQL1", airport, line), QUERY_NOT_FOUND);
    std::vector<NearAirport> nearest;
    // The query stands exactly on the added airport. QQA1 at 00 00N 000 00E is half a degree away
    // in both directions, so QQL1 can come first only if the scan reads the airport file itself
    // and not the indexed codes.
    ASSERT_EQ(query_nearest(parse_position(position_text("000 30N", "000 30E")), 1, nearest), QUERY_FOUND);
    EXPECT_EQ(codes(nearest), "QQL1");
    AirportListing listing;
    ASSERT_EQ(query_all_airports(listing), QUERY_FOUND);
    // back() on an empty vector is undefined, so the test has to end here if the listing has no
    // groups.
    ASSERT_FALSE(listing.countries.empty());
    // The fixture already has a QQ group, but the OS lines stand between it and the new line. A
    // group covers a run of neighbouring lines, so a second QQ group with one airport appears at
    // the end. In the text from describe(), '?' marks a name that was not found and "=1" is the
    // number of airports.
    EXPECT_EQ(describe(listing.countries.back()), "QQ:? QQ(QQL1) =1");
}

// ---------------------------------------------------------------------------
// Names

TEST_F(SearchQueries, StateNames) {
    // The state comes first and the country second, the reverse of query_state_airports(). Both
    // are plain C strings, so the compiler does not notice an exchange.
    struct Case {
        const char* state;
        const char* country;
        QueryStatus status;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"WQ", "ZQ", QUERY_FOUND, "WEST QUARRY"},
        {"EQ", "ZQ", QUERY_FOUND, "EASTERN QUARRY REG"},  // 18 characters, whole
        {"LS", "OS", QUERY_FOUND, "LONE"},                // cut at the two inner blanks
        {"  ", "NZ", QUERY_FOUND, "NORTH ZEQUORA"},       // a section without states
        {"HS", "HH", QUERY_NOT_FOUND, ""},                // not in etats.idx
        {"ZQ", "ZQ", QUERY_NOT_FOUND, ""},
        {"WQ", "OS", QUERY_NOT_FOUND, ""},
        {"WQX", "ZQX", QUERY_FOUND, "WEST QUARRY"},  // 2 characters of each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + c.state);
        // The earlier content has to disappear in either outcome: a name that is not found leaves
        // an empty string, not the old text, so a caller can show the result without looking at
        // the status first.
        std::string name = "before";
        EXPECT_EQ(query_state_name(c.state, c.country, name), c.status);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(SearchQueries, CountryNames) {
    // Two characters make a country code. "ZQQ" is read as ZQ, but "Z" alone is not completed to
    // ZQ.
    struct Case {
        const char* code;
        QueryStatus status;
        const char* name;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"ZQ", QUERY_FOUND, "ZEQUORA"},
        {"NZ", QUERY_FOUND, "NORTH ZEQUORA"},  // its inner blank kept
        {"OS", QUERY_FOUND, "OSTLAND"},        // the last line
        {"QQ", QUERY_NOT_FOUND, ""},
        {"Z", QUERY_NOT_FOUND, ""},
        {"ZQQ", QUERY_FOUND, "ZEQUORA"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string name = "before";
        EXPECT_EQ(query_country_name(c.code, name), c.status);
        EXPECT_EQ(name, c.name);
    }
}

// Short lines, CR LF lines and a last line without its newline, written by
// hand and indexed by the builders.
TEST_F(SearchQueries, ShortAndCrLfLinesGiveBlanksNeverTheirLineEnds) {
    // The last two characters before the line end are the code, and what stands in front of them
    // is the name. " NZ" and "XY" thus have a valid code with an empty name. The CR must not be
    // counted as part of the content, or the code of the first line would be "Q" and a CR.
    write_whole_file(COUNTRY_FILE, "ZEQUORA ZQ\r\n NZ\r\nXY\nNORTH ZEQUORA NN\r\nOSTLAND OS");
    // The builder returns the number of lines it indexed: five here, including the last one
    // without a newline.
    ASSERT_EQ(build_country_index(COUNTRY_FILE), 5);
    write_whole_file(STATE_FILE,
                     "WQ WEST QUARRY ZQ\n"           // name field cut short by the line's end
                     "EQ EASTERN QUARRY REG ZQ\r\n"  // CR LF
                     "ab SMALL LETTERS      XX\n"    // not a state code
                     "1A A DIGIT            YY\n"
                     "   NO STATE           NN\n"
                     "SH SHORT\r\n"                // short and CR LF: key RTSH
                     "LS LONE  STAR STATE   OS");  // no newline at the end
    // All seven lines are indexed, also those whose first two characters are no state code.
    // Telling them apart is left to country_has_states(), as the last table of this part shows.
    ASSERT_EQ(build_state_index(STATE_FILE), 7);
    struct NameCase {
        const char* code;
        const char* name;
    };
    // QUERY_FOUND with an empty name is a result of its own: the code exists and its line has no
    // name. It is not to be confused with QUERY_NOT_FOUND, which also leaves the name empty.
    for (const NameCase& c :
         std::vector<NameCase>{{"ZQ", "ZEQUORA"}, {"NZ", ""}, {"XY", ""}, {"NN", "NORTH ZEQUORA"}, {"OS", "OSTLAND"}}) {
        std::string name;
        EXPECT_EQ(query_country_name(c.code, name), QUERY_FOUND) << c.code;
        EXPECT_EQ(name, c.name) << c.code;
    }
    struct StateCase {
        const char* state;
        const char* country;
        const char* name;
    };
    // The name field is 18 columns from column 3, whatever stands there. In "WQ WEST QUARRY ZQ"
    // the country code falls inside those columns and becomes part of the name, while the key
    // still takes ZQ from the end of the line. In "SH SHORT" the last two letters serve twice, as
    // the end of the name and as the country RT.
    for (const StateCase& c : std::vector<StateCase>{{"WQ", "ZQ", "WEST QUARRY ZQ"},
                                                     {"EQ", "ZQ", "EASTERN QUARRY REG"},
                                                     {"SH", "RT", "SHORT"},
                                                     {"LS", "OS", "LONE"},
                                                     {"ab", "XX", "SMALL LETTERS"}}) {
        std::string name;
        EXPECT_EQ(query_state_name(c.state, c.country, name), QUERY_FOUND) << c.country << c.state;
        EXPECT_EQ(name, c.name) << c.country << c.state;
    }
    struct HasCase {
        const char* country;
        int expected;
    };
    // Two capital letters count as a state code. The line of XX has small letters, that of YY
    // starts with a digit and that of NN has blanks, so these three answer 0 although their lines
    // are in the index.
    for (const HasCase& c : std::vector<HasCase>{{"ZQ", 1}, {"RT", 1}, {"OS", 1}, {"XX", 0}, {"YY", 0}, {"NN", 0}})
        EXPECT_EQ(country_has_states(c.country), c.expected) << c.country;

    // An airport file with CR LF lines and a last line without newline.
    replace_airport_file(
        "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\r\n"
        "WQ QUARRY TOWN      XWQT 41 30N 104 58W ZQ\r\n"
        "NZ NORTHPORT        NZNP 60 00N 010 00E NZ");
    AirportLine airport;
    std::string line;
    ASSERT_EQ(query_airport("XWQT", airport, line), QUERY_FOUND);
    // The line comes back with a plain newline and without the CR. The last line of the file,
    // checked next, has no newline and is given none.
    EXPECT_EQ(line, "WQ QUARRY TOWN      XWQT 41 30N 104 58W ZQ\n");
    // The country is read from the end of the line, so a CR left in the content would show here
    // first, as "Q" and a CR.
    EXPECT_STREQ(airport.country, "ZQ");
    ASSERT_EQ(query_airport("NZNP", airport, line), QUERY_FOUND);
    EXPECT_EQ(line, "NZ NORTHPORT        NZNP 60 00N 010 00E NZ");
    EXPECT_STREQ(airport.country, "NZ");
    std::vector<NearAirport> nearest;
    // The scan finds its line ends separately from the lookup by code, so both kinds of line end
    // are tried on it too. Three results are asked from three lines, which brings in the last line
    // without its newline.
    ASSERT_EQ(query_nearest(parse_position(position_text("041 30N", "104 58W")), 3, nearest), QUERY_FOUND);
    EXPECT_EQ(codes(nearest), "XWQT XWSF NZNP");
    ASSERT_EQ(nearest.size(), 3u);
    EXPECT_STREQ(nearest[2].airport.country, "NZ");
}

// ---------------------------------------------------------------------------
// Listings

TEST_F(SearchQueries, StateListings) {
    // The airports are found through the airport data alone and the state name is added
    // afterwards, so a state without a name line still gives a listing. The part without states is
    // asked for with the country code as state and has no name in the description: "ZQ(XZQ1)" as
    // against "HS:?(XHS1)".
    struct Case {
        const char* country;
        const char* state;
        QueryStatus status;
        const char* expected;  // describe() of the group
    };
    const std::vector<Case> cases = {
        {"ZQ", "WQ", QUERY_FOUND, "WQ:WEST QUARRY(XWSF XWQT)"},
        {"ZQ", "EQ", QUERY_FOUND, "EQ:EASTERN QUARRY REG(XEQG XWSF)"},
        {"OS", "LS", QUERY_FOUND, "LS:LONE(XLS1 XLS2)"},  // its lines end the file
        {"HH", "HS", QUERY_FOUND, "HS:?(XHS1)"},          // not in etats.idx
        {"ZQ", "ZQ", QUERY_FOUND, "ZQ(XZQ1)"},            // the part without states
        {"NZ", "NZ", QUERY_FOUND, "NZ(NZNP NZIF)"},
        {"ZQ", "XX", QUERY_NOT_FOUND, ""},
        {"XY", "WQ", QUERY_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + c.state);
        StateGroup group;
        ASSERT_EQ(query_state_airports(c.country, c.state, group), c.status);
        if (c.status == QUERY_FOUND) {
            EXPECT_EQ(describe(group), c.expected);
        }
    }
    // The second line of the duplicate code is listed with its own fields.
    StateGroup group;
    ASSERT_EQ(query_state_airports("ZQ", "EQ", group), QUERY_FOUND);
    // Guards the access to the second element below.
    ASSERT_EQ(group.airports.size(), 2u);
    // The name, state and position belong to the line that was read. Had the listing looked the
    // code up again, the first XWSF line, WELLSPRING FIELD at 41 07N, would appear here.
    EXPECT_EQ(airport_entry(group.airports[1]), "SECOND WELLSPRIN XWSF 40 02N 100 01W");
}

TEST_F(SearchQueries, CountryListings) {
    // The groups stand in the order of the airport file, not sorted by code: WQ comes before EQ,
    // and the part without states is last in ZQ. The number at the end counts airports over all
    // groups, 2 + 2 + 1 = 5 for ZQ.
    struct Case {
        const char* country;
        QueryStatus status;
        const char* expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"ZQ", QUERY_FOUND,
         "ZQ:ZEQUORA WQ:WEST QUARRY(XWSF XWQT) EQ:EASTERN QUARRY REG(XEQG XWSF) ZQ(XZQ1) =5"},
        {"NZ", QUERY_FOUND, "NZ:NORTH ZEQUORA NZ(NZNP NZIF) =2"},
        {"HH", QUERY_FOUND, "HH:HIDDENLAND HS:?(XHS1) =1"},
        {"QQ", QUERY_FOUND, "QQ:? QQ(QQA1) =1"},
        {"OS", QUERY_FOUND, "OS:OSTLAND LS:LONE(XLS1 XLS2) =2"},  // one state, the last country
        {"XY", QUERY_NOT_FOUND, ""},
        {"Z", QUERY_NOT_FOUND, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        CountryGroup group;
        ASSERT_EQ(query_country_airports(c.country, group), c.status);
        if (c.status == QUERY_FOUND) {
            EXPECT_EQ(describe(group), c.expected);
        }
    }
}

TEST_F(SearchQueries, ListingOfEveryAirport) {
    AirportListing listing;
    ASSERT_EQ(query_all_airports(listing), QUERY_FOUND);
    EXPECT_EQ(describe(listing),
              "ZQ:ZEQUORA WQ:WEST QUARRY(XWSF XWQT) EQ:EASTERN QUARRY REG(XEQG XWSF) ZQ(XZQ1) =5"
              " / NZ:NORTH ZEQUORA NZ(NZNP NZIF) =2 / HH:HIDDENLAND HS:?(XHS1) =1 / QQ:? QQ(QQA1) =1"
              " / OS:OSTLAND LS:LONE(XLS1 XLS2) =2");
    // The sum of the five countries: 5 + 2 + 1 + 1 + 2. The code XWSF counts twice, once for each
    // of its lines.
    EXPECT_EQ(listing.total, 11);
}

TEST_F(SearchQueries, ListingsOfHandWrittenAirportFiles) {
    struct Case {
        const char* what;
        std::string airports;
        const char* expected;
        int total;
    };
    // An empty airport file gives QUERY_FOUND with no groups and a total of 0; query_nearest()
    // answers QUERY_NOT_FOUND for the same file. In the second case ZQ is interrupted by NZ and so
    // appears twice, with 1 and 2 airports; nothing is merged or sorted.
    const std::vector<Case> cases = {
        {"empty file", "", "", 0},
        {"a country in two runs gives two groups",
         "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n"
         "NZ NORTHPORT        NZNP 60 00N 010 00E NZ\n"
         "ZQ CAPITAL FIELD    XZQ1 39 00N 101 00W ZQ\n"
         "WQ QUARRY TOWN      XWQT 41 30N 104 58W ZQ\n",
         "ZQ:ZEQUORA WQ:WEST QUARRY(XWSF) =1 / NZ:NORTH ZEQUORA NZ(NZNP) =1"
         " / ZQ:ZEQUORA ZQ(XZQ1) WQ:WEST QUARRY(XWQT) =2",
         4},
        {"CR LF lines and a last line without newline",
         "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\r\n"
         "WQ QUARRY TOWN      XWQT 41 30N 104 58W ZQ\r\n"
         "NZ NORTHPORT        NZNP 60 00N 010 00E NZ",
         "ZQ:ZEQUORA WQ:WEST QUARRY(XWSF XWQT) =2 / NZ:NORTH ZEQUORA NZ(NZNP) =1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No index is built again, as the full listing reads the airport file from start to end.
        // The country and state names still come from the files of the fixture.
        write_whole_file(AIRPORT_FILE, c.airports);
        AirportListing listing;
        ASSERT_EQ(query_all_airports(listing), QUERY_FOUND);
        EXPECT_EQ(describe(listing), c.expected);
        EXPECT_EQ(listing.total, c.total);
    }
}

// ---------------------------------------------------------------------------
// Missing files

TEST_F(SearchQueries, EachMissingTextFile) {
    // A directory with the file's name is the harder case: the name exists, yet there is no text
    // to read. Both passes expect the same results, so a mere test for existence would not be
    // enough.
    for (bool as_directory : {false, true}) {
        SCOPED_TRACE(as_directory ? "a directory in its place" : "removed");
        // The file is renamed, not deleted, so that its content and the offsets in its index are
        // still right when it returns. Its index stays in place all the time.
        auto take_away = [&](const char* name) {
            std::filesystem::rename(name, std::string(name) + ".away");
            if (as_directory) std::filesystem::create_directory(name);
        };
        auto bring_back = [&](const char* name) {
            // Removes the empty directory of the second pass, since a file cannot be renamed onto
            // a directory. In the first pass nothing is there, and remove() then returns false
            // without throwing.
            std::filesystem::remove(name);
            std::filesystem::rename(std::string(name) + ".away", name);
        };
        AirportLine airport;
        std::string line, name;
        StateGroup state;
        CountryGroup country;
        AirportListing listing;
        std::vector<NearAirport> nearest;

        // The offset lookups answer -1, the same as for an unknown key. Only the status of the
        // query functions tells a missing file from a missing entry.
        take_away(AIRPORT_FILE);
        EXPECT_EQ(airport_line_offset("XWSF"), -1);
        EXPECT_EQ(state_airports_offset("ZQWQ"), -1);
        EXPECT_EQ(country_airports_offset("ZQ"), -1);
        EXPECT_EQ(query_airport("XWSF", airport, line), QUERY_FILE_MISSING);
        EXPECT_EQ(query_state_airports("ZQ", "WQ", state), QUERY_FILE_MISSING);
        EXPECT_EQ(query_country_airports("ZQ", country), QUERY_FILE_MISSING);
        EXPECT_EQ(query_all_airports(listing), QUERY_FILE_MISSING);
        EXPECT_TRUE(listing.countries.empty());
        EXPECT_EQ(query_nearest(Position{0, 0}, 3, nearest), QUERY_FILE_MISSING);
        EXPECT_TRUE(nearest.empty());
        // The state name needs the state file and its index alone, so the missing airport file
        // does not matter to it.
        EXPECT_EQ(query_state_name("WQ", "ZQ", name), QUERY_FOUND);
        bring_back(AIRPORT_FILE);

        take_away(STATE_FILE);
        EXPECT_EQ(state_line_offset("ZQWQ"), -1);
        EXPECT_EQ(country_has_states("ZQ"), 0);
        name = "before";
        EXPECT_EQ(query_state_name("WQ", "ZQ", name), QUERY_FILE_MISSING);
        EXPECT_EQ(name, "");
        // A missing names file does not make a listing fail. The airports are all there, and '!'
        // in the description marks a name whose file could not be read, where '?' means that the
        // file was read and had no such entry.
        ASSERT_EQ(query_state_airports("ZQ", "WQ", state), QUERY_FOUND);
        EXPECT_EQ(describe(state), "WQ:!(XWSF XWQT)");
        ASSERT_EQ(query_country_airports("ZQ", country), QUERY_FOUND);
        EXPECT_EQ(describe(country), "ZQ:ZEQUORA WQ:!(XWSF XWQT) EQ:!(XEQG XWSF) ZQ(XZQ1) =5");
        EXPECT_EQ(query_airport("XWSF", airport, line), QUERY_FOUND);
        bring_back(STATE_FILE);

        take_away(COUNTRY_FILE);
        EXPECT_EQ(country_line_offset("ZQ"), -1);
        name = "before";
        EXPECT_EQ(query_country_name("ZQ", name), QUERY_FILE_MISSING);
        EXPECT_EQ(name, "");
        ASSERT_EQ(query_country_airports("NZ", country), QUERY_FOUND);
        EXPECT_EQ(describe(country), "NZ:! NZ(NZNP NZIF) =2");
        ASSERT_EQ(query_all_airports(listing), QUERY_FOUND);
        EXPECT_EQ(listing.total, 11);
        // The country name is lost while the state names are still found: the two are looked up
        // independently of each other.
        EXPECT_EQ(describe(listing.countries[0]),
                  "ZQ:! WQ:WEST QUARRY(XWSF XWQT) EQ:EASTERN QUARRY REG(XEQG XWSF) ZQ(XZQ1) =5");
        // Each file has to be back before the next is taken away, and before the second pass
        // renames it again; otherwise the results would mix the effects of two missing files.
        bring_back(COUNTRY_FILE);
    }
}

TEST_F(SearchQueries, FilesMissingForEachKindOfQuery) {
    // The eight files that the kinds of query read between them. Each is taken away in turn, also
    // for kinds that do not need it, to show that those do not report it.
    const std::vector<const char*> all = {
        AIRPORT_FILE,       CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE, COUNTRY_FILE,
        COUNTRY_INDEX_FILE, STATE_FILE,      STATE_INDEX_FILE};
    struct Kind {
        QueryKind kind;
        std::vector<std::string> needed;  // in the order they are reported
    };
    const std::vector<std::string> names = {COUNTRY_FILE, COUNTRY_INDEX_FILE, STATE_FILE, STATE_INDEX_FILE};
    // Every kind of query shows country and state names, so the four name files follow the files
    // of its own. The parameter is a copy, so the list passed in can be extended and returned.
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), names.begin(), names.end());
        return first;
    };
    const std::vector<Kind> kinds = {
        {QUERY_KIND_CODE, with({AIRPORT_FILE, CODE_INDEX_FILE})},
        {QUERY_KIND_COUNTRY, with({AIRPORT_FILE, AIRPORT_COUNTRY_INDEX_FILE})},
        {QUERY_KIND_STATE, with({AIRPORT_FILE, AIRPORT_STATE_INDEX_FILE})},
        {QUERY_KIND_POSITION, with({AIRPORT_FILE, CODE_INDEX_FILE})},
        {QUERY_KIND_LISTING, with({AIRPORT_FILE})},
    };
    using Names = std::vector<std::string>;
    for (const Kind& k : kinds) EXPECT_EQ(search_files_missing(k.kind), Names{}) << k.kind;
    // One file at a time, then a directory in its place.
    for (const char* file : all) {
        for (bool as_directory : {false, true}) {
            SCOPED_TRACE(std::string(file) + (as_directory ? " as a directory" : " removed"));
            std::filesystem::rename(file, "away");
            if (as_directory) std::filesystem::create_directory(file);
            for (const Kind& k : kinds) {
                Names expected;
                // Leaves the expected list empty when this kind does not use the file, and with
                // one entry when it does. The comparison is by text, as one side is a std::string.
                for (const std::string& name : k.needed)
                    if (name == file) expected.push_back(name);
                EXPECT_EQ(search_files_missing(k.kind), expected) << k.kind;
            }
            std::filesystem::remove(file);
            // A single spare name is enough because no more than one file is away at a time. The
            // directory must be gone before this rename.
            std::filesystem::rename("away", file);
        }
    }
    // Every file at once: all that the kind reads, in order.
    for (const char* file : all) std::filesystem::remove(file);
    // Vectors compare element by element, so this checks the order of the report as well as its
    // content.
    for (const Kind& k : kinds) EXPECT_EQ(search_files_missing(k.kind), k.needed) << k.kind;
}

// ---------------------------------------------------------------------------
// Positions and distances

TEST(SearchQueryPositions, ParsedAsAtoiReadsEachNumber) {
    struct Case {
        const char* latitude;
        const char* longitude;
        int32_t expected_latitude;
        int32_t expected_longitude;
    };
    // A position is kept in seconds of arc, north and east positive: 41 degrees 7 minutes are 2467
    // minutes or 148020 seconds, and 105 degrees 20 minutes are 379200.
    const int32_t s4107 = (41 * 60 + 7) * 60, s10520 = (105 * 60 + 20) * 60;
    // In each half the degrees start at byte 0, the minutes at byte 4, and the letter is byte 6,
    // which for the longitude is byte 14 of the whole. "A41" gives 0 degrees, so 7 minutes or 420
    // seconds remain; "1X5" gives 1 degree, and with 20 minutes 4800 seconds. Only a capital S or
    // W changes the sign.
    const std::vector<Case> cases = {
        {"041 07N", "105 20W", s4107, -s10520},
        {"041 07S", "105 20E", -s4107, s10520},
        {"000 00N", "000 00E", 0, 0},
        {"089 59S", "179 59W", -(89 * 60 + 59) * 60, -(179 * 60 + 59) * 60},
        {"041 07s", "105 20O", s4107, s10520},  // any other letter: north and east
        {"041 07X", "105 20w", s4107, s10520},
        {"  5 30N", " 12 05E", (5 * 60 + 30) * 60, (12 * 60 + 5) * 60},  // leading blanks
        {"-05 00N", "+07 00E", -5 * 3600, 7 * 3600},                     // a sign
        {"-05 00S", "-07 00W", 5 * 3600, 7 * 3600},                      // a sign, then the letter negates again
        {"A41 07N", "1X5 20E", 7 * 60, (60 + 20) * 60},                  // digits stop at the first other character
        {"041   N", "105 2 E", 41 * 3600, (105 * 60 + 2) * 60},
        {"041 7NN", "105 2WE", (41 * 60 + 7) * 60, (105 * 60 + 2) * 60},  // byte 6 and 14 decide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
        const Position p = parse_position(position_text(c.latitude, c.longitude));
        EXPECT_EQ(p.latitude, c.expected_latitude);
        EXPECT_EQ(p.longitude, c.expected_longitude);
    }
}

TEST(SearchQueryPositions, DamagedPositionsOfSevenDigitsGiveADistanceStill) {
    // A damaged line can put digits where the blank and the letter belong:
    // seven digits of degrees, whose seconds do not fit in 32 bits. The
    // position is still read, and every distance from it is one on the globe.
    const char* const damaged[] = {"9999999", "2222225", "4666739", "0999999", "-999999", "1234567"};
    const PositionText paris = position_text("049 01N", "002 33E");
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // The damage is put into the latitude, then the longitude, then both, as the two enter the
        // distance in different ways.
        for (const PositionText& p :
             {position_text(text, "002 33E"), position_text("049 01N", text), position_text(text, text)}) {
            const Position parsed = parse_position(p);
            const uint32_t d = distance_km(p, paris);
            // 20037 km is half the way around the globe, the result for antipodes in the next
            // test, and no distance can be greater. Even "0999999", the smallest kind of these,
            // stands for 3599996400 seconds, beyond the 2147483647 that an int32_t holds.
            EXPECT_LE(d, 20037u);
            // The distance must not depend on the direction, also where the position makes no
            // sense.
            EXPECT_EQ(d, distance_km(paris, p));
            EXPECT_EQ(position_distance_km(parsed, parse_position(paris)), d);
        }
    }
}

TEST(SearchQueryPositions, DistancesInWholeKilometres) {
    struct Case {
        const char* what;
        PositionText first;
        PositionText second;
        uint32_t expected;
    };
    // The expected values hang together. A quarter of a great circle is half of the 20037 km
    // between antipodes, given as 10018. Across the date line the shorter way counts: 179 30E to
    // 179 30W is one degree, 111 km, not 359. The antipode of 105 20W is 180 degrees less that, 74
    // 40E, with the latitude's letter changed.
    const std::vector<Case> cases = {
        {"a quarter of the equator", position_text("000 00N", "000 00E"), position_text("000 00N", "090 00E"), 10018},
        {"a pole from the equator", position_text("000 00N", "045 00W"), position_text("090 00N", "000 00E"), 10018},
        {"one degree of latitude", position_text("000 00N", "000 00E"), position_text("001 00N", "000 00E"), 111},
        {"Paris to New York", position_text("049 01N", "002 33E"), position_text("040 38N", "073 47W"), 5840},
        {"across the date line", position_text("000 00N", "179 30E"), position_text("000 00N", "179 30W"), 111},
        {"two stations 2.3 km apart", position_text("040 02N", "100 01W"), position_text("040 01N", "100 00W"), 2},
        {"antipodes", position_text("041 07N", "105 20W"), position_text("041 07S", "074 40E"), 20037},
        {"antipodes on the equator", position_text("000 00N", "000 00E"), position_text("000 00N", "180 00E"), 20037},
        {"the two poles", position_text("090 00N", "000 00E"), position_text("090 00S", "000 00E"), 20037},
        {"antipodes of the south-west", position_text("045 30S", "010 15W"), position_text("045 30N", "169 45E"),
         20037},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(distance_km(c.first, c.second), c.expected);
        EXPECT_EQ(distance_km(c.second, c.first), c.expected);
        // The scan works with parsed positions, other callers with position texts. Both ways have
        // to give the same whole kilometres, or a distance in a result list would differ from the
        // one computed for the same pair.
        EXPECT_EQ(position_distance_km(parse_position(c.first), parse_position(c.second)), c.expected);
    }
}

TEST(SearchQueryPositions, CoincidentPositionsAreZeroEverywhere) {
    // Rounding carries x past 1 at some of these: the distance is still 0.
    char latitude[8], longitude[8];
    // Walks 91 latitudes by 26 longitudes in two hemisphere pairs. The minutes change with the
    // degrees, so that the sines and cosines take many different values; whether rounding goes
    // past 1 depends on the exact numbers, and a few hand-picked positions could miss it.
    for (int lat = 0; lat <= 90; lat += 1) {
        for (int lon = 0; lon <= 180; lon += 7) {
            for (const char* hemispheres : {"NE", "SW"}) {
                // Three digits, a blank, two digits and the letter are 7 characters, which with
                // the NUL fill the 8 bytes exactly. The minutes are taken modulo 60 to stay within
                // two digits.
                std::snprintf(latitude, sizeof latitude, "%03d %02d%c", lat, (lat * 7) % 60, hemispheres[0]);
                std::snprintf(longitude, sizeof longitude, "%03d %02d%c", lon, (lon * 13) % 60, hemispheres[1]);
                const PositionText p = position_text(latitude, longitude);
                ASSERT_EQ(distance_km(p, p), 0u) << latitude << " " << longitude;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The nearest-airport scan

TEST_F(SearchQueries, NearestOfTheFixture) {
    struct Case {
        const char* what;
        const char* latitude;
        const char* longitude;
        int count;
        const char* expected;  // codes, nearest first
    };
    // A count above the number of lines gives all 11 airports, and INT_MAX shows that the count is
    // a limit and not a size to reserve or add to. XWSF appears twice from 00 00N 000 00E: first
    // its second line at 100 01W, then, at the end, its first line at 105 20W.
    const std::vector<Case> cases = {
        {"on an airport", "041 30N", "104 58W", 3, "XWQT XWSF XZQ1"},
        {"on the second line of the duplicate code", "040 02N", "100 01W", 3, "XWSF XEQG XZQ1"},
        {"near the last lines", "010 20S", "020 20W", 2, "XLS2 XLS1"},
        {"one asked", "061 00S", "011 00E", 1, "NZIF"},
        {"more asked than there are lines", "000 00N", "000 00E", 20,
         "QQA1 XHS1 XLS1 XLS2 NZNP NZIF XEQG XWSF XZQ1 XWQT XWSF"},
        {"the largest count", "000 00N", "000 00E", INT_MAX, "QQA1 XHS1 XLS1 XLS2 NZNP NZIF XEQG XWSF XZQ1 XWQT XWSF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PositionText query = position_text(c.latitude, c.longitude);
        std::vector<NearAirport> nearest;
        ASSERT_EQ(query_nearest(parse_position(query), c.count, nearest), QUERY_FOUND);
        EXPECT_EQ(codes(nearest), c.expected);
        for (size_t i = 0; i < nearest.size(); ++i) {
            // The distance in the result must belong to the airport beside it. It is computed
            // again from the airport's own fields, so a distance that moved to another place while
            // sorting would be noticed.
            EXPECT_EQ(nearest[i].distance, distance_km(query, airport_position_text(nearest[i].airport))) << i;
            // The first element has none before it, and i - 1 would wrap around for the unsigned
            // index 0.
            if (i) {
                EXPECT_LE(nearest[i - 1].distance, nearest[i].distance) << i;
            }
        }
    }
    // The duplicate code's second line comes back as measured: its own name,
    // state and position, at 0 km.
    std::vector<NearAirport> nearest;
    // Asking for one airport exactly on the second XWSF line tells whether the scan returns the
    // line it measured. Looking up the code afterwards would give WELLSPRING FIELD in WQ, with a
    // distance of 0 that does not fit its position.
    ASSERT_EQ(query_nearest(parse_position(position_text("040 02N", "100 01W")), 1, nearest), QUERY_FOUND);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(airport_name(nearest[0].airport), "SECOND WELLSPRIN");
    EXPECT_STREQ(nearest[0].airport.state, "EQ");
    EXPECT_EQ(airport_position(nearest[0].airport), "40 02N 100 01W");
    EXPECT_EQ(nearest[0].distance, 0u);
}

TEST_F(SearchQueries, NearestTiesKeepTheEarlierLine) {
    struct Case {
        const char* what;
        std::string airports;
        int count;
        QueryStatus status;
        const char* expected;
    };
    // From 00 00N 020 00E, 10 00N and 10 00S on the same meridian lie at the
    // same distance, and so do two airports at one position.
    const std::string north1 = "OS NORTH ONE        A001 10 00N 020 00E OS\n";
    // South of the equator by as much as the other two are north of it, so equality does not rest
    // on identical positions alone.
    const std::string south = "OS SOUTH            A002 10 00S 020 00E OS\n";
    const std::string north2 = "OS NORTH TWO        A003 10 00N 020 00E OS\n";
    // 5 degrees from the query instead of 10, so it goes in front of any of the three others
    // wherever it stands in the file.
    const std::string nearer = "OS NEARER           A004 05 00N 020 00E OS\n";
    // clang-format off
    const std::vector<Case> cases = {
        {"three at one distance", north1 + south + north2, 3, QUERY_FOUND, "A001 A002 A003"},
        {"the same in the other order", north2 + south + north1, 3, QUERY_FOUND, "A003 A002 A001"},
        {"a nearer one last pushes the last tie out", north1 + south + north2 + nearer, 3, QUERY_FOUND,
         "A004 A001 A002"},
        {"a tie after the places are full stays out", north1 + nearer + south + north2, 2, QUERY_FOUND,
         "A004 A001"},
        {"fewer lines than asked", south + nearer, 3, QUERY_FOUND, "A004 A002"},
        {"one line", north2, 3, QUERY_FOUND, "A003"},
        {"empty file", "", 3, QUERY_NOT_FOUND, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The indexes are left as they were, for offsets and codes in the result come from the
        // scanned lines. The codes A001 to A004 are unknown to the code index and are found all
        // the same.
        write_whole_file(AIRPORT_FILE, c.airports);
        std::vector<NearAirport> nearest;
        // A later airport has to be strictly nearer to displace an earlier one. With two places,
        // A001 and then A004 give "A004 A001"; A002 and A003 are as far as A001, which holds the
        // last place, and so do not enter. An empty file gives QUERY_NOT_FOUND and an empty list.
        EXPECT_EQ(query_nearest(parse_position(position_text("000 00N", "020 00E")), c.count, nearest), c.status);
        EXPECT_EQ(codes(nearest), c.expected);
    }
}

}  // namespace
