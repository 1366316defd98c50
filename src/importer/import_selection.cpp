// The rows of the three files read and sorted out: which airports are kept,
// their codes, states and positions, grouped and ordered as the station
// list lays them out.
#include "importer/importer.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "data/name_lines.h"
#include "data/station_line.h"
#include "importer/name_cleaning.h"
#include "text/ascii.h"

// Turns the airport, country and region files into the grouped station lists of an import.
// read_all loads countries and regions first, because the airport rows are checked against both.
// Each airport row then goes through a fixed series of tests and is either counted under one
// reason for leaving it out or stored as a Kept. lay_out sorts the stored stations and builds
// countries and groups from them in a single pass. Reading from disk or from memory differs only
// in the Reader function passed to read_all.
const char* const IMPORT_TYPES[] = {"large_airport", "medium_airport", "small_airport", "heliport",
                                    "seaplane_base", "balloonport",    "closed"};
const size_t IMPORT_TYPE_COUNT = sizeof IMPORT_TYPES / sizeof IMPORT_TYPES[0];

static_assert(sizeof(ImportedStation) == 32, "a station is held without padding");

namespace {

constexpr const char* AIRPORTS_CSV = "airports.csv";
constexpr const char* COUNTRIES_CSV = "countries.csv";
constexpr const char* REGIONS_CSV = "regions.csv";

// The columns read, in the order of the fields handed to the row handlers.
enum AirportField {
    A_IDENT,
    A_TYPE,
    A_NAME,
    A_LATITUDE,
    A_LONGITUDE,
    A_COUNTRY,
    A_REGION,
    A_GPS,
    A_ICAO,
    A_IATA,
    A_ELEVATION,
    A_CITY
};
const std::vector<CsvColumn> AIRPORT_COLUMNS = {
    {"ident", true},         {"type", true},        {"name", true},          {"latitude_deg", true},
    {"longitude_deg", true}, {"iso_country", true}, {"iso_region", true},    {"gps_code", true},
    {"icao_code", false},    {"iata_code", false},  {"elevation_ft", false}, {"municipality", false},
};
enum NamedField { N_CODE, N_NAME };
const std::vector<CsvColumn> NAMED_COLUMNS = {{"code", true}, {"name", true}};

bool capital(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
// text in capitals when it is exactly length letters or digits.
bool code_of_length(const std::string& text, size_t length, char* out) {
    if (text.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = ascii_upper(text[i]);
        if (!capital(c) && !digit(c)) return false;
        out[i] = c;
    }
    out[length] = '\0';
    return true;
}

bool two_capitals(const std::string& text) { return text.size() == 2 && capital(text[0]) && capital(text[1]); }

// A decimal number (blanks around allowed) within -limit..limit.
bool coordinate(const std::string& text, double limit, double& value) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    // from_chars accepts a minus sign but no leading plus, so the plus is skipped here.
    if (begin < end && text[begin] == '+') ++begin;
    if (begin == end) return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Comparing ptr with last refuses trailing text such as "48.5N", and isfinite refuses the
    // "inf" and "nan" that from_chars can read. The limit itself is accepted.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value) && std::fabs(value) <= limit;
}

// Degrees to whole minutes, rounded to the nearest, halves away from zero.
// The product is first taken to a millionth of a minute, so that a half
// minute written in decimal degrees (0.025) rounds up whatever the binary
// error of the product.
int32_t whole_minutes(double degrees) {
    // Works on the absolute value and restores the sign at the end, so north and south round
    // alike: -33.9425 gives 2036.55 minutes, then 2037, then -2037.
    const double minutes = std::round(std::fabs(degrees) * 60.0 * 1e6) / 1e6;
    const int32_t whole = static_cast<int32_t>(std::lround(minutes));
    return degrees < 0 ? -whole : whole;
}

// An elevation in feet: a decimal number (blanks around allowed) whose
// metres fit the station list's five columns; else unknown.
void elevation(const std::string& text, int32_t& feet, int32_t& metres) {
    feet = metres = DETAILS_NO_ELEVATION;
    double value = 0;
    if (!coordinate(text, 330000, value)) return;
    const int32_t m = details_metres_of_feet(value);
    if (m < -9999 || m > 99999) return;
    feet = static_cast<int32_t>(std::lround(value));
    metres = m;
}

// What cut_name gives, as a view into name.
std::string_view cut_view(std::string_view name, size_t width) {
    name = name.substr(0, width);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

uint32_t code_key(const char* code) {
    // Four bytes fill the 32 bits exactly, so different codes never share a key: "LFPG" becomes
    // 0x4C465047.
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

struct Countries {
    std::map<std::string, std::string> names;  // code -> name as given, first row kept
};

using Reader = bool (*)(const std::string& file, const std::string& bytes, const std::vector<CsvColumn>& columns,
                        const CsvRowHandler& row, CsvError& error);

// The unnamed parameter is the bytes, ignored here; it exists so that both readers fit the Reader
// type.
bool read_from_file(const std::string& file, const std::string&, const std::vector<CsvColumn>& columns,
                    const CsvRowHandler& row, CsvError& error) {
    return csv_read_file(file.c_str(), columns, row, error);
}

bool read_from_bytes(const std::string& file, const std::string& bytes, const std::vector<CsvColumn>& columns,
                     const CsvRowHandler& row, CsvError& error) {
    return csv_read_bytes(file, bytes.data(), bytes.size(), columns, row, error);
}

// A country or region file: code to name, the first row of a code kept.
bool read_names(Reader read, const std::string& file, const std::string& bytes, bool country_codes,
                std::map<std::string, std::string>& names, CsvError& error) {
    return read(
        file, bytes, NAMED_COLUMNS,
        [&](const std::vector<std::string>& f, long) {
            // Region codes are stored unfiltered, because state_of checks their form before
            // looking them up.
            if (country_codes && !two_capitals(f[N_CODE])) return;  // no line of "pays.txt" could hold it
            names.emplace(f[N_CODE], f[N_NAME]);
        },
        error);
}

// The kept stations in chunks as they come, so that the whole is never
// copied to grow; gathered once their number is known.
struct KeptChunks {
    static constexpr size_t CHUNK = 4096;
    std::vector<std::vector<ImportedStation>> chunks;
    size_t count = 0;

    void push(const ImportedStation& s) {
        if (chunks.empty() || chunks.back().size() == CHUNK) chunks.emplace_back().reserve(CHUNK);
        chunks.back().push_back(s);
        ++count;
    }
    // Every station in out, each chunk given back once copied.
    void gather(std::vector<ImportedStation>& out) {
        out.reserve(count);
        for (std::vector<ImportedStation>& chunk : chunks) {
            out.insert(out.end(), chunk.begin(), chunk.end());
            std::vector<ImportedStation>().swap(chunk);
        }
        chunks.clear();
    }
};

uint64_t big_endian(const char* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The station list's order: country, state (none first), name (zero-padded
// to 16 bytes, so that whole words compare as the texts), code. The name's
// first 8 bytes stand in the stations; where they tie, the whole names
// are made from the records.
struct ListedBefore {
    const ImportedDetails* details;

    bool operator()(const ImportedStation& a, const ImportedStation& b) const {
        if (a.group != b.group) return a.group < b.group;
        const uint64_t a0 = big_endian(a.name_start, 8), b0 = big_endian(b.name_start, 8);
        if (a0 != b0) return a0 < b0;
        if (a.name_start[7]) {  // both names are longer than 8 bytes, or both are 8
            char a_name[17], b_name[17];
            import_details_short_name(*details, a.details, a_name);
            import_details_short_name(*details, b.details, b_name);
            const uint64_t a1 = big_endian(a_name + 8, 8), b1 = big_endian(b_name + 8, 8);
            if (a1 != b1) return a1 < b1;
        }
        return code_key(a.code) < code_key(b.code);
    }
};

std::string group_country(uint32_t group) {
    return {static_cast<char>(group >> 24), static_cast<char>(group >> 16 & 0xFF)};
}

std::string group_state(uint32_t group) {
    if (!(group >> 8 & 0xFF)) return "";
    return {static_cast<char>(group >> 8 & 0xFF), static_cast<char>(group & 0xFF)};
}

// The codes kept so far: one bit for each of the 36^4 codes of four
// capitals or digits.
struct CodesSeen {
    std::vector<bool> seen = std::vector<bool>(36 * 36 * 36 * 36);

    static size_t index(const char* code) {
        size_t at = 0;
        for (int i = 0; i < 4; ++i)
            at = at * 36 + static_cast<size_t>(digit(code[i]) ? code[i] - '0' : code[i] - 'A' + 10);
        return at;
    }
    bool has(const char* code) const { return seen[index(code)]; }
    void add(const char* code) { seen[index(code)] = true; }
};

// Two capitals as a number below 26 * 26.
size_t pair_index(const char* two) {
    return static_cast<size_t>(two[0] - 'A') * 26 + static_cast<size_t>(two[1] - 'A');
}

// The countries and the states ("CC-SS") that the country and region files
// name, to be looked up for every row.
struct KnownCodes {
    std::vector<bool> countries = std::vector<bool>(26 * 26);
    std::vector<bool> states = std::vector<bool>(26 * 26 * 26 * 26);

    KnownCodes(const std::map<std::string, std::string>& country_names,
               const std::map<std::string, std::string>& region_names) {
        for (const auto& [code, name] : country_names)
            if (two_capitals(code)) countries[pair_index(code.data())] = true;
        for (const auto& [code, name] : region_names)
            if (code.size() == 5 && two_capitals(code.substr(0, 2)) && code[2] == '-' && two_capitals(code.substr(3)))
                states[pair_index(code.data()) * 26 * 26 + pair_index(code.data() + 3)] = true;
    }
};

// The match is exact, case included; an empty list of types keeps no airport.
bool type_chosen(const std::string& type, const std::vector<std::string>& types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The state of an airport of country (2 capitals) in region into state, or
// zeros.
void state_of(const std::string& region, const std::string& country, const KnownCodes& known, char* state) {
    state[0] = state[1] = '\0';
    if (region.size() != 5 || region.compare(0, 2, country) != 0 || region[2] != '-' || !capital(region[3]) ||
        !capital(region[4]))
        return;
    if (region.compare(3, 2, country) == 0 ||
        !known.states[pair_index(country.data()) * 26 * 26 + pair_index(region.data() + 3)])
        return;
    state[0] = region[3];
    state[1] = region[4];
}

// Groups the kept stations by country and state, each group's stations by
// name then code, with the headings.
void lay_out(const std::map<std::string, std::string>& countries, const std::map<std::string, std::string>& regions,
             ImportedLists& lists) {
    std::vector<ImportedStation>& stations = lists.stations;
    std::sort(stations.begin(), stations.end(), ListedBefore{&lists.details});
    ImportReport& report = lists.report;
    for (size_t first = 0; first < stations.size();) {
        size_t end = first + 1;
        while (end < stations.size() && stations[end].group == stations[first].group) ++end;
        const std::string code = group_country(stations[first].group), state = group_state(stations[first].group);
        if (lists.countries.empty() || lists.countries.back().code != code) {
            ImportedCountry country;
            country.code = code;
            for (const ImportedCountryName& n : lists.country_names)
                if (n.code == code) country.name = n.name;
            lists.countries.push_back(std::move(country));
        }
        ImportedCountry& country = lists.countries.back();
        ImportedGroup group;
        group.state = state;
        bool changed = false;
        if (state.empty()) {
            group.heading = heading_name(clean_name(countries.at(code)), "PAYS " + code, changed);
        } else {
            const std::string name = clean_name(regions.at(code + "-" + state));
            group.heading = heading_name(name, "ETAT " + (name.empty() ? state : name), changed);
            ++report.states;
        }
        report.headings_changed += changed;
        group.first = first;
        group.count = end - first;
        country.groups.push_back(std::move(group));
        first = end;
    }
    report.countries_used = static_cast<long>(lists.countries.size());
}

bool read_all(Reader read, const ImportSources& names, const std::string* bytes, const std::vector<std::string>& types,
              ImportedLists& lists, CsvError& error) {
    lists = ImportedLists{};
    std::map<std::string, std::string> countries, regions;
    if (!read_names(read, names.countries, bytes ? bytes[1] : "", true, countries, error)) return false;
    if (!read_names(read, names.regions, bytes ? bytes[2] : "", false, regions, error)) return false;
    for (const auto& [code, name] : countries) {
        std::string cleaned = cut_name(clean_name(name), COUNTRY_NAME_MAX);
        lists.country_names.push_back({code, cleaned.empty() ? code : cleaned});
    }
    lists.report.countries = static_cast<long>(lists.country_names.size());

    ImportReport& report = lists.report;
    CodesSeen codes;
    KnownCodes known(countries, regions);
    KeptChunks kept;
    const bool ok = read(
        names.airports, bytes ? bytes[0] : "", AIRPORT_COLUMNS,
        [&](const std::vector<std::string>& f, long) {
            ++report.rows;
            if (!type_chosen(f[A_TYPE], types)) {
                ++report.left_type;
                return;
            }
            ImportedStation k{};
            char code[5], iata[4];
            if (!code_of_length(f[A_ICAO], 4, code) && !code_of_length(f[A_GPS], 4, code) &&
                !code_of_length(f[A_IDENT], 4, code)) {
                ++report.left_no_code;
                return;
            }
            if (codes.has(code)) {
                ++report.left_duplicate;
                return;
            }
            if (!two_capitals(f[A_COUNTRY]) || !known.countries[pair_index(f[A_COUNTRY].data())]) {
                ++report.left_country;
                return;
            }
            double latitude = 0, longitude = 0;
            if (!coordinate(f[A_LATITUDE], 90, latitude) || !coordinate(f[A_LONGITUDE], 180, longitude)) {
                ++report.left_position;
                return;
            }
            codes.add(code);
            std::memcpy(k.code, code, sizeof k.code);
            if (!code_of_length(f[A_IATA], 3, iata)) iata[0] = '\0';
            std::memcpy(k.iata, iata, sizeof k.iata);                      // zeros after an empty one
            k.latitude = static_cast<int16_t>(whole_minutes(latitude));    // within 90 * 60
            k.longitude = static_cast<int16_t>(whole_minutes(longitude));  // within 180 * 60
            k.sides = static_cast<uint8_t>((latitude < 0 ? STATION_SOUTH : 0) | (longitude < 0 ? STATION_WEST : 0));
            int32_t feet = 0;
            elevation(f[A_ELEVATION], feet, k.elevation_m);
            // A name that folds to nothing (emoji, a script ICU cannot make
            // Latin) takes its city's name, else its code.
            const std::string name = clean_name(f[A_NAME]);
            const std::string city = clean_name(f[A_CITY]);
            std::string_view short_name = cut_view(name, STATION_NAME_COLUMN.width);
            if (short_name.empty()) {
                ++report.names_replaced;
                short_name = city.empty() ? std::string_view(code) : cut_view(city, STATION_NAME_COLUMN.width);
            }
            short_name.substr(0, sizeof k.name_start).copy(k.name_start, sizeof k.name_start);  // zeros after it
            char state[2];
            state_of(f[A_REGION], f[A_COUNTRY], known, state);
            const char group[4] = {f[A_COUNTRY][0], f[A_COUNTRY][1], state[0], state[1]};
            k.group = static_cast<uint32_t>(big_endian(group, 4));
            k.details = import_details_add(lists.details, {code, iata, feet, k.elevation_m, f[A_TYPE], short_name, name,
                                                           city, f[A_NAME], f[A_CITY]});
            kept.push(k);
        },
        error);
    // The tables of the rows, given back before the stations are gathered.
    codes.seen = std::vector<bool>();
    known.states = std::vector<bool>();
    if (!ok) return false;
    report.written = static_cast<long>(kept.count);
    kept.gather(lists.stations);
    lay_out(countries, regions, lists);
    countries.clear();
    regions.clear();
    // What the reading held and gave back (the names, the tables, the
    // fields) lies between the blocks still held: handed back to the
    // system, which counts it in the process's memory until then.
    ::malloc_trim(0);
    return true;
}

}  // namespace

std::span<const ImportedStation> import_group_stations(const ImportedLists& lists, const ImportedGroup& group) {
    return std::span<const ImportedStation>(lists.stations).subspan(group.first, group.count);
}

std::string import_station_name(const ImportedLists& lists, const ImportedStation& station) {
    char name[17];
    return std::string(name, import_details_short_name(lists.details, station.details, name));
}

bool import_parse_types(const std::string& list, std::vector<std::string>& types, std::string& error) {
    types.clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = list.find(',', at);
        // Blanks are not trimmed, so "heliport, closed" fails on " closed". An empty list or a
        // trailing comma yields an empty type, which is refused too; substr accepts a start equal
        // to the size.
        const std::string type = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool known = false;
        for (size_t i = 0; i < IMPORT_TYPE_COUNT; ++i) known = known || type == IMPORT_TYPES[i];
        if (!known) {
            std::string all;
            for (size_t i = 0; i < IMPORT_TYPE_COUNT; ++i) all += std::string(i ? ", " : "") + IMPORT_TYPES[i];
            error = (type.empty() ? std::string("type vide dans la liste \"") + list + "\""
                                  : "type inconnu : \"" + type + "\"") +
                    " (types : " + all + ")";
            // The types accepted before the bad one stay in types.
            return false;
        }
        // A repeated type is dropped silently, keeping the order of first appearance.
        if (!type_chosen(type, types)) types.push_back(type);
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

bool import_read(const ImportSources& sources, const std::vector<std::string>& types, ImportedLists& lists,
                 CsvError& error) {
    return read_all(read_from_file, sources, nullptr, types, lists, error);
}

bool import_read_bytes(const std::string& airports, const std::string& countries, const std::string& regions,
                       const std::vector<std::string>& types, ImportedLists& lists, CsvError& error) {
    // The order must match the indexes used in read_all.
    const std::string bytes[3] = {airports, countries, regions};
    // No file is opened here; the names serve only to label errors.
    return read_all(read_from_bytes, {AIRPORTS_CSV, COUNTRIES_CSV, REGIONS_CSV}, bytes, types, lists, error);
}
