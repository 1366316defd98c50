// The set of files that the creation runs build and the searches read: their
// fixed names in the data folder, and the five indexes with the text file
// and the key each indexes. The builders, the lookups, the creation runs'
// file set and the checks for missing files all read them here.
#pragma once

#include <array>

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
// Each airport's full name, city, IATA code and elevation, written by an import.
inline constexpr const char* DETAILS_FILE = "aeroports_details.txt";

// The key that an index holds for a line of its text file, NUL-terminated
// (at most LINE_KEY_MAX characters).
using LineKey = void (*)(const TextLine& line, char* key);
inline constexpr int LINE_KEY_MAX = 4;

// The OACI code of an airport line (characters 20 to 23: 4 characters).
void code_line_key(const TextLine& line, char key[5]);
// The country code (the two characters before the newline), then the state
// code (characters 0 and 1): 4 characters, of an airport line or a line of
// "etats.txt" alike.
void state_line_key(const TextLine& line, char key[5]);
// The country code alone (the two characters before the newline): 2
// characters, of an airport line or a line of "pays.txt" alike.
// A lookup that reads a line at a stored offset checks it against these.
void country_line_key(const TextLine& line, char key[3]);

// The five indexes: what each is called, the text file whose lines it
// indexes, and its key.
struct IndexFormat {
    const char* index_name;  // the index file
    const char* text_name;   // the text file it indexes (the value is a line's offset)
    int key_length;          // characters of the key
    LineKey line_key;        // the key of a line of text_name
};

enum IndexKind { INDEX_CODE, INDEX_AIRPORT_STATE, INDEX_AIRPORT_COUNTRY, INDEX_STATE, INDEX_COUNTRY, INDEX_KINDS };

inline constexpr IndexFormat INDEX_FORMATS[INDEX_KINDS] = {
    {CODE_INDEX_FILE, AIRPORT_FILE, 4, code_line_key},
    {AIRPORT_STATE_INDEX_FILE, AIRPORT_FILE, 4, state_line_key},
    {AIRPORT_COUNTRY_INDEX_FILE, AIRPORT_FILE, 2, country_line_key},
    {STATE_INDEX_FILE, STATE_FILE, 4, state_line_key},
    {COUNTRY_INDEX_FILE, COUNTRY_FILE, 2, country_line_key},
};

// The index files alone, by kind, as INDEX_FORMATS names them. Taken from the
// table at compile time, so that code that names the files only (the runs'
// journal and recovery) does not link the key functions of the line formats.
inline constexpr std::array<const char*, INDEX_KINDS> INDEX_FILES = [] {
    std::array<const char*, INDEX_KINDS> names{};
    for (int kind = 0; kind < INDEX_KINDS; ++kind) names[kind] = INDEX_FORMATS[kind].index_name;
    return names;
}();
