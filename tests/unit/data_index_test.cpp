// The five index builders: their keys and values on the golden files, their
// counts and failure results, and the whole sample list checked against an
// independent pass over the source.
#include "data/builders.h"
#include "data_test_support.h"
#include "index/index.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using IndexBuilder = int (*)(const char*, CreationRun*);

// The expected content of an index: key -> 0-based line number of the text file.
using KeyLines = std::map<std::string, int>;

// Checks that the index file holds exactly the expected keys, each with the
// position of its line.
void expect_index(const char* index_name, const char* text_name, const KeyLines& expected) {
    // Puts the index name into the message of a failure below, since one test calls this helper
    // for several indexes.
    SCOPED_TRACE(index_name);
    const std::vector<long> offsets = line_offsets(text_name);
    std::map<std::string, int32_t> want;
    // The expected line number becomes a byte position here, read from the text file as it is on
    // disk, so the tables need no change when line lengths or line endings differ. at() throws if
    // a table names a line that the text does not have.
    for (const auto& [key, line] : expected) want[key] = static_cast<int32_t>(offsets.at(line));
    // Both sides are maps, so the order in which the index stores its pairs plays no part in the
    // comparison.
    std::map<std::string, int32_t> got;
    for (const IndexPair& p : read_index_pairs(index_name)) got[p.key] = p.value;
    EXPECT_EQ(got, want);
}

class DataIndex : public ::testing::Test {
protected:
    // As a member it is constructed before SetUp writes the input files and destroyed only after
    // the test body has ended.
    ScratchDir dir;
    void SetUp() override {
        write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
        write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    }
};

// The text files come first: the airport and state builders turn the station list into the files
// that four of the index builders read. The country index is built straight from its own text.
TEST_F(DataIndex, GoldenFilesGiveTheExpectedKeysAndPositions) {
    ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    ASSERT_EQ(build_state_file(STATION_LIST_FILE), 1);

    // aeroports.txt: 11 lines; XWSF twice (lines 0 and 3), the first keeps it.
    EXPECT_EQ(build_code_index(AIRPORT_FILE), 10);
    expect_index(CODE_INDEX_FILE, AIRPORT_FILE,
                 {{"XWSF", 0},
                  {"XWQT", 1},
                  {"XEQG", 2},
                  {"NZNP", 4},
                  {"NZIF", 5},
                  {"XTY1", 6},
                  {"XSR1", 7},
                  {"XTR1", 8},
                  {"FII1", 9},
                  {"FII2", 10}});
    EXPECT_EQ(build_airport_state_index(AIRPORT_FILE), 7);
    expect_index(AIRPORT_STATE_INDEX_FILE, AIRPORT_FILE,
                 {{"ZQWQ", 0}, {"ZQEQ", 2}, {"NZNZ", 4}, {"ZQTY", 6}, {"ZQSR", 7}, {"ZQTR", 8}, {"FIFI", 9}});
    EXPECT_EQ(build_airport_country_index(AIRPORT_FILE), 3);
    expect_index(AIRPORT_COUNTRY_INDEX_FILE, AIRPORT_FILE, {{"ZQ", 0}, {"NZ", 4}, {"FI", 9}});

    // etats.txt: the section without states keeps its two blanks.
    EXPECT_EQ(build_state_index(STATE_FILE), 6);
    // The same country gives different keys in the two state indexes: "NZ" with two blanks here,
    // NZNZ in the airport state index above.
    expect_index(STATE_INDEX_FILE, STATE_FILE,
                 {{"ZQWQ", 0}, {"ZQEQ", 1}, {"NZ  ", 2}, {"ZQTY", 3}, {"ZQSR", 4}, {"FIFI", 5}});

    // pays.txt: a name with blanks; ZQ twice, the first keeps it.
    EXPECT_EQ(build_country_index(COUNTRY_FILE), 3);
    expect_index(COUNTRY_INDEX_FILE, COUNTRY_FILE, {{"ZQ", 0}, {"NZ", 1}, {"FI", 2}});
}

