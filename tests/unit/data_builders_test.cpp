// The line reader and the two file builders: golden files, the layouts of
// the station list and its malformed corners, and the failure results.
#include "data/builders.h"
#include "data/text_lines.h"
#include "data_test_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Kept without its newline, so a case adds "\n" itself or leaves the whole line out. In the cases
// below a section gets a state line only when this heading follows its name.
const std::string CD = "CD  STATION         ICAO  IAT          LAT     LONG     ELEV                    P";

// The coordinates are fixed here and written again in airport(), so the two must change together.
// An empty state stands for a station that has none.
std::string station(const std::string& state, const std::string& name, const std::string& code,
                    const std::string& country) {
    return station_line(state, name, code, "41 07N", "105 20W", country) + "\n";
}

// The airport line that a station of station() gives.
std::string airport(const std::string& state, const std::string& name, const std::string& code,
                    const std::string& country) {
    // Resizing both pads and cuts: "QUARRY TOWN" gains five blanks, "WELLSPRING FIELD" already has
    // 16 characters, and a longer name would lose its end. For a station without state the caller
    // passes the country code as state, since that is what the airport file is expected to hold.
    std::string padded = name;
    padded.resize(16, ' ');
    return state + " " + padded + " " + code + " 41 07N 105 20W " + country + "\n";
}

// Unlike in airport(), a missing state is passed here as two blanks, because the state file keeps
// it blank instead of taking the country code.
std::string state_line(const std::string& state, const std::string& name, const std::string& country) {
    std::string padded = name;
    padded.resize(18, ' ');
    return state + " " + padded + " " + country + "\n";
}

// ---------------------------------------------------------------------------
// The line reader

struct PieceCase {
    // The two vectors run in parallel, one entry per expected read, and must have the same length.
    const char* what;
    std::string input;
    std::vector<std::string> contents;  // the content of each read, in order
    std::vector<int> newlines;          // has_newline of each read
};

TEST(DataLineReader, ReadsInPiecesOf98AndDropsTheCrOfCrLf) {
    // These lengths sit around the 98-character limit. With 97 characters and CR LF, the CR is the
    // 98th character and the LF lies beyond it, yet one read must drop the CR and report the
    // newline. In the last case, the first piece takes 50 d, the NUL and 47 e; its content stops
    // at the NUL, and the other 13 e come with the next read.
    const std::string s97(97, 'a'), s98(98, 'b'), s100(100, 'c');
    // clang-format off
    const std::vector<PieceCase> cases = {
        {"short line", "AB\n", {"AB"}, {1}},
        {"97 characters and newline fit one read", s97 + "\n", {s97}, {1}},
        {"98 characters: the newline comes as an empty line", s98 + "\n", {s98, ""}, {0, 1}},
        {"100 characters: a piece of 98, then the rest", s100 + "\n", {std::string(98, 'c'), "cc"}, {0, 1}},
        {"CR LF read as LF", "AB\r\nCD\r\n", {"AB", "CD"}, {1, 1}},
        {"an empty CR LF line is empty", "AB\r\n\r\nCD\r\n", {"AB", "", "CD"}, {1, 1, 1}},
        {"CR LF split by the 98-character read", s97 + "\r\nX\n", {s97, "X"}, {1, 1}},
        {"last line without newline", "AB\nCD", {"AB", "CD"}, {1, 0}},
        {"empty lines", "\n\n", {"", ""}, {1, 1}},
        {"a NUL ends the content, not the line", std::string("AB\0CD\nEF\n", 9), {"AB", "EF"}, {1, 1}},
        {"a line that begins with a NUL", std::string("\0X\nEF\n", 6), {"", "EF"}, {1, 1}},
        {"a NUL in a piece of 98", std::string(50, 'd') + std::string(1, '\0') + std::string(60, 'e') + "\nZ\n",
         {std::string(50, 'd'), std::string(13, 'e'), "Z"}, {0, 1, 1}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is passed explicitly, so a NUL in the input is read as data and does not end
        // the stream. Mode "r" never writes to the buffer, which is why casting the const away is
        // acceptable.
        FILE* f = fmemopen(const_cast<char*>(c.input.data()), c.input.size(), "r");
        ASSERT_NE(f, nullptr);
        TextLine line;
        size_t n = 0;
        long consumed = 0;
        while (text_line_read(f, line)) {
            // The bytes field counts what was taken from the stream, not what was kept: CR, LF and
            // anything after a NUL are included. For "AB\r\nCD\r\n" the sum goes 4, then 8, while
            // each content has length 2.
            consumed += line.bytes;
            // The position is compared only after a read that ends a line, where the sum must
            // match the stream exactly.
            if (c.newlines[n]) {
                EXPECT_EQ(consumed, std::ftell(f)) << "bytes of read " << n;
            }
            ASSERT_LT(n, c.contents.size()) << "more reads than expected";
            // Built from the stored length, so a length that ran past a NUL would show up as a
            // difference.
            EXPECT_EQ(std::string(line.buffer, line.length), c.contents[n]) << "read " << n;
            EXPECT_EQ(line.has_newline, c.newlines[n]) << "read " << n;
            EXPECT_LE(line.length, 98);
            ++n;
        }
        // Catches a reader that stops early; the assertion in the loop catches one that goes on
        // too long.
        EXPECT_EQ(n, c.contents.size());
        std::fclose(f);
    }
}

TEST(DataLineReader, FieldsPastTheEndOfAShortLineAreBlanks) {
    const std::string input = "WQ SHORT\n";
    FILE* f = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    TextLine line;
    ASSERT_TRUE(text_line_read(f, line));
    std::fclose(f);
    // The fields are filled without a terminator, so the strings below are built with explicit
    // lengths. The line has 8 characters: offset 3 gives "SHORT" and 11 blanks, and offset 20 lies
    // wholly past the end. The last two characters are counted from the real end of the line,
    // hence "RT" and not blanks.
    char name[16], code[4], last[2];
    text_line_field(line, 3, 16, name);
    text_line_field(line, 20, 4, code);
    text_line_last_two(line, last);
    EXPECT_EQ(std::string(name, 16), "SHORT           ");
    EXPECT_EQ(std::string(code, 4), "    ");
    EXPECT_EQ(std::string(last, 2), "RT");
}

// ---------------------------------------------------------------------------
// The builders on whole station lists

class DataBuilders : public ::testing::Test {
protected:
    // Googletest makes a new fixture for each test, so nothing passes from one test to another.
    // Within a test the directory is shared by all passes of a loop, and each pass has to
    // overwrite or remove what the one before left.
    ScratchDir dir;
};

TEST_F(DataBuilders, GoldenListGivesTheExpectedFilesByteForByte) {
    const std::string source = read_whole_file(data_fixture("golden_stations.txt"));
    const std::string airports = read_whole_file(data_fixture("golden_aeroports.txt"));
    const std::string states = read_whole_file(data_fixture("golden_etats.txt"));
    // Both forms of the source are held to the same expected files, so no CR may reach the output.
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF source" : "LF source");
        write_whole_file(STATION_LIST_FILE, crlf ? with_crlf(source) : source);
        EXPECT_EQ(build_airport_file(STATION_LIST_FILE), 1);
        EXPECT_EQ(build_state_file(STATION_LIST_FILE), 1);
        EXPECT_EQ(read_whole_file(AIRPORT_FILE), airports);
        EXPECT_EQ(read_whole_file(STATE_FILE), states);
        // The output is prepared under this temporary name, and none may remain after a successful
        // run.
        EXPECT_FALSE(std::filesystem::exists(std::string(AIRPORT_FILE) + ".tmp"));
        EXPECT_FALSE(std::filesystem::exists(std::string(STATE_FILE) + ".tmp"));
    }
}

