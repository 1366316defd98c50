// Positions, great-circle distances and the nearest-airport scan.
#include "queries/nearest.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "data/airport_line.h"
#include "store/file_set.h"
#include "data/position_field.h"
#include "data/text_lines.h"

namespace {

constexpr double HALF_PI = 1.5707963267948966;
constexpr double EARTH_RADIUS_KM = 6378.0;

// The trigonometry of one end of a distance, computed once for the query.
struct Point {
    double latitude;   // radians
    double longitude;  // radians
    double sin_latitude;
    double cos_latitude;
};

Point point_of(Position p) {
    const double latitude = position_radians(p.latitude);
    return {latitude, position_radians(p.longitude), std::sin(latitude), std::cos(latitude)};
}

double point_arc_km(const Point& first, Position second) {
    const double latitude2 = position_radians(second.latitude);
    const double longitude2 = position_radians(second.longitude);
    double x = first.cos_latitude * (std::cos(latitude2) * std::cos(longitude2 - first.longitude)) +
               first.sin_latitude * std::sin(latitude2);
    // Rounding may carry x just past either end for coincident or antipodal
    // positions, where the arc sine has no value.
    if (x > 1.0) x = 1.0;
    if (x < -1.0) x = -1.0;
    return (HALF_PI - std::asin(x)) * EARTH_RADIUS_KM;
}

uint32_t point_distance_km(const Point& first, Position second) {
    return static_cast<uint32_t>(point_arc_km(first, second));
}

}  // namespace

Position parse_position(const PositionText& text) {
    // Each part stops at the blank, letter or NUL that follows its digits.
    char part[16];
    for (int i = 0; i < 16; ++i) part[i] = text.bytes[i];
    part[7] = part[15] = '\0';
    Position p;
    p.latitude = position_part_seconds(part, part + 4, part[6], 'S');
    p.longitude = position_part_seconds(part + 8, part + 12, part[14], 'W');
    return p;
}

PositionText airport_position_text(const AirportLine& airport) {
    PositionText text;
    text.bytes[0] = '0';
    for (int i = 0; i < 6; ++i) text.bytes[1 + i] = airport.latitude[i];
    text.bytes[7] = '\0';
    for (int i = 0; i < 7; ++i) text.bytes[8 + i] = airport.longitude[i];
    text.bytes[15] = '\0';
    return text;
}

uint32_t position_distance_km(Position first, Position second) { return point_distance_km(point_of(first), second); }

double position_arc_km(Position first, Position second) { return point_arc_km(point_of(first), second); }

uint32_t distance_km(const PositionText& first, const PositionText& second) {
    return position_distance_km(parse_position(first), parse_position(second));
}

QueryStatus query_nearest(Position position, int count, std::vector<NearAirport>& nearest) {
    nearest.clear();
    if (count < 1) count = 1;
    FILE* file = text_file_open(AIRPORT_FILE);
    if (!file) return QUERY_FILE_MISSING;
    const Point query = point_of(position);
    // Room for the usual few; a count far beyond the file's lines must not
    // ask for memory up front that the lines would never fill.
    nearest.reserve(static_cast<size_t>(count < 16 ? count : 16) + 1);
    TextLine line;
    bool any = false;
    while (text_line_read(file, line)) {
        any = true;
        // The position straight from the line's columns (as
        // airport_position_text would give it from the parsed line): the
        // whole line is parsed only for an airport that is kept.
        PositionText text;
        text.bytes[0] = '0';
        text_line_field(line, AIRPORT_LATITUDE_COLUMN.offset, AIRPORT_LATITUDE_COLUMN.width, text.bytes + 1);
        text.bytes[7] = '\0';
        text_line_field(line, AIRPORT_LONGITUDE_COLUMN.offset, AIRPORT_LONGITUDE_COLUMN.width, text.bytes + 8);
        text.bytes[15] = '\0';
        const Position where = parse_position(text);
        // Once count airports are kept, one whose latitude alone lies at
        // least a kilometre beyond the last kept distance cannot take a
        // place (an arc is never shorter than its difference of latitude,
        // and the rounding of the distance is far below a kilometre): its
        // distance is not computed. The answers are those of the full scan.
        if (nearest.size() >= static_cast<size_t>(count) &&
            std::fabs(position_radians(where.latitude) - query.latitude) * EARTH_RADIUS_KM >=
                double(nearest.back().distance) + 1.0)
            continue;
        const uint32_t distance = point_distance_km(query, where);
        // Strictly nearer than a kept one takes its place; a tie stays behind
        // the airport met first.
        size_t at = 0;
        while (at < nearest.size() && distance >= nearest[at].distance) ++at;
        if (at >= static_cast<size_t>(count)) continue;
        NearAirport candidate;
        airport_line_parse(line.buffer, line.length, candidate.airport);
        candidate.distance = distance;
        nearest.insert(nearest.begin() + static_cast<long>(at), candidate);
        if (nearest.size() > static_cast<size_t>(count)) nearest.pop_back();
    }
    std::fclose(file);
    return any ? QUERY_FOUND : QUERY_NOT_FOUND;
}
