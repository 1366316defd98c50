// The file builders and the index builders of the data preparation.
//
// The builders read text files line by line through a 99-byte buffer (a
// longer line comes in pieces of 98 characters, each taken as a line of its
// own) and write their outputs under fixed names in the current directory.
// Every output replaces its previous version only once it is complete.
// A builder handed an open creation run (run_files.h) leaves its outputs
// under their temporary names and enrols them in the run, which replaces
// them all together; handed none, it puts each in place itself.
#pragma once

#include "store/file_set.h"

struct CreationRun;

// Writes "aeroports.txt" from the station list source_name: one 42-character
// line per station line. 1 when the whole source was scanned and the file
// written; 0 when the source cannot be opened or the output cannot be
// written (the previous "aeroports.txt" then stays as it was).
int build_airport_file(const char* source_name, CreationRun* run = nullptr);

// What build_airport_files gave: build_airport_file's result and the
// number of keys each of the three airport indexes accepted.
struct AirportBuild {
    int airport_file;
    int code_keys;
    int state_keys;
    int country_keys;
};

// build_airport_file, then build_code_index, build_airport_state_index and
// build_airport_country_index on the file it wrote, with the same files and
// results, but in one pass over the station list: each index takes its keys
// from the airport lines as they are written, and the new "aeroports.txt" is
// not read back. When the airport file cannot be written, the three indexes
// are built from the "aeroports.txt" in place, as those builders would be.
AirportBuild build_airport_files(const char* source_name, CreationRun* run = nullptr);

// What build_station_files gave: the airport files' results, then
// build_state_file's and build_state_index's.
struct StationBuild {
    AirportBuild airports;
    int state_file;
    int state_index;
};

// build_airport_files, then build_state_file and build_state_index on the
// file it wrote, with the same files and results, in one reading of the
// station list: the sections are found as the airport lines are made, and
// "etats.idx" takes its keys from the state lines as they are written. When
// the list cannot be read whole, the state file is built as by its builder.
StationBuild build_station_files(const char* source_name, CreationRun* run = nullptr);

// Writes "etats.txt" from the station list source_name: one 24-character
// line per section. Results as build_airport_file.
int build_state_file(const char* source_name, CreationRun* run = nullptr);

// The index builders: one key per line of the text file, duplicates refused.
// Each returns the number of keys the index accepted, or 0 when the text file
// cannot be opened (build_country_index: -1), in which case no index file is
// created or changed.
int build_code_index(const char* text_name, CreationRun* run = nullptr);             // "aeroportsOACI.idx"
int build_airport_state_index(const char* text_name, CreationRun* run = nullptr);    // "aeroportsStates.idx"
int build_airport_country_index(const char* text_name, CreationRun* run = nullptr);  // "aeroportsPays.idx"
int build_state_index(const char* text_name, CreationRun* run = nullptr);            // "etats.idx"
int build_country_index(const char* text_name, CreationRun* run = nullptr);          // "pays.idx"
