// The line of "aeroports.txt": where each field stands, and the line read
// back into its fields.
//
// One line per airport, 42 characters and a newline, laid out as
// "%.2s %.16s %.4s %.6s %.7s %.2s\n" would print it: state code (the country
// code for a country without states), name, OACI code, latitude, longitude,
// country code, one blank between each. The airport builder writes these
// columns, the indexes take their keys from them and the queries read them.
#pragma once

// A field of the line: its first column and its width.
struct AirportColumn {
    int offset;
    int width;
};

inline constexpr AirportColumn AIRPORT_STATE_COLUMN = {0, 2};
inline constexpr AirportColumn AIRPORT_NAME_COLUMN = {3, 16};
inline constexpr AirportColumn AIRPORT_CODE_COLUMN = {20, 4};
inline constexpr AirportColumn AIRPORT_LATITUDE_COLUMN = {25, 6};   // such as "41 07N"
inline constexpr AirportColumn AIRPORT_LONGITUDE_COLUMN = {32, 7};  // such as "105 20W"
// Written here; read as the two characters before the newline, wherever
// they stand.
inline constexpr AirportColumn AIRPORT_COUNTRY_COLUMN = {40, 2};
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
