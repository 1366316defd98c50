// The details of airports ("aeroports_details.txt", data/details_line.h):
// full name, city, IATA code and elevation, found by OACI code and taken
// only for the airport line they were written for. Without the file every
// airport simply has no details.
//
// The file is either read whole, for the answers that show many airports
// (a listing, the name search), or kept open and searched by halving over
// its bytes, for those that show a few (an airport, the nearest ones): a
// lookup then reads a few blocks, whatever the size of the file. Both find
// the lines by their code order, in which the importer writes them; in a
// file put out of that order by hand some airports may find no details,
// never another airport's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "data/airport_line.h"
#include "data/details_line.h"

// A code of four bytes as the number the lines are sorted by.
uint32_t details_code_number(const char* code);

// The details file, read whole or open for lookups.
struct DetailsFile {
    // An airport line: its code as a number (its four bytes, the first the
    // highest, so that numbers sort as codes) and where it starts.
    struct Start {
        uint32_t code;
        size_t at;
    };
    std::string text;           // read whole: the file; empty when there is none
    std::vector<Start> starts;  // read whole: the airport lines, in file order
    int fd = -1;                // open for lookups: the file, or -1
    long long size = 0;         // open for lookups: its size in bytes
    // Open for lookups: the lines found, which details_find's views point
    // into (a lookup keeps what it read, so it changes a const file).
    mutable std::deque<std::string> found;
};

// Reads the details file of the current folder whole into file. False
// (file empty) when it is missing, cannot be read or does not fit in memory.
bool details_open(DetailsFile& file);
// Opens it for lookups instead. False when it is missing or unreadable.
bool details_open_for_lookups(DetailsFile& file);
// Closes a file opened for lookups (nothing for one read whole).
void details_close(DetailsFile& file);

// The details of airport into out: true when the file holds a line of its
// code whose name is the airport line's name (trailing blanks aside).
// out's views point into file.
bool details_find(const DetailsFile& file, const AirportLine& airport, DetailsFields& out);

// The airport lines of a file read whole whose full name or city (the ASCII
// fields) holds text, a non-empty text in capitals, by code: found by
// searching the whole text once, without reading each line.
std::vector<DetailsFile::Start> details_holding(const DetailsFile& file, std::string_view text);

// 1 when the line of file at start is the details of airport (its code and
// name): the test of details_find for a line found by details_holding.
int details_of_airport(const DetailsFile& file, const DetailsFile::Start& start, const AirportLine& airport);
