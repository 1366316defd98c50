// The airports of an IATA code, from the station list, and the bearing
// between two positions.
#include "queries/travel.h"

#include <cmath>
#include <cstdio>

#include "store/file_set.h"
#include "data/station_line.h"
#include "data/text_lines.h"
#include "text/ascii.h"

namespace {

constexpr int IATA_WIDTH = STATION_IATA_COLUMN.width;
constexpr int CODE_WIDTH = STATION_CODE_COLUMN.width;

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr int32_t HALF_TURN_SECONDS = 180 * 3600;

// Adds the station line's OACI code to codes when its IATA columns hold
// iata and the code is not there yet.
void take_station(const TextLine& line, const char* iata, std::vector<std::string>& codes) {
    char field[IATA_WIDTH];
    text_line_field(line, STATION_IATA_COLUMN, field);
    for (int i = 0; i < IATA_WIDTH; ++i)
        if (ascii_upper(field[i]) != ascii_upper(iata[i])) return;
    char code[CODE_WIDTH];
    text_line_field(line, STATION_CODE_COLUMN, code);
    const std::string oaci(code, CODE_WIDTH);
    for (const std::string& known : codes)
        if (known == oaci) return;
    codes.push_back(oaci);
}

// The longitudes' difference in seconds, brought into -180..180 degrees.
int32_t longitude_step(int32_t from, int32_t to) {
    int64_t d = (int64_t{to} - from) % (2 * HALF_TURN_SECONDS);
    if (d > HALF_TURN_SECONDS) d -= 2 * HALF_TURN_SECONDS;
    if (d < -HALF_TURN_SECONDS) d += 2 * HALF_TURN_SECONDS;
    return static_cast<int32_t>(d);
}

}  // namespace

QueryStatus query_iata_codes(const char* iata, std::vector<std::string>& codes) {
    codes.clear();
    FILE* source = text_file_open(STATION_LIST_FILE);
    if (!source) return QUERY_FILE_MISSING;
    // The station lines, found as build_airport_file finds them.
    StationScan scan;
    station_scan_start(source, scan);
    while (station_scan_next(scan)) take_station(scan.line, iata, codes);
    std::fclose(source);
    return codes.empty() ? QUERY_NOT_FOUND : QUERY_FOUND;
}

int position_bearing_degrees(Position first, Position second) {
    const int32_t step = longitude_step(first.longitude, second.longitude);
    const bool same = first.latitude == second.latitude && (step == 0 || std::abs(first.latitude) == 90 * 3600);
    const bool antipodal = first.latitude == -second.latitude &&
                           (std::abs(step) == HALF_TURN_SECONDS || std::abs(first.latitude) == 90 * 3600);
    if (same || antipodal) return 0;
    const double latitude1 = position_radians(first.latitude), latitude2 = position_radians(second.latitude);
    const double d = position_radians(step);
    const double y = std::sin(d) * std::cos(latitude2);
    const double x =
        std::cos(latitude1) * std::sin(latitude2) - std::sin(latitude1) * std::cos(latitude2) * std::cos(d);
    double degrees = std::atan2(y, x) * DEGREES_PER_RADIAN;
    if (degrees < 0) degrees += 360.0;
    const int whole = static_cast<int>(std::lround(degrees));
    return whole >= 360 ? whole - 360 : whole;
}

uint32_t position_distance_nm(Position first, Position second) {
    return static_cast<uint32_t>(position_arc_km(first, second) / KM_PER_NAUTICAL_MILE);
}

const char* compass_point(int degrees) {
    static const char* const POINTS[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                           "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    int d = degrees % 360;
    if (d < 0) d += 360;
    // Point k covers k * 22.5 - 11.25 up to k * 22.5 + 11.25 degrees: in
    // eighths of a degree, (8 d + 90) / 180.
    return POINTS[((8 * d + 90) / 180) % 16];
}
