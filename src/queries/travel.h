// What travellers and pilots ask first: which airports a three-character
// IATA code names, and how far and which way one airport lies from another.
// Like the other queries these touch neither the console nor the windows.
#pragma once

#include <string>
#include <vector>

#include "queries/nearest.h"
#include "queries/query_status.h"

// The OACI codes (offsets 20-23) of the station lines of
// "aeroports_base.txt" whose IATA columns, offsets 26-28, hold iata (its
// first 3 characters, letters compared without regard to case), in list
// order, each code once. The station lines are told apart from headings,
// column headings, comments and blank lines as the airport file builder
// tells them apart. QUERY_FILE_MISSING when the list cannot be opened,
// QUERY_NOT_FOUND when no station line holds the code.
QueryStatus query_iata_codes(const char* iata, std::vector<std::string>& codes);

// The initial bearing of the great circle from first to second, in whole
// degrees clockwise from north (0 to 359, rounded to the nearest). Every way
// leads from a point to itself and to its antipode: both give 0.
int position_bearing_degrees(Position first, Position second);

// Kilometres in a nautical mile.
inline constexpr double KM_PER_NAUTICAL_MILE = 1.852;

// The great-circle distance of position_distance_km in whole nautical
// miles (truncated).
uint32_t position_distance_nm(Position first, Position second);

// The point of the sixteen-point compass of a bearing in whole degrees
// (0 to 359): "N", "NNE", "NE", "ENE", "E", ... "NNW", each the 22.5 degrees
// around its direction.
const char* compass_point(int degrees);
