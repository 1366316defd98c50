// The station list "aeroports_base.txt": its kinds of line, where each field
// of a station line stands, and the helpers that read and write them.
//
//   ! COUNTRY NAME                                   comment line
//   HEADING NAME (18)   CC or CC-SS                  heading line
//   CD  STATION ...                                  column-heading line
//   SS NAME (16)        CODE  IAT          LA MMN  LON MMW ...  CC   station lines
//   (blank line)                                     ends the group
//
// Sections of stations, each under a heading line (the section's name in its
// first 18 characters) and a column-heading line (beginning "CD"); a station
// line of 83 characters holds the state code (blanks for a country without
// states), name, OACI code, IATA code, latitude, longitude, elevation and country code
// at the columns below, blanks between them. The importer writes these
// lines, the airport and state builders and the IATA lookup read them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "data/text_lines.h"

inline constexpr LineColumn STATION_STATE_COLUMN = {0, 2};
inline constexpr LineColumn STATION_NAME_COLUMN = {3, 16};
inline constexpr LineColumn STATION_CODE_COLUMN = {20, 4};
inline constexpr LineColumn STATION_IATA_COLUMN = {26, 3};
inline constexpr LineColumn STATION_LATITUDE_COLUMN = {39, 6};   // such as "41 07N"
inline constexpr LineColumn STATION_LONGITUDE_COLUMN = {47, 7};  // such as "105 20W"
inline constexpr LineColumn STATION_ELEVATION_COLUMN = {56, 5};  // metres, right-aligned, blanks when unknown
inline constexpr LineColumn STATION_COUNTRY_COLUMN = {81, 2};
inline constexpr int STATION_LINE_LENGTH = 83;  // characters before the newline

// The heading line: the section's name in its first 18 characters; as the
// importer writes it, two blanks and the section's tag (its country code, or
// the country code, a hyphen and the state code) follow.
inline constexpr LineColumn STATION_HEADING_NAME_COLUMN = {0, 18};
// The column-heading line as the importer writes it; the builders know it by
// its first two characters alone.
inline constexpr const char* STATION_COLUMN_HEADING =
    "CD  STATION         ICAO  IAT          LAT     LONG     ELEV                    P\n";
inline constexpr char STATION_COMMENT_MARK = '!';  // the first character of a comment line

// 1 when the line is a column-heading line (it begins with "CD").
inline int station_column_heading(const TextLine& line) { return line.buffer[0] == 'C' && line.buffer[1] == 'D'; }

// The fields of a station line: to write, each cut to its column's width
// and padded with blanks; as read by station_line_fields, views into the
// line.
struct StationFields {
    std::string_view state;  // empty or blanks for a country without states
    std::string_view name;
    std::string_view code;
    std::string_view iata;       // empty or blanks when the airport has none
    std::string_view latitude;   // such as "41 07N"
    std::string_view longitude;  // such as "105 20W"
    std::string_view country;    // the country code at its column
    std::string_view elevation;  // metres, right-aligned as written; empty or blanks when unknown
};

// The fields of the line text (its newline, if any, at the end), as views
// into it: each the part of its column that the content holds, shorter or
// empty where the content ends first (the content ends before the newline
// or at a NUL). format_station_line gives the blanks back.
StationFields station_line_fields(const char* text, int length);

// The station line of fields: 83 characters, blanks between the fields, and
// the newline.
void format_station_line(const StationFields& fields, char out[STATION_LINE_LENGTH + 1]);

// Appends the heading line of a section to out: name cut or padded to its 18
// characters, two blanks, tag and the newline.
void format_station_heading(std::string_view name, std::string_view tag, std::string& out);

// The station lines of a station list, in its order, as the airport builder
// takes them: lines up to one that begins with a capital letter are passed
// over; at most one heading line (its third character a capital letter too)
// and one column-heading line after it are passed over; the next line is a
// group's first station line, taken untested, and the group goes on while
// the lines begin with its first two characters. The line that ends a group
// is examined again as above, so a heading or a station line of another
// state right after a group is not lost.
struct StationScan {
    FILE* source = nullptr;  // the list, open for reading
    TextLine line;           // the station line that station_scan_next gave
    int have = 0;            // 1 while line holds a line of the source (0 at its end)
    int in_group = 0;        // 1 once line is a station line of the group of prefix
    char prefix[2] = {};     // the first two characters of the group's first line
    // When set, called with every line the scan reads, in the order of the
    // source, so that another reader of the list can go along.
    void (*each_line)(const TextLine& line, void* context) = nullptr;
    void* context = nullptr;
};

// Starts the scan of source at its current position (reads its first line).
void station_scan_start(FILE* source, StationScan& scan);
// The next station line into scan.line: 1, or 0 at the end of the source.
int station_scan_next(StationScan& scan);
