// The listings read one step at a time: the airports of a state, of a
// country, or of every country, in file order and grouped as they stand,
// handed out one heading, airport or total at a time, so that a front end
// can show a listing of any size in the memory of one line. The listing
// queries of listings.h gather the same steps into their groups.
//
// The steps of each scope, in order:
//
//   every country   per country group: COUNTRY, then per state group STATE,
//                   AIRPORT..., STATE_END; then COUNTRY_END. At last END.
//   one country     COUNTRY, its state groups as above, COUNTRY_END, END
//   one state       STATE, AIRPORT..., STATE_END, END
//
// Groups follow the file: a country whose lines stand in two runs gives two
// country groups, a state in two runs two state groups. The airports of a
// country without states (state code equal to the country code) form a
// group whose in_state is 0. After END, every call gives END again.
#pragma once

#include <cstdio>
#include <string>

#include "data/airport_line.h"
#include "queries/query_status.h"
#include "queries/state_country_names.h"

enum ListingStepKind {
    LISTING_COUNTRY,      // a country group begins: country, name_status, name
    LISTING_STATE,        // a state group begins: country, state, in_state, name_status, name
    LISTING_AIRPORT,      // one airport of the current state group: airport
    LISTING_STATE_END,    // the state group ends: count, its airports
    LISTING_COUNTRY_END,  // the country group ends: count, its airports
    LISTING_END,          // nothing more: count, every airport handed out
};

// One step. Only the fields that its kind names are meaningful.
struct ListingStep {
    ListingStepKind kind;
    char country[3];          // country code of the group
    char state[3];            // state code of the group (STATE)
    int in_state;             // STATE: 1 for a real state (code differs from the country's)
    QueryStatus name_status;  // COUNTRY, STATE: of the name (a state's only asked for a real state,
                              // but always for the one state of a state listing)
    std::string name;         // the name when name_status is QUERY_FOUND, else empty
    AirportLine airport;      // AIRPORT
    int count;                // STATE_END, COUNTRY_END, END
};

enum ListingScope {
    LISTING_EVERY_COUNTRY,
    LISTING_ONE_COUNTRY,
    LISTING_ONE_STATE,
};

enum ListingPhase {
    PHASE_COUNTRY,      // next: a country group's heading, or the end
    PHASE_STATE,        // next: a state group's heading, or the country's end
    PHASE_GIVEN_STATE,  // next: the heading of the one state asked for
    PHASE_AIRPORTS,     // next: an airport of the state group, or its end
    PHASE_END,          // next: END
};

// An open listing: the airport file and the name files of the headings,
// closed by its destructor. Fields are the reader's own.
struct ListingReader {
    FILE* file = nullptr;                   // "aeroports.txt"
    NameFiles states = state_name_files();  // etats.txt / etats.idx, opened at the first state name
    NameFiles countries = country_name_files();
    ListingScope scope = LISTING_EVERY_COUNTRY;
    ListingPhase phase = PHASE_END;
    AirportLine current{};                       // the line read last, not yet handed out
    bool at_end = true;                          // no line left
    char country[3] = {};                        // the current country group's code
    char state[3] = {};                          // the current state group's code
    int in_state = 0;                            // the one state of a state listing: real state
    QueryStatus state_status = QUERY_NOT_FOUND;  // its name's status
    std::string state_name;                      // and its name
    int countries_begun = 0;                     // country groups handed out
    int state_count = 0;                         // airports of the current state group
    int country_count = 0;                       // of the current country group
    int total = 0;                               // of all
    ListingReader() = default;
    ListingReader(const ListingReader&) = delete;
    ListingReader& operator=(const ListingReader&) = delete;
    ~ListingReader();
};

// Opens the listing of every airport of "aeroports.txt". QUERY_FILE_MISSING
// when it cannot be opened; an empty file gives QUERY_FOUND and END at once.
QueryStatus listing_open_every_country(ListingReader& reader);
// Opens the listing of one country from its first line (through
// "aeroportsPays.idx"). QUERY_FILE_MISSING for "aeroports.txt",
// QUERY_NOT_FOUND when the index has no such country.
QueryStatus listing_open_country(ListingReader& reader, const char* country);
// Opens the listing of one state of a country (through
// "aeroportsStates.idx"); the statuses as for a country.
QueryStatus listing_open_state(ListingReader& reader, const char* country, const char* state);

// The next step of an open listing into step.
void listing_next(ListingReader& reader, ListingStep& step);
