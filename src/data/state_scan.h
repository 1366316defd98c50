// The sections of a station list as the state file builder finds them, one
// line at a time: each line of the list, in order, goes to state_scan_line,
// and the state lines of the sections found gather in lines. So the state
// file can be made from the same reading of the list as the airport file.
//
// A section is a heading line (a capital letter first; its first 18
// characters name the section), a column-heading line ("CD") right after it,
// then station lines while they begin with the first one's two characters;
// the first gives the state and country codes. Comment lines and lines that
// do not begin with a capital are passed over before a heading; a heading
// without its column-heading line is dropped, and the line after it passed
// over.
#pragma once

#include <string>

#include "data/name_lines.h"
#include "data/station_line.h"
#include "data/text_lines.h"

struct CreationRun;

struct StateScan {
    enum Step { seek, after_heading, after_columns, in_group };
    Step step = seek;
    char name[STATE_NAME_COLUMN.width] = {};      // the section's name, from its heading
    char prefix[2] = {};                          // the first two characters of its first station line
    char state[STATION_STATE_COLUMN.width] = {};  // its state code
    char country[COUNTRY_CODE_WIDTH] = {};        // its country code
    std::string lines;                            // state lines not yet taken, 25 bytes each
};

// The next line of the list.
void state_scan_line(StateScan& scan, const TextLine& line);
// The end of the list: the last section's line, if one is open.
void state_scan_end(StateScan& scan);

// Writes "etats.txt" with lines, the state lines gathered from a station list,
// as build_state_file writes them: 1 when written (for an open creation run,
// enrolled in it under its temporary name), 0 when it could not be.
int state_file_from_lines(const std::string& lines, CreationRun* run = nullptr);
