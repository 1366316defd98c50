// The search queries: airports, states and countries fetched from the text
// files through their indexes, the listings of a state, a country and of
// every airport, and the nearest-airport scan.
//
// Nothing here touches the console or the windows: each query returns plain
// data and a status, and the screens (search_screens.h) or any other front
// end decide what to show. Every query opens the files it needs and closes
// them before it returns; nothing is cached between calls. An index file
// that cannot be opened ends the process (index_fatal), so a front end that
// must not end checks that the files exist first (search_files_missing).
//
// Lines are read as the builders read them: at most 98 characters a read, CR
// LF as LF, a last line without its newline as if it had one. A column that
// a short line lacks reads as a blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/airport_line.h"

enum QueryStatus {
    QUERY_FOUND = 0,         // the answer is filled in
    QUERY_NOT_FOUND = 1,     // no index holds the key (or the list is empty)
    QUERY_FILE_MISSING = 2,  // the text file that holds the answer cannot be opened
};

// --- Offset lookups --------------------------------------------------------
// Each opens its text file only to test that it exists (-1 when it cannot),
// opens its index, finds the first 4 (or 2) characters of its argument as key
// and closes both. The offset of the line, or -1.

int32_t state_line_offset(const char* key);        // "etats.txt", "etats.idx"; country + state
int32_t country_line_offset(const char* code);     // "pays.txt", "pays.idx"; country
int32_t airport_line_offset(const char* code);     // "aeroports.txt", "aeroportsOACI.idx"; OACI code
int32_t state_airports_offset(const char* key);    // "aeroports.txt", "aeroportsStates.idx"; country + state
int32_t country_airports_offset(const char* code); // "aeroports.txt", "aeroportsPays.idx"; country

// 1 when "etats.txt" holds a line of the country (first 2 characters of
// country) whose state code is two capital letters A-Z; 0 otherwise, also
// when the file cannot be opened.
int country_has_states(const char* country);

// --- Airport lines ---------------------------------------------------------

// A fixed-width name field up to its first blank that is followed by another
// blank; a field without such a pair is taken whole.
std::string trimmed_name(const char* field, int width);
// The airport's name, trimmed.
std::string airport_name(const AirportLine& airport);
// Latitude field, a blank, longitude field: 14 characters.
std::string airport_position(const AirportLine& airport);
// The display text of a list: name field, code, latitude, longitude with one
// blank between each, 36 characters.
std::string airport_entry(const AirportLine& airport);
// 1 when the airport lies in a state (its state code differs from its
// country code), 0 for a country without states.
int airport_in_state(const AirportLine& airport);

// The airport of the OACI code (first 4 characters). line gets the line as
// read, its newline included. QUERY_FILE_MISSING when "aeroports.txt" cannot
// be opened, QUERY_NOT_FOUND when the index does not hold the code.
QueryStatus query_airport(const char* code, AirportLine& airport, std::string& line);

// --- Names -----------------------------------------------------------------

// The state's name (at most 18 characters). name is empty unless found.
// QUERY_FILE_MISSING when "etats.txt" cannot be opened.
QueryStatus query_state_name(const char* state, const char* country, std::string& name);
// The country's name: its "pays.txt" line without the blank, the code and
// the newline (empty for a line of 3 characters or fewer). name is empty
// unless found. QUERY_FILE_MISSING when "pays.txt" cannot be opened.
QueryStatus query_country_name(const char* code, std::string& name);

// --- Listings --------------------------------------------------------------

// The consecutive airports of one state of one country (or of the part of a
// country without states), with the state's name.
struct StateGroup {
    char country[3];
    char state[3];
    int in_state;                      // 1: a real state (code differs from the country's)
    QueryStatus name_status;           // of the state's name (only asked for a real state)
    std::string name;                  // the state's name when name_status is QUERY_FOUND
    std::vector<AirportLine> airports;
};

// The consecutive airports of one country, grouped by state as they stand.
struct CountryGroup {
    char country[3];
    QueryStatus name_status;           // of the country's name
    std::string name;                  // the country's name when name_status is QUERY_FOUND
    std::vector<StateGroup> states;
    int total;                         // airports of all its groups
};

// The airports of a state, from its first line in "aeroports.txt" (through
// "aeroportsStates.idx") while country and state stay the same. group.name
// is filled too. QUERY_FILE_MISSING for "aeroports.txt", QUERY_NOT_FOUND
// when the index has no such state.
QueryStatus query_state_airports(const char* country, const char* state, StateGroup& group);
// The airports of a country, from its first line (through
// "aeroportsPays.idx") while the country stays the same, grouped by state,
// with the country's and the states' names.
QueryStatus query_country_airports(const char* country, CountryGroup& group);

// Every airport in file order, grouped by country and state; a country whose
// lines stand in two runs gives two groups. QUERY_FILE_MISSING for
// "aeroports.txt"; an empty file gives QUERY_FOUND with no group.
struct AirportListing {
    std::vector<CountryGroup> countries;
    int total;
};
QueryStatus query_all_airports(AirportListing& listing);

// --- Positions and distances -----------------------------------------------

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

// The position of a text: each number read as atoi reads it; "S" and "W"
// negate, any other letter counts as north or east.
Position parse_position(const PositionText& text);
// The text form of an airport's position: "0" and its latitude field, then
// its longitude field.
PositionText airport_position_text(const AirportLine& airport);
// Great-circle distance in whole kilometres (spherical law of cosines, earth
// radius 6378 km, truncated); coincident positions give 0, antipodal 20037.
uint32_t position_distance_km(Position first, Position second);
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

// --- Files -----------------------------------------------------------------

// What a query needs, for a front end that checks before it asks.
enum QueryKind {
    QUERY_KIND_CODE,      // query_airport (with its country and state names)
    QUERY_KIND_COUNTRY,   // query_country_airports
    QUERY_KIND_STATE,     // query_state_airports
    QUERY_KIND_POSITION,  // query_nearest (with the names of what it finds)
    QUERY_KIND_LISTING,   // query_all_airports
};
// The names of the files (text files and indexes) that the kind of query
// reads and that cannot be opened for reading, in a fixed order; empty when
// all are there.
std::vector<std::string> search_files_missing(QueryKind kind);
