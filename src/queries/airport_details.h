// The details of airports ("aeroports_details.txt", data/details_line.h):
// full name, city, IATA code and elevation, found by OACI code and taken
// only for the airport line they were written for. Without the file every
// airport simply has no details.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/airport_line.h"
#include "data/details_line.h"

// The details file read into memory.
struct DetailsFile {
    // An airport line: its code as a number (its four bytes, the first the
    // highest, so that numbers sort as codes) and where it starts.
    struct Start {
        uint32_t code;
        size_t at;
    };
    std::string text;             // the whole file; empty when there is none
    std::vector<Start> starts;    // the airport lines, by code
    bool present = false;         // the file could be read
};

// Reads the details file of the current folder into file. False (file
// empty, not present) when it is missing or cannot be read.
bool details_open(DetailsFile& file);

// The details of airport into out: true when the file holds a line of its
// code whose name is the airport line's name (trailing blanks aside).
// out's views point into file.
bool details_find(const DetailsFile& file, const AirportLine& airport, DetailsFields& out);
