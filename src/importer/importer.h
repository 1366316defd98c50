// The importer of the open airport data set: its three CSV files
// ("airports.csv", "countries.csv", "regions.csv") made into the station
// list "aeroports_base.txt" and the country list "pays.txt", which the
// creation runs then build from.
//
// What is kept: an airport whose type is among the chosen ones, that has a
// code (the first of icao_code, gps_code, ident that is four letters or
// digits, in capitals) no earlier airport kept, whose country stands in the
// country file and whose position is a real one. It belongs to a state when
// its region is its country's code, a hyphen and two capitals other than the
// country code, and the region file names it; else to its country's group
// without a state.
//
// What it keeps of a station: its name cut to 16 characters (a name that
// folds to nothing takes its city's, else its code), the hemisphere letters
// from the signs of the published values (a longitude of -0.0064 is "000
// 00W"), the elevation in metres as the station lists hold it (feet * 0.3048
// truncated toward zero); and, for the details file, its IATA code,
// elevations, type, full name and city, folded and as published.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/details_line.h"
#include "importer/csv_reader.h"

struct CreationRun;

// The airport types of the data set, and those kept when none are chosen.
extern const char* const IMPORT_TYPES[];
extern const size_t IMPORT_TYPE_COUNT;
inline constexpr const char* IMPORT_DEFAULT_TYPES = "large_airport,medium_airport,small_airport";

// Reads a comma-separated list of types into types. False with error set
// (in French) for an empty list, an empty item or an unknown type.
bool import_parse_types(const std::string& list, std::vector<std::string>& types, std::string& error);

// One airport kept, as its station line shows it. Its name stands in its
// details record (import_station_name), the first 8 bytes of it here too
// for the station list's order. 32 bytes, laid out without padding: the
// whole set is held until the lists are written.
struct ImportedStation {
    uint32_t group;       // its country's code then its state's (zeros: none), 4 bytes big-endian
    char name_start[8];   // the name's first 8 bytes, zeros after a shorter one
    char code[4];         // the OACI code, 4 capitals or digits
    char iata[3];         // 3 capitals or digits, or zeros
    uint8_t sides;        // STATION_SOUTH, STATION_WEST: the published values' signs
    int16_t latitude;     // whole minutes, negative south
    int16_t longitude;    // whole minutes, negative west
    int32_t elevation_m;  // metres, DETAILS_NO_ELEVATION when unknown
    uint32_t details;     // where its record stands in ImportedLists::details
};

// The bits of ImportedStation::sides: the published latitude or longitude
// was negative (even when it rounds to 0).
inline constexpr uint8_t STATION_SOUTH = 1;
inline constexpr uint8_t STATION_WEST = 2;

inline std::string_view station_code(const ImportedStation& s) { return {s.code, 4}; }
inline std::string_view station_iata(const ImportedStation& s) { return {s.iata, s.iata[0] ? 3u : 0u}; }

// The details of the stations in the order read, each a compact record
// from which its details line is made again when written, with its
// station: what can be told from the rest (the code, the IATA code and the
// elevation in metres, which the station holds; the type among
// IMPORT_TYPES, a name or city in ASCII capitals that is the published one
// in capitals, a short name that is the start of the name) is not kept
// twice. The records stand in blocks never
// moved once filled (no copy of the whole as it grows); a record never
// straddles two blocks.
struct ImportedDetails {
    std::vector<std::string> blocks;
    std::vector<uint32_t> starts;  // the offset of each block's first byte
    uint32_t size = 0;             // bytes held
};

// Appends the record of fields, but for the code, the IATA code and the
// elevation in metres, which the station's line takes from the station;
// where it stands, for import_details_line.
uint32_t import_details_add(ImportedDetails& details, const DetailsFields& fields);

// The name of the station whose record is at at (cleaned, at most 16
// characters, never empty) into name, zeros after it; its length.
size_t import_details_short_name(const ImportedDetails& details, uint32_t at, char (&name)[17]);

