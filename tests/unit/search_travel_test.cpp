// The bearing between two positions and its compass point: the four
// cardinal ways, the way across the 180th meridian, the poles, a point and
// its antipode, and the edges of the compass's sixteen sectors.
#include <gtest/gtest.h>

#include "queries/travel.h"

namespace {

constexpr int32_t DEG = 3600;  // seconds of arc in a degree

Position at(double latitude, double longitude) {
    return {static_cast<int32_t>(latitude * DEG), static_cast<int32_t>(longitude * DEG)};
}

TEST(SearchTravel, BearingsOfKnownWays) {
    struct Case {
        const char* what;
        Position from, to;
        int degrees;
    } cases[] = {
        {"north along a meridian", at(10, 20), at(30, 20), 0},
        {"south along a meridian", at(30, 20), at(10, 20), 180},
        {"east along the equator", at(0, 10), at(0, 40), 90},
        {"west along the equator", at(0, 40), at(0, 10), 270},
        {"east across the 180th meridian", at(0, 179), at(0, -179), 90},
        {"west across the 180th meridian", at(0, -179), at(0, 179), 270},
        {"from the north pole everything is south", at(90, 0), at(10, 0), 180},
        {"to the north pole", at(-20, 77), at(90, 0), 0},
        {"the same point", at(48.5, 2.25), at(48.5, 2.25), 0},
        {"a point and its antipode", at(43.3, 5), at(-43.3, -175), 0},
        {"the antipode the other way round", at(-43.3, -175), at(43.3, 5), 0},
        {"two poles", at(-90, 0), at(90, 120), 0},
        // Paris to New York: the great circle leaves north of west.
        {"LFPG to KJFK", {(49 * 60 + 1) * 60, (2 * 60 + 33) * 60}, {(40 * 60 + 38) * 60, -(73 * 60 + 47) * 60}, 292},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(position_bearing_degrees(c.from, c.to), c.degrees);
    }
}

TEST(SearchTravel, BearingsStayWithinAWholeTurn) {
    // Just west of north rounds to 360, given as 0.
    EXPECT_EQ(position_bearing_degrees(at(0, 0), {10 * DEG, -1}), 0);
    for (int lon = -180; lon <= 180; lon += 15)
        for (int lat = -80; lat <= 80; lat += 20) {
            const int d = position_bearing_degrees(at(5, 7), at(lat, lon));
            EXPECT_GE(d, 0);
            EXPECT_LE(d, 359);
        }
}

TEST(SearchTravel, CompassPointsCoverTheirSectors) {
    // clang-format off
    struct Case {
        int degrees;
        const char* point;
    } cases[] = {
        {0, "N"},     {11, "N"},    {12, "NNE"},  {33, "NNE"}, {34, "NE"},  {45, "NE"},   {90, "E"},
        {135, "SE"},  {168, "SSE"}, {169, "S"},   {180, "S"},  {191, "S"},  {192, "SSW"}, {270, "W"},
        {292, "WNW"}, {315, "NW"},  {337, "NNW"}, {348, "NNW"}, {349, "N"}, {359, "N"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_STREQ(compass_point(c.degrees), c.point) << c.degrees;
}

}  // namespace