// Reads the index back through index_find instead of read_index_pairs, so that the builder and the
// lookup code must agree on the file's format.
TEST_F(DataIndex, TheIndexModuleFindsWhatTheBuildersStored) {
    ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    ASSERT_EQ(build_code_index(AIRPORT_FILE), 10);
    IndexHandle* handle = new IndexHandle;
    index_open(CODE_INDEX_FILE, *handle, 0);
    IndexEntry entry{};
    std::snprintf(entry.key, sizeof entry.key, "%s", "XSR1");
    EXPECT_EQ(index_find(entry, *handle), 1);
    EXPECT_EQ(entry.value, 7 * 43);
    // Only the key is replaced for the second search; a code that is not stored must give 0.
    std::snprintf(entry.key, sizeof entry.key, "%s", "ABSN");
    EXPECT_EQ(index_find(entry, *handle), 0);
    index_close(*handle);
    delete handle;
    // Closes the loop from key to position to text: the code takes the four characters from column
    // 20 of the line found.
    EXPECT_EQ(line_at(AIRPORT_FILE, 7 * 43).substr(20, 4), "XSR1");
}

// A carriage return makes each line one byte longer, so every line after the first starts later
// than in the plain file. The line numbers stay the same, and expect_index takes the new positions
// from the converted file.
TEST_F(DataIndex, CrLfTextFilesGiveTheSameKeysAtTheirOwnLineStarts) {
    write_whole_file(COUNTRY_FILE, with_crlf(read_whole_file(data_fixture("golden_pays.txt"))));
    EXPECT_EQ(build_country_index(COUNTRY_FILE), 3);
    expect_index(COUNTRY_INDEX_FILE, COUNTRY_FILE, {{"ZQ", 0}, {"NZ", 1}, {"FI", 2}});
}

TEST_F(DataIndex, ANulByteInALineDoesNotShiftTheLaterPositions) {
    // The NUL ends the first line's content ("ZE"), but its bytes still
    // count towards the position of the next line.
    write_whole_file(COUNTRY_FILE, std::string("ZE\0QUORA ZQ\nNORTH ZEQUORA NZ\n", 29));
    // The explicit length of 29 keeps the NUL and what follows it in the file. The first line
    // takes 12 bytes, so NZ must be stored with position 12; a position counted from the content
    // "ZE" alone would be too small.
    EXPECT_EQ(build_country_index(COUNTRY_FILE), 2);
    expect_index(COUNTRY_INDEX_FILE, COUNTRY_FILE, {{"ZE", 0}, {"NZ", 1}});
}

// One row for each builder. The result is the return value expected when the text cannot be read:
// -1 from the country builder, 0 from the other four.
struct MissingCase {
    const char* what;
    IndexBuilder builder;
    const char* index_name;
    int result;
};

TEST_F(DataIndex, MissingTextFileLeavesTheIndexAsItWas) {
    const std::vector<MissingCase> cases = {
        {"code", build_code_index, CODE_INDEX_FILE, 0},
        {"airport state", build_airport_state_index, AIRPORT_STATE_INDEX_FILE, 0},
        {"airport country", build_airport_country_index, AIRPORT_COUNTRY_INDEX_FILE, 0},
        {"state", build_state_index, STATE_INDEX_FILE, 0},
        {"country", build_country_index, COUNTRY_INDEX_FILE, -1},
    };
    // On Linux a directory can be opened for reading although reads from it fail, which makes it a
    // different case from a name that does not exist.
    std::filesystem::create_directory("a_directory");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.builder("absent.txt", nullptr), c.result);
        EXPECT_FALSE(std::filesystem::exists(c.index_name)) << "created without a text file";
        // Written only after the check that no index was created. The text is no valid index, so a
        // rewrite by either of the next two calls would show in the final comparison.
        write_whole_file(c.index_name, "an older index");
        EXPECT_EQ(c.builder("absent.txt", nullptr), c.result);
        EXPECT_EQ(c.builder("a_directory", nullptr), c.result);
        EXPECT_EQ(read_whole_file(c.index_name), "an older index");
    }
}

