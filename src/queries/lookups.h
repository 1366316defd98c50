// The record lookups: offsets through the five indexes, the airport of a
// code, the test whether a country has states, and the files each kind of
// query needs (for a front end that checks before it asks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/airport_line.h"
#include "index/index.h"
#include "queries/query_status.h"

// --- Offset lookups --------------------------------------------------------
// Each opens its text file only to test that it exists (-1 when it cannot),
// opens its index, finds the first 4 (or 2) characters of its argument as key
// and closes both. The offset of the line, or -1.

int32_t state_line_offset(const char* key);         // "etats.txt", "etats.idx"; country + state
int32_t country_line_offset(const char* code);      // "pays.txt", "pays.idx"; country
int32_t airport_line_offset(const char* code);      // "aeroports.txt", "aeroportsOACI.idx"; OACI code
int32_t state_airports_offset(const char* key);     // "aeroports.txt", "aeroportsStates.idx"; country + state
int32_t country_airports_offset(const char* code);  // "aeroports.txt", "aeroportsPays.idx"; country

// The entry to look up for key: its first key_length characters (fewer when
// it ends before), terminated, the rest of the entry zero.
void lookup_entry_key(IndexEntry& entry, const char* key, int key_length);

// 1 when "etats.txt" holds a line of the country (first 2 characters of
// country) whose state code is two capital letters A-Z; 0 otherwise, also
// when the file cannot be opened.
int country_has_states(const char* country);

// --- The airport of a code -------------------------------------------------

// The airport of the OACI code (first 4 characters). line gets the line as
// read, its newline included. QUERY_FILE_MISSING when "aeroports.txt" cannot
// be opened, QUERY_NOT_FOUND when the index does not hold the code.
QueryStatus query_airport(const char* code, AirportLine& airport, std::string& line);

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
