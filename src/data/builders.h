// The file builders and the index builders of the data preparation.
//
// The builders read text files line by line through a 99-byte buffer (a
// longer line comes in pieces of 98 characters, each taken as a line of its
// own) and write their outputs under fixed names in the current directory.
// Every output replaces its previous version only once it is complete.
#pragma once

struct TextLine;

// Fixed file names.
inline constexpr const char* STATION_LIST_FILE = "aeroports_base.txt";
inline constexpr const char* AIRPORT_FILE = "aeroports.txt";
inline constexpr const char* STATE_FILE = "etats.txt";
inline constexpr const char* COUNTRY_FILE = "pays.txt";
inline constexpr const char* CODE_INDEX_FILE = "aeroportsOACI.idx";
inline constexpr const char* AIRPORT_STATE_INDEX_FILE = "aeroportsStates.idx";
inline constexpr const char* AIRPORT_COUNTRY_INDEX_FILE = "aeroportsPays.idx";
inline constexpr const char* STATE_INDEX_FILE = "etats.idx";
inline constexpr const char* COUNTRY_INDEX_FILE = "pays.idx";

// Writes "aeroports.txt" from the station list source_name: one 42-character
// line per station line. 1 when the whole source was scanned and the file
// written; 0 when the source cannot be opened or the output cannot be
// written (the previous "aeroports.txt" then stays as it was).
int build_airport_file(const char* source_name);

// Writes "etats.txt" from the station list source_name: one 24-character
// line per section. Results as build_airport_file.
int build_state_file(const char* source_name);

// The index builders: one key per line of the text file, duplicates refused.
// Each returns the number of keys the index accepted, or 0 when the text file
// cannot be opened (build_country_index: -1), in which case no index file is
// created or changed.
int build_code_index(const char* text_name);             // "aeroportsOACI.idx"
int build_airport_state_index(const char* text_name);    // "aeroportsStates.idx"
int build_airport_country_index(const char* text_name);  // "aeroportsPays.idx"
int build_state_index(const char* text_name);            // "etats.idx"
int build_country_index(const char* text_name);          // "pays.idx"

// The keys that the state and country indexes hold for a line of
// "etats.txt" (the country code, then the state code: 4 characters) and of
// "pays.txt" (the country code: 2 characters), NUL-terminated. A lookup
// that reads a line at a stored offset checks it against these.
void state_line_key(const TextLine& line, char key[5]);
void country_line_key(const TextLine& line, char key[3]);
