// Positions, great-circle distances and the nearest-airport scan.
#pragma once

#include <cstdint>
#include <vector>

#include "data/airport_line.h"
#include "queries/query_status.h"

// The text form of a position: bytes 0-2 latitude degrees, 3 blank, 4-5
// minutes, 6 "N" or "S", 7 NUL; 8-10 longitude degrees, 11 blank, 12-13
// minutes, 14 "E" or "W", 15 NUL.
struct PositionText {
    char bytes[16];
};

// Latitude and longitude in seconds of arc, negative for south and west.
struct Position {
    int32_t latitude;
    int32_t longitude;
};

// An angle of a position in radians, from its seconds of arc.
inline double position_radians(int32_t seconds) {
    constexpr double radians_per_degree = 0.017453292519943295;
    return seconds / 3600.0 * radians_per_degree;
}

// The position of a text: each number read as atoi reads it; "S" and "W"
// negate, any other letter counts as north or east.
Position parse_position(const PositionText& text);
// The text form of an airport's position: "0" and its latitude field, then
// its longitude field.
PositionText airport_position_text(const AirportLine& airport);
// Great-circle distance in whole kilometres (spherical law of cosines, earth
// radius 6378 km, truncated); coincident positions give 0, antipodal 20037.
uint32_t position_distance_km(Position first, Position second);
// The same distance in kilometres, not truncated.
double position_arc_km(Position first, Position second);
// The same, between two texts.
uint32_t distance_km(const PositionText& first, const PositionText& second);

struct NearAirport {
    AirportLine airport;  // the line measured
    uint32_t distance;    // in kilometres
};

// The count nearest airports of "aeroports.txt" to position, nearest first;
// of two at the same distance the one earlier in the file comes first.
// Fewer when the file holds fewer lines. QUERY_FILE_MISSING when the file
// cannot be opened, QUERY_NOT_FOUND when it holds no line.
QueryStatus query_nearest(Position position, int count, std::vector<NearAirport>& nearest);