// Asks for the record at at to be brought into the cache: the records are
// read in another order than they were written.
void import_details_prefetch(const ImportedDetails& details, uint32_t at);

// Where import_details_line makes the texts it does not keep, reused from
// one line to the next.
struct DetailsScratch {
    std::string name, city;
};

// Appends to line the details line of station (its record in details),
// its newline included, as format_details_line makes it.
void import_details_line(const ImportedDetails& details, const ImportedStation& station, std::string& line,
                         DetailsScratch& scratch);

// The stations of one state, or of a country without state (state empty).
struct ImportedGroup {
    std::string state;    // 2 capitals, or empty
    std::string heading;  // the heading's name, at most 18 characters
    size_t first = 0;     // its stations, by name then code: ImportedLists::stations from first
    size_t count = 0;
};

// A country with airports: its groups, the one without state first, then
// the states by code.
struct ImportedCountry {
    std::string code;  // 2 capitals
    std::string name;  // as "pays.txt" has it
    std::vector<ImportedGroup> groups;
};

// A line of "pays.txt".
struct ImportedCountryName {
    std::string code;  // 2 capitals
    std::string name;  // cleaned, at most 84 characters, never empty
};

// What the import counted.
struct ImportReport {
    long rows = 0;              // rows of the airport file
    long written = 0;           // airports kept
    long left_type = 0;         // rows left out: type not chosen
    long left_no_code = 0;      // no four-character code
    long left_duplicate = 0;    // code kept already by an earlier row
    long left_country = 0;      // country not two capitals or unknown
    long left_position = 0;     // latitude or longitude not a number in range
    long headings_changed = 0;  // heading names changed to be read as headings
    long names_replaced = 0;    // names that fold to nothing, given the city's name or the code
    long states = 0;            // state groups written
    long countries = 0;         // lines of "pays.txt"
    long countries_used = 0;    // countries with airports
};

// Everything the two lists hold.
struct ImportedLists {
    std::vector<ImportedCountry> countries;          // with airports, by code
    std::vector<ImportedStation> stations;           // every station kept, in the station list's order
    std::vector<ImportedCountryName> country_names;  // every country of the country file, by code
    ImportedDetails details;                         // the details records of the stations, in the order read
    ImportReport report;
};

// The stations of group, one of lists' groups.
std::span<const ImportedStation> import_group_stations(const ImportedLists& lists, const ImportedGroup& group);

// The station's name as its station line shows it: cleaned, at most 16
// characters, never empty.
std::string import_station_name(const ImportedLists& lists, const ImportedStation& station);

// The three files' names.
struct ImportSources {
    std::string airports;
    std::string countries;
    std::string regions;
};

// Reads the three files into lists. False with error set when a file
// cannot be read or is not CSV as described; nothing is written.
bool import_read(const ImportSources& sources, const std::vector<std::string>& types, ImportedLists& lists,
                 CsvError& error);

// The same over the three files' bytes in memory (the fuzz target's way);
// the names in errors are the files' usual names.
bool import_read_bytes(const std::string& airports, const std::string& countries, const std::string& regions,
                       const std::vector<std::string>& types, ImportedLists& lists, CsvError& error);

// Writes "aeroports_base.txt", "pays.txt" and "aeroports_details.txt" from
// lists, replaced together
// or not at all: for an open creation run (run) the three are left complete
// under their temporary names for the run's commit, which replaces them with
// its other files (on failure the caller abandons the run); without one they
// make a run of their own. 1 on success; 0 when any cannot be written (the
// old files are then still in place).
int import_write_lists(const ImportedLists& lists, CreationRun* run = nullptr);

// The text of the two lists and of the details file, as import_write_lists
// writes them.
std::string import_station_list_text(const ImportedLists& lists);
std::string import_country_list_text(const ImportedLists& lists);
std::string import_details_text(const ImportedLists& lists);