// Both builders read the same source, but a section may count for one and not for the other, so
// each expected file is spelled out separately.
struct ListCase {
    const char* what;
    std::string source;
    std::string airports;  // expected aeroports.txt
    std::string states;    // expected etats.txt
};

// The state file takes the first 18 characters of the heading as the name, and the state and
// country from the station lines. So "EIGHTEEN CHARS NAMZQ-XX and more" keeps only "EIGHTEEN CHARS
// NAM", while XX and ZQ come from the station below it.
TEST_F(DataBuilders, LayoutsOfTheStationList) {
    const std::vector<ListCase> cases = {
        {"empty source", "", "", ""},
        {"comments only", "! one\n! two\n", "", ""},
        {"ends with blank and comment lines",
         "WEST QUARRY\n" + CD + "\n" + station("WQ", "WELLSPRING FIELD", "XWSF", "ZQ") + "\n! end\n\n",
         airport("WQ", "WELLSPRING FIELD", "XWSF", "ZQ"), state_line("WQ", "WEST QUARRY", "ZQ")},
        {"ends right after the column heading", "WEST QUARRY\n" + CD + "\n", "", ""},
        {"stations without state form one group and take the country code",
         "NORTH ZEQUORA\n" + CD + "\n" + station("", "NORTHPORT", "NZNP", "NZ") +
             station("", "ICEFIELD", "NZIF", "NZ") + "\n",
         airport("NZ", "NORTHPORT", "NZNP", "NZ") + airport("NZ", "ICEFIELD", "NZIF", "NZ"),
         state_line("  ", "NORTH ZEQUORA", "NZ")},
        {"heading without column heading: no state line, its next line read as a station by the airport file",
         "LOST SECTION\n" + station("LS", "LOST ONE", "XLS1", "ZQ") + "\nWEST QUARRY\n" + CD + "\n" +
             station("WQ", "QUARRY TOWN", "XWQT", "ZQ"),
         airport("LS", "LOST ONE", "XLS1", "ZQ") + airport("WQ", "QUARRY TOWN", "XWQT", "ZQ"),
         state_line("WQ", "WEST QUARRY", "ZQ")},
        {"heading directly after a group",
         "WEST QUARRY\n" + CD + "\n" + station("WQ", "QUARRY TOWN", "XWQT", "ZQ") + "EAST QUARRY\n" + CD + "\n" +
             station("EQ", "EASTGATE", "XEQG", "ZQ"),
         airport("WQ", "QUARRY TOWN", "XWQT", "ZQ") + airport("EQ", "EASTGATE", "XEQG", "ZQ"),
         state_line("WQ", "WEST QUARRY", "ZQ") + state_line("EQ", "EAST QUARRY", "ZQ")},
        {"state name of exactly 18 characters, more text after it",
         "EIGHTEEN CHARS NAMZQ-XX and more\n" + CD + "\n" + station("XX", "ONE", "XXX1", "ZQ"),
         airport("XX", "ONE", "XXX1", "ZQ"), "XX EIGHTEEN CHARS NAM ZQ\n"},
        // A short line gives blanks for its missing columns; its state code
        // begins with a capital and is kept; the state file takes the last
        // two characters of the line as country code.
        {"short station line: blanks for the missing columns, no newline inside", "WEST QUARRY\n" + CD + "\nWQ SHORT\n",
         "WQ SHORT" + std::string(34, ' ') + "\n", state_line("WQ", "WEST QUARRY", "RT")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_whole_file(STATION_LIST_FILE, c.source);
        // An empty or comment-only source still counts as success: the result is 1 and the file
        // exists with no lines. Only a source or output that cannot be used gives 0.
        EXPECT_EQ(build_airport_file(STATION_LIST_FILE), 1);
        EXPECT_EQ(build_state_file(STATION_LIST_FILE), 1);
        EXPECT_EQ(read_whole_file(AIRPORT_FILE), c.airports);
        EXPECT_EQ(read_whole_file(STATE_FILE), c.states);
        // Every line has a fixed width, newline included: 2 + 16 + 4 + 6 + 7 + 2 characters of
        // fields, 5 blanks between them and the newline make 43.
        for (const std::string& line : file_lines(AIRPORT_FILE)) EXPECT_EQ(line.size(), 43u) << line;
        // Likewise 2 + 18 + 2 characters, 2 blanks and the newline make 25.
        for (const std::string& line : file_lines(STATE_FILE)) EXPECT_EQ(line.size(), 25u) << line;
    }
}

TEST_F(DataBuilders, MissingSourceLeavesThePreviousFilesAlone) {
    // These texts are not valid lines of either file, so any rewrite, even an empty one, would be
    // noticed.
    write_whole_file(AIRPORT_FILE, "previous airports\n");
    write_whole_file(STATE_FILE, "previous states\n");
    // A directory of that name opens as a stream but cannot be read: it is
    // no source either.
    std::filesystem::create_directory("a_directory");
    for (const char* source : {"absent.txt", "a_directory"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(build_airport_file(source), 0);
        EXPECT_EQ(build_state_file(source), 0);
        EXPECT_EQ(read_whole_file(AIRPORT_FILE), "previous airports\n");
        EXPECT_EQ(read_whole_file(STATE_FILE), "previous states\n");
    }
}

TEST_F(DataBuilders, OutputThatCannotBeCreatedGivesZeroAndKeepsTheOldFile) {
    // The source is a good one, so a result of 0 below can only come from the output side.
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    for (const char* output : {AIRPORT_FILE, STATE_FILE}) {
        SCOPED_TRACE(output);
        write_whole_file(output, "previous\n");
        // A directory where the temporary file would go (with a file in it,
        // so that it cannot be removed as a stray temporary file).
        const std::string temp = std::string(output) + ".tmp";
        std::filesystem::create_directory(temp);
        write_whole_file(temp + "/keep", "x");
        // This compares addresses, not characters, so the loop's list must hold AIRPORT_FILE
        // itself and not an equal string.
        int result =
            output == AIRPORT_FILE ? build_airport_file(STATION_LIST_FILE) : build_state_file(STATION_LIST_FILE);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(read_whole_file(output), "previous\n");
        std::filesystem::remove_all(temp);
    }
}

TEST_F(DataBuilders, AStrayTemporaryFileIsRemovedByTheNextRun) {
    // Here the leftovers are plain files, which can be removed, unlike the filled directory of the
    // previous test.
    write_whole_file(std::string(AIRPORT_FILE) + ".tmp", "left by an interrupted run\n");
    write_whole_file(std::string(STATE_FILE) + ".tmp", "left by an interrupted run\n");
    // Even a run whose source is missing clears them.
    EXPECT_EQ(build_airport_file("absent.txt"), 0);
    EXPECT_EQ(build_state_file("absent.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(std::string(AIRPORT_FILE) + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(std::string(STATE_FILE) + ".tmp"));
}

}  // namespace
