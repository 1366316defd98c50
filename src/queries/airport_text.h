// The texts of an airport line: its trimmed name, its position, its entry in
// a list, and whether it lies in a state.
#pragma once

#include <string>

#include "data/airport_line.h"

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
