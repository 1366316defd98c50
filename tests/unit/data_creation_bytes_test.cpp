// The bytes of a whole creation run: the airport and state files and the
// five indexes of the sample list, of the large list and of both made ten
// times larger (tests/support/scaled_station_list.h) are checked against
// the sizes and FNV-1a hashes they have always had. A change to the
// builders, the tree's insertion or the block cache that moves a single
// byte, splits a block elsewhere or orders the blocks otherwise fails here.
// The large list is not in the repository: its cases are skipped where
// ../shared/data/grand is absent.
#include "data/builders.h"
#include "data/creation_work.h"
#include "data_test_support.h"
#include "support/scaled_station_list.h"

#include <cinttypes>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

struct FileSum {
    const char* name;
    uint64_t size;
    uint64_t fnv;
};

constexpr int OUTPUTS = 7;

struct BytesCase {
    const char* label;
    const char* folder;  // under the source tree, or "grand" for the shared large list
    int times;
    FileSum files[OUTPUTS];
};

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::filesystem::path list_folder(const char* folder) {
    if (std::string(folder) == "grand") return std::filesystem::path(AEROPORTS_SHARED_DIR) / "data" / "grand";
    return std::filesystem::path(AEROPORTS_SOURCE_DIR) / folder;
}

const BytesCase CASES[] = {
#include "data_creation_bytes_sums.inc"
};

// A case by its label in gtest's messages.
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.label; }

class CreationBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(CreationBytes, EveryFileHasItsBytesOfBefore) {
    const BytesCase& c = GetParam();
    const std::filesystem::path from = list_folder(c.folder);
    if (!std::filesystem::exists(from / STATION_LIST_FILE)) GTEST_SKIP() << "no " << from.string();
    const std::string stations = read_whole_file(from / STATION_LIST_FILE);
    const std::string countries = read_whole_file(from / COUNTRY_FILE);

    ScratchDir dir;
    write_whole_file(STATION_LIST_FILE, test_support::scaled_station_list(stations, c.times));
    write_whole_file(COUNTRY_FILE, countries);
    const CreationResult r = creation_run(CreationOrder{});
    ASSERT_EQ(r.outcome, CreationOutcome::replaced);
    EXPECT_EQ(r.counts.airport_file, 1);
    EXPECT_EQ(r.counts.state_file, 1);

    std::string actual;  // the table's lines for this case, printed when any differs
    bool same = true;
    for (const FileSum& want : c.files) {
        const std::string bytes = read_whole_file(want.name);
        const uint64_t size = bytes.size(), sum = fnv1a(bytes);
        char line[160];
        std::snprintf(line, sizeof line, "{\"%s\", %" PRIu64 ", 0x%016" PRIx64 "ULL},\n", want.name, size, sum);
        actual += line;
        EXPECT_EQ(size, want.size) << want.name;
        EXPECT_EQ(sum, want.fnv) << want.name;
        same = same && size == want.size && sum == want.fnv;
    }
    if (!same) ADD_FAILURE() << c.label << ", actual:\n" << actual;
}

INSTANTIATE_TEST_SUITE_P(Lists, CreationBytes, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.label); });

}  // namespace