TEST_F(DataIndex, AStrayTemporaryIndexIsRemovedEvenWithoutATextFile) {
    const std::vector<MissingCase> cases = {
        {"code", build_code_index, CODE_INDEX_FILE, 0},
        {"airport state", build_airport_state_index, AIRPORT_STATE_INDEX_FILE, 0},
        {"airport country", build_airport_country_index, AIRPORT_COUNTRY_INDEX_FILE, 0},
        {"state", build_state_index, STATE_INDEX_FILE, 0},
        {"country", build_country_index, COUNTRY_INDEX_FILE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary file's name is the index name with ".tmp" added; this test breaks if a
        // builder changes that rule.
        const std::string stray = std::string(c.index_name) + ".tmp";
        write_whole_file(c.index_name, "an older index");
        write_whole_file(stray, "left by an interrupted run");
        EXPECT_EQ(c.builder("absent.txt", nullptr), c.result);
        EXPECT_FALSE(std::filesystem::exists(stray));
        // The stray file must be deleted, not renamed over the index: the older content has to
        // survive.
        EXPECT_EQ(read_whole_file(c.index_name), "an older index");
    }
}

TEST_F(DataIndex, EmptyTextFileGivesAnEmptyIndex) {
    write_whole_file(COUNTRY_FILE, "");
    // The old file is longer than the new one, so the size check below also proves that no tail of
    // it is left.
    write_whole_file(COUNTRY_INDEX_FILE, std::string(5000, 'x'));  // replaced
    // Here 0 means success without keys, where the country builder gives -1 for a text it cannot
    // read.
    EXPECT_EQ(build_country_index(COUNTRY_FILE), 0);
    EXPECT_EQ(std::filesystem::file_size(COUNTRY_INDEX_FILE), 1032u);
    EXPECT_TRUE(read_index_pairs(COUNTRY_INDEX_FILE).empty());
}

// ---------------------------------------------------------------------------
// The sample list of the repository

// Counts taken from the station list by a pass of its own: a station line is
// an 83-character line that is neither a comment nor a column heading; each
// column-heading line opens one section.
struct SourceCounts {
    int stations = 0;
    int sections = 0;
    // Sets, because an index stores a repeated key once: their sizes are the counts that the
    // builders must return.
    std::set<std::string> codes, countries, country_states;
};

SourceCounts count_source(const std::filesystem::path& name) {
    SourceCounts c;
    for (std::string line : file_lines(name)) {
        // The newline goes first, then the carriage return before it, so the test for 83
        // characters holds for both kinds of line ending.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("CD", 0) == 0) {
            ++c.sections;
        } else if (line.size() == 83 && line[0] != '!') {
            ++c.stations;
            std::string state = line.substr(0, 2), country = line.substr(81, 2);
            // A station whose state column does not start with a capital letter is counted under
            // its country: a blank state in ZQ gives the key ZQZQ.
            if (state[0] < 'A' || state[0] > 'Z') state = country;
            c.codes.insert(line.substr(20, 4));
            c.countries.insert(country);
            c.country_states.insert(country + state);
        }
    }
    return c;
}

// Every key of the index leads to a line that carries it.
void expect_keys_on_their_lines(const char* index_name, const char* text_name, int count,
                                std::string (*key_of)(const std::string&)) {
    SCOPED_TRACE(index_name);
    const std::vector<IndexPair> pairs = read_index_pairs(index_name);
    EXPECT_EQ(static_cast<int>(pairs.size()), count);
    for (const IndexPair& p : pairs) {
        std::string line = line_at(text_name, p.value);
        // Stops before key_of takes a substring of an empty line, which would throw. The assertion
        // leaves this helper only; the calling test goes on.
        ASSERT_FALSE(line.empty()) << p.key;
        EXPECT_EQ(key_of(line), p.key) << "offset " << p.value;
    }
}

