// The line of "aeroports.txt": where each field stands, the line read back
// into its fields and written from them.
//
// One line per airport, 42 characters and a newline, laid out as
// "%.2s %.16s %.4s %.6s %.7s %.2s\n" would print it: state code (the country
// code for a country without states), name, OACI code, latitude, longitude,
// country code, one blank between each. The airport builder writes these
// columns, the indexes take their keys from them and the queries read them.
#pragma once

#include <string_view>

#include "data/text_lines.h"

inline constexpr LineColumn AIRPORT_STATE_COLUMN = {0, 2};
inline constexpr LineColumn AIRPORT_NAME_COLUMN = {3, 16};
inline constexpr LineColumn AIRPORT_CODE_COLUMN = {20, 4};
inline constexpr LineColumn AIRPORT_LATITUDE_COLUMN = {25, 6};   // such as "41 07N"
inline constexpr LineColumn AIRPORT_LONGITUDE_COLUMN = {32, 7};  // such as "105 20W"
// Written here; read as the two characters before the newline, wherever
// they stand.
inline constexpr LineColumn AIRPORT_COUNTRY_COLUMN = {40, 2};
inline constexpr int AIRPORT_LINE_LENGTH = 42;  // characters before the newline

// The fields of one airport line, NUL-terminated, blanks kept as stored.
struct AirportLine {
    char state[AIRPORT_STATE_COLUMN.width + 1];          // state code (the country code for a country without states)
    char name[AIRPORT_NAME_COLUMN.width + 1];            // name field, 16 characters
    char code[AIRPORT_CODE_COLUMN.width + 1];            // OACI code
    char latitude[AIRPORT_LATITUDE_COLUMN.width + 1];    // such as "41 07N"
    char longitude[AIRPORT_LONGITUDE_COLUMN.width + 1];  // such as "105 20W"
    char country[AIRPORT_COUNTRY_COLUMN.width + 1];      // the two characters before the newline
};

// The fields of the line text (its newline, if any, at the end). The content
// ends before the newline or at a NUL; a column past it reads as blanks.
void airport_line_parse(const char* text, int length, AirportLine& out);

// The fields of an airport line to write, each cut to its column's width and
// padded with blanks.
struct AirportFields {
    std::string_view state;  // state code (the country code for a country without states)
    std::string_view name;
    std::string_view code;
    std::string_view latitude;
    std::string_view longitude;
    std::string_view country;
};

// The airport line of fields: 42 characters, one blank between the fields,
// and the newline.
void format_airport_line(const AirportFields& fields, char out[AIRPORT_LINE_LENGTH + 1]);
