// The position fields of the lines: written as "41 07N" and "008 43E", read
// back to the same seconds of arc, the side kept apart from the value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "data/position_field.h"

namespace {

TEST(PositionField, WrittenAndReadBack) {
    const struct {
        int32_t minutes;
        bool negative;  // south or west
        const char* latitude;
        const char* longitude;
    } cases[] = {
        {2467, false, "41 07N", "041 07E"},
        {523, true, "08 43S", "008 43W"},
        {0, true, "00 00S", "000 00W"},  // the side of a value rounded to zero
        {5400, false, "90 00N", "090 00E"},
        {10800, true, "180 00S", "180 00W"},                  // past the latitude's two digits: widened, not cut
        {-59, false, "00 59N", "000 59E"},                    // the absolute value; the side is given apart
        {-2147483647, true, "35791394 07S", "35791394 07W"},  // a damaged value's digits fit the field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        char latitude[POSITION_FIELD_SIZE], longitude[POSITION_FIELD_SIZE];
        EXPECT_EQ(latitude_field(c.minutes, c.negative, latitude), static_cast<int>(std::strlen(c.latitude)));
        EXPECT_EQ(longitude_field(c.minutes, c.negative, longitude), static_cast<int>(std::strlen(c.longitude)));
        EXPECT_STREQ(latitude, c.latitude);
        EXPECT_STREQ(longitude, c.longitude);
        const std::string lat(latitude), lon(longitude);
        // Read back modulo 2^32, as a damaged line's digits are.
        const int64_t seconds = (c.minutes < 0 ? -int64_t{c.minutes} : int64_t{c.minutes}) * 60;
        const auto expected = static_cast<int32_t>(static_cast<uint32_t>(c.negative && seconds ? -seconds : seconds));
        const size_t lat_blank = lat.find(' '), lon_blank = lon.find(' ');
        EXPECT_EQ(position_part_seconds(lat.c_str(), lat.c_str() + lat_blank + 1, lat.back(), 'S'), expected);
        EXPECT_EQ(position_part_seconds(lon.c_str(), lon.c_str() + lon_blank + 1, lon.back(), 'W'), expected);
    }
}

TEST(PositionField, PartsReadAsAtoiReadsThem) {
    const struct {
        const char* degrees;
        const char* minutes;
        char hemisphere;
        int32_t seconds;
    } cases[] = {
        {" 41", "07", 'N', (41 * 60 + 7) * 60},
        {"041", "07", 'S', -(41 * 60 + 7) * 60},
        {"-01", "30", 'N', (-60 + 30) * 60},  // a sign, as atoi takes it
        {"4x1", "0", 'N', 4 * 3600},          // the digits up to the first other byte
        {"", "", 'S', 0},
        {"ab", "cd", 'Q', 0},  // nothing read; any letter but S counts as north
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.degrees) + "|" + c.minutes + "|" + c.hemisphere);
        EXPECT_EQ(position_part_seconds(c.degrees, c.minutes, c.hemisphere, 'S'), c.seconds);
    }
    // Seven digits of degrees from a damaged line: kept modulo 2^32, no overflow.
    const int64_t big = (int64_t{9999999} * 60 + 59) * 60;
    EXPECT_EQ(position_part_seconds("9999999", "59", 'N', 'S'), static_cast<int32_t>(static_cast<uint32_t>(big)));
}

}  // namespace
