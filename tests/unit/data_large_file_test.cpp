// A station list whose airport file passes 2 GB, so that line positions no
// longer fit in 31 bits. Run by hand (about 7 GB of disk, a few minutes):
//
//   AEROPORTS_LARGE_DIR=/var/tmp build/tests/unit_tests --gtest_also_run_disabled_tests
//     --gtest_filter="*LargeStationList*"
//
// The run must end with its result window, the lines whose position passes
// 2^31 - 1 are left out of the indexes (a 32-bit value cannot lead to them),
// and every key that is stored leads to a line that holds it.
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/creation_screens.h"
#include "data_test_support.h"
#include "index/index.h"
#include "windows/windows.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr long long TARGET_AIRPORT_BYTES = (1LL << 31) + 64LL * 1024 * 1024;  // past 2^31 by 64 MB
constexpr int LINE_BYTES = 43;                                                // an airport line

std::string code_of(long long n) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string c(4, 'A');
    for (int i = 3; i >= 0; --i) {
        c[i] = digits[n % 36];
        n /= 36;
    }
    return c;
}

TEST(DISABLED_LargeStationList, AirportFilePast31BitsIsIndexedWithoutWrongOffsets) {
    const char* base = std::getenv("AEROPORTS_LARGE_DIR");
    const test_support::ScratchFolder dir("aeroports-large", test_support::ScratchFolder::step_in,
                                          base && *base ? base : "/var/tmp");

    const long long lines = TARGET_AIRPORT_BYTES / LINE_BYTES + 1;
    {
        FILE* out = std::fopen(STATION_LIST_FILE, "w");
        ASSERT_NE(out, nullptr);
        std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
        std::fputs("! a station list past 4 GB\nBIG LANDS\nCD\n", out);
        std::string line(83, ' ');
        line.replace(0, 2, "BL");
        line.replace(3, 16, "LARGE FIELD     ");
        line.replace(39, 6, "41 07N");
        line.replace(47, 7, "105 20W");
        line.replace(81, 2, "BL");
        line += '\n';
        for (long long i = 0; i < lines; ++i) {
            // Codes repeat every 36^4 lines; the last line's code is new, so
            // that its key can only come from a line past 2^31.
            const std::string code = i == lines - 1 ? "9999" : code_of(i % (36LL * 36 * 36 * 36 - 1));
            line.replace(20, 4, code);
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fputs("\n", out);
        ASSERT_EQ(std::fclose(out), 0);
    }
    std::cout << "[ large    ] station list: " << std::filesystem::file_size(STATION_LIST_FILE) << " bytes\n";

    headless_start();
    windows_reset();
    run_airport_creation();
    const std::string result = headless_text(3, 51, 78);
    std::cout << "[ large    ] result: " << result << " / " << headless_text(4, 51, 78) << "\n";
    EXPECT_NE(result.find("Fichier cree"), std::string::npos);
    const auto airport_bytes = std::filesystem::file_size(AIRPORT_FILE);
    std::cout << "[ large    ] aeroports.txt: " << airport_bytes << " bytes\n";
    EXPECT_GT(airport_bytes, static_cast<uintmax_t>(INT32_MAX));

    // Every stored value is a line start below 2^31 that holds its key.
    FILE* text = std::fopen(AIRPORT_FILE, "r");
    ASSERT_NE(text, nullptr);
    IndexHandle* h = new IndexHandle;
    index_open(CODE_INDEX_FILE, *h, 0);
    long long checked = 0;
    for (long long i = 0; i < 36LL * 36 * 36 * 36 - 1; i += 997) {
        IndexEntry e;
        std::memset(&e, 0, sizeof e);
        const std::string code = code_of(i);
        std::memcpy(e.key, code.c_str(), 5);
        ASSERT_EQ(index_find(e, *h), 1) << code;
        ASSERT_GE(e.value, 0);
        ASSERT_EQ(e.value % LINE_BYTES, 0);
        char line[64];
        ASSERT_EQ(fseeko(text, e.value, SEEK_SET), 0);
        ASSERT_NE(std::fgets(line, sizeof line, text), nullptr);
        ASSERT_EQ(std::string(line + 20, 4), code);
        ++checked;
    }
    IndexEntry last;
    std::memset(&last, 0, sizeof last);
    std::memcpy(last.key, "9999", 5);
    EXPECT_EQ(index_find(last, *h), 0) << "a key stored for a line past 2^31 - 1, at " << last.value;
    index_close(*h);
    delete h;
    std::fclose(text);
    std::cout << "[ large    ] " << checked << " keys checked against their lines\n";
}

}  // namespace
