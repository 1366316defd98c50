// The listings gathered into their groups: the airports of a state, of a
// country, and of every airport, each with the names of its headings. A
// front end that shows a listing of any size reads it one step at a time
// instead (listing_reader.h), from which these are gathered.
#pragma once

#include <string>
#include <vector>

#include "data/airport_line.h"
#include "queries/query_status.h"

// The consecutive airports of one state of one country (or of the part of a
// country without states), with the state's name.
struct StateGroup {
    char country[3];
    char state[3];
    int in_state;             // 1: a real state (code differs from the country's)
    QueryStatus name_status;  // of the state's name (only asked for a real state)
    std::string name;         // the state's name when name_status is QUERY_FOUND
    std::vector<AirportLine> airports;
};

// The consecutive airports of one country, grouped by state as they stand.
struct CountryGroup {
    char country[3];
    QueryStatus name_status;  // of the country's name
    std::string name;         // the country's name when name_status is QUERY_FOUND
    std::vector<StateGroup> states;
    int total;  // airports of all its groups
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
