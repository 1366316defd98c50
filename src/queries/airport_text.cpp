// The texts of an airport line.
#include "queries/airport_text.h"

// A single blank stays inside the name: "NEW YORK  " with width 10 stops at index 8 and gives "NEW
// YORK". The loop ends one short of width so that field[i + 1] stays inside the field; a lone
// blank in the last column is therefore kept.
std::string trimmed_name(const char* field, int width) {
    for (int i = 0; i + 1 < width; ++i)
        if (field[i] == ' ' && field[i + 1] == ' ') return std::string(field, static_cast<size_t>(i));
    return std::string(field, static_cast<size_t>(width));
}

std::string airport_name(const AirportLine& airport) { return trimmed_name(airport.name, AIRPORT_NAME_COLUMN.width); }

std::string airport_position(const AirportLine& airport) {
    // The std::string comes first because two plain character pointers cannot be joined with +.
    return std::string(airport.latitude) + " " + airport.longitude;
}

std::string airport_entry(const AirportLine& airport) {
    std::string entry;
    entry.reserve(36);
    entry.append(airport.name).append(" ").append(airport.code).append(" ");
    entry.append(airport.latitude).append(" ").append(airport.longitude);
    return entry;
}

int airport_in_state(const AirportLine& airport) {
    return airport.state[0] != airport.country[0] || airport.state[1] != airport.country[1];
}
