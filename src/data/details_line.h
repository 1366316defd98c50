// The details file "aeroports_details.txt": what the open data set tells of
// an airport beyond its station line, written by the importer in the same
// run as the lists and the files built from them.
//
// Lines beginning with "#" are comments (the file's own header). Every other
// line is one airport, its ten fields apart by one tab, in this order:
//
//   field  content                                        example
//   0      OACI code, 4 capitals or digits                LFPG
//   1      IATA code, 3 capitals or digits, or empty      CDG
//   2      elevation in feet as published, or empty       392
//   3      elevation in metres (feet * 0.3048, truncated  119
//          toward zero, as the station list's column)
//   4      airport type of the data set                   large_airport
//   5      the station line's 16-character name, trimmed  CHARLES DE GAULL
//   6      full name in ASCII capitals (the names' fold)  CHARLES DE GAULLE INTERNATIONAL AIRPORT
//   7      city in ASCII capitals, or empty               PARIS
//   8      full name as published, UTF-8                  Charles de Gaulle International Airport
//   9      city as published, UTF-8, or empty             Paris
//
// The airport lines stand in the order of their codes (bytes compared), each
// code once, so that a reader finds one by halving. A field never holds a
// tab, a line feed or any other byte below 32 (the writer makes them
// blanks). A reader takes a line only for the airport line whose code and
// name (field 5 against the airport line's name, trailing blanks aside) it
// matches: a station list edited since the import never shows another
// airport's details.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_set.h"  // DETAILS_FILE

inline constexpr char DETAILS_COMMENT_MARK = '#';
inline constexpr char DETAILS_SEPARATOR = '\t';
inline constexpr int DETAILS_FIELD_COUNT = 10;

// An unknown elevation.
inline constexpr int32_t DETAILS_NO_ELEVATION = INT32_MIN;

// The fields of a details line, as views into it (or, to write, into the
// caller's texts).
struct DetailsFields {
    std::string_view code;
    std::string_view iata;  // empty when none
    int32_t elevation_ft;   // DETAILS_NO_ELEVATION when unknown
    int32_t elevation_m;    // DETAILS_NO_ELEVATION when unknown
    std::string_view type;
    std::string_view short_name;  // the 16-character name, trimmed
    std::string_view name;        // ASCII capitals
    std::string_view city;        // ASCII capitals, empty when unknown
    std::string_view name_utf8;   // as published
    std::string_view city_utf8;   // as published, empty when unknown
};

// Appends the details line of fields to out, its newline included; bytes
// below 32 in a text become blanks.
void format_details_line(const DetailsFields& fields, std::string& out);

// The fields of a line (without its newline; a CR before it is dropped).
// False for a comment line or a line that does not hold the ten fields (its
// elevations integers or empty).
bool details_line_parse(std::string_view line, DetailsFields& out);

// The header that the writer puts at the file's start: comment lines.
extern const char* const DETAILS_HEADER;

// Metres of an elevation in feet, as the station lists hold them: truncated
// toward zero.
int32_t details_metres_of_feet(double feet);
