// The station list "aeroports_base.txt": where each field of its lines
// stands.
//
// Sections of stations, each under a heading line (the section's name in its
// first 18 characters) and a column-heading line (beginning "CD"); a station
// line of 83 characters holds the state code (blanks for a country without
// states), name, OACI code, IATA code, latitude, longitude and country code
// at the columns below. The importer writes these lines, the airport and
// state builders and the IATA lookup read them.
#pragma once

#include "data/text_lines.h"

inline constexpr LineColumn STATION_STATE_COLUMN = {0, 2};
inline constexpr LineColumn STATION_NAME_COLUMN = {3, 16};
inline constexpr LineColumn STATION_CODE_COLUMN = {20, 4};
inline constexpr LineColumn STATION_IATA_COLUMN = {26, 3};
inline constexpr LineColumn STATION_LATITUDE_COLUMN = {39, 6};   // such as "41 07N"
inline constexpr LineColumn STATION_LONGITUDE_COLUMN = {47, 7};  // such as "105 20W"
inline constexpr LineColumn STATION_COUNTRY_COLUMN = {81, 2};
inline constexpr int STATION_LINE_LENGTH = 83;  // characters before the newline
inline constexpr int STATION_HEADING_NAME_WIDTH = 18;  // the section's name, on its heading line
