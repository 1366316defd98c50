// What aeroports-cherche prints: each answer as aligned plain text or as one
// JSON document, from the plain data of the search queries. The labels and
// totals are those of the screens ("Pays:", "Etat: %s (%s)", "Position:",
// "Distance: %4u km", "Total pour l'etat: %d", ...).
#pragma once

#include <cstdint>
#include "cherche/cherche_stream.h"
#include <string>
#include <vector>

#include "data/creation_work.h"
#include "queries/airport_details.h"
#include "queries/listing_reader.h"
#include "queries/listings.h"
#include "queries/nearest.h"

// An airport with the names of its country and of its state, and its
// details when the details file holds them.
struct ChercheAirport {
    AirportLine airport;         // the line's fields
    QueryStatus country_status;  // of the country's name
    std::string country_name;    // when country_status is QUERY_FOUND
    QueryStatus state_status;    // of the state's name, asked only for an airport in a state
    std::string state_name;      // when state_status is QUERY_FOUND
    bool has_details;            // details holds the airport's own
    DetailsFields details;       // views into the command's DetailsFile
    uint32_t distance;           // position search: kilometres from the position asked
    uint32_t distance_nm;        // position search: the same in nautical miles
    int bearing;                 // position search: initial heading from the position asked, degrees
};

// The results of the three creation runs, as their "Resultat" windows give them.
using ChercheCreation = CreationCounts;

// A name as the answers give it: without the blanks that pad its field
// (the screens keep them).
std::string cherche_name(const std::string& name);

// The way from one airport to another: great-circle distance and initial
// bearing.
struct ChercheRoute {
    ChercheAirport from;
    ChercheAirport to;
    uint32_t distance;     // kilometres, as the position search measures them
    uint32_t distance_nm;  // the same in nautical miles
    int bearing;           // whole degrees from north, 0 to 359
};

// The text shown for a name: the name when found, else "non trouve".
std::string cherche_name_text(QueryStatus status, const std::string& name);

// The country and full listings are written as they are read, from the
// listing's first step (already read into step) to its end: the memory
// they take is that of one line, whatever the size of the file (and of
// the details file, read whole).

// Plain text. cherche_run writes it through a PrintableBuffer
// (cherche_printable.h), which shows the data's control bytes as glyphs.
void text_airport(ChercheStream& out, const ChercheAirport& airport);
void text_country(ChercheStream& out, ListingReader& reader, ListingStep& step);
// "Distance: 5836 km (3151 NM)".
std::string cherche_distance_text(uint32_t km, uint32_t nm);
void text_state(ChercheStream& out, const StateGroup& state, QueryStatus country_status,
                const std::string& country_name);
void text_nearest(ChercheStream& out, Position position, const std::vector<ChercheAirport>& nearest);
void text_listing(ChercheStream& out, ListingReader& reader, ListingStep& step);
void text_names(ChercheStream& out, const std::vector<ChercheAirport>& airports);
void text_creation(ChercheStream& out, const ChercheCreation& creation);
// Each airport as text_airport writes it, a blank line between two.
void text_airports(ChercheStream& out, const std::vector<ChercheAirport>& airports);
void text_route(ChercheStream& out, const ChercheRoute& route);

// One JSON document each, indented, ending with a newline. Every airport is
// the same object (json_airport's): its code, name, full name, city, IATA
// code, position, elevation, country and state, null where unknown; every
// list of airports comes with its "total". A search that finds nothing
// gives its document with an empty list and a total of 0 (json_airport_none
// for a code: null).
void json_airport(ChercheStream& out, const ChercheAirport& airport);
void json_airport_none(ChercheStream& out);
void json_country(ChercheStream& out, ListingReader& reader, ListingStep& step, const DetailsFile& details);
// The country asked for that has no airport.
void json_country_none(ChercheStream& out, const std::string& country, QueryStatus country_status,
                       const std::string& country_name);
void json_state(ChercheStream& out, const StateGroup& state, QueryStatus country_status,
                const std::string& country_name, const DetailsFile& details);
void json_nearest(ChercheStream& out, Position position, const std::vector<ChercheAirport>& nearest);
void json_listing(ChercheStream& out, ListingReader& reader, ListingStep& step, const DetailsFile& details);
void json_names(ChercheStream& out, const std::string& text, const std::vector<ChercheAirport>& airports);
void json_creation(ChercheStream& out, const ChercheCreation& creation);
// The IATA code asked and its airports, each as json_airport gives it.
void json_iata(ChercheStream& out, const std::string& iata, const std::vector<ChercheAirport>& airports);
void json_route(ChercheStream& out, const ChercheRoute& route);
// A way with an end that is not found: null for it and for the measures.
void json_route_none(ChercheStream& out, const ChercheAirport* from, const ChercheAirport* to);