std::string code_of(const std::string& line) { return line.substr(20, 4); }
// The country is the last two characters before the newline, so the line must be passed with its
// newline. Counting from the end serves airport, state and country lines alike, whatever their
// length.
std::string country_of(const std::string& line) { return line.substr(line.size() - 3, 2); }
std::string country_state_of(const std::string& line) { return country_of(line) + line.substr(0, 2); }

TEST(DataSample, CountsMatchAnIndependentPassAndEveryKeyLeadsToItsLine) {
    const std::filesystem::path sample = std::filesystem::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
    const SourceCounts expected = count_source(sample / "aeroports_base.txt");
    // Guards against a sample that is nearly empty or read wrongly, with which the comparisons
    // below would prove little.
    ASSERT_GT(expected.stations, 1000);
    ScratchDir dir;
    std::filesystem::copy_file(sample / "aeroports_base.txt", STATION_LIST_FILE);
    std::filesystem::copy_file(sample / "pays.txt", COUNTRY_FILE);

    ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    ASSERT_EQ(build_state_file(STATION_LIST_FILE), 1);
    // Stations with a repeated code still get their own airport line; repeats are dropped only
    // when an index is built.
    EXPECT_EQ(file_lines(AIRPORT_FILE).size(), static_cast<size_t>(expected.stations));
    EXPECT_EQ(file_lines(STATE_FILE).size(), static_cast<size_t>(expected.sections));

    const int codes = build_code_index(AIRPORT_FILE);
    const int states = build_airport_state_index(AIRPORT_FILE);
    const int countries = build_airport_country_index(AIRPORT_FILE);
    const int state_lines = build_state_index(STATE_FILE);
    const int country_lines = build_country_index(COUNTRY_FILE);
    EXPECT_EQ(codes, static_cast<int>(expected.codes.size()));
    EXPECT_EQ(states, static_cast<int>(expected.country_states.size()));
    EXPECT_EQ(countries, static_cast<int>(expected.countries.size()));

    std::set<std::string> pays_codes;
    for (const std::string& line : file_lines(COUNTRY_FILE)) pays_codes.insert(country_of(line));
    EXPECT_EQ(country_lines, static_cast<int>(pays_codes.size()));

    expect_keys_on_their_lines(CODE_INDEX_FILE, AIRPORT_FILE, codes, code_of);
    expect_keys_on_their_lines(AIRPORT_STATE_INDEX_FILE, AIRPORT_FILE, states, country_state_of);
    expect_keys_on_their_lines(AIRPORT_COUNTRY_INDEX_FILE, AIRPORT_FILE, countries, country_of);
    expect_keys_on_their_lines(STATE_INDEX_FILE, STATE_FILE, state_lines, country_state_of);
    expect_keys_on_their_lines(COUNTRY_INDEX_FILE, COUNTRY_FILE, country_lines, country_of);

    // The airport state and country indexes lead to the first line of
    // their group.
    const std::vector<long> offsets = line_offsets(AIRPORT_FILE);
    const std::vector<std::string> lines = file_lines(AIRPORT_FILE);
    // emplace leaves an existing entry alone, so each key keeps the position of the first line
    // that carries it.
    std::map<std::string, long> first_state, first_country;
    for (size_t i = 0; i < lines.size(); ++i) {
        first_state.emplace(country_state_of(lines[i]), offsets[i]);
        first_country.emplace(country_of(lines[i]), offsets[i]);
    }
    for (const IndexPair& p : read_index_pairs(AIRPORT_STATE_INDEX_FILE))
        EXPECT_EQ(p.value, first_state[p.key]) << p.key;
    for (const IndexPair& p : read_index_pairs(AIRPORT_COUNTRY_INDEX_FILE))
        EXPECT_EQ(p.value, first_country[p.key]) << p.key;
}

}  // namespace
