// The rows of the three files read and sorted out: which airports are kept,
// their codes, states and positions, grouped and ordered as the station
// list lays them out.
#include "importer/importer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

#include "data/name_lines.h"
#include "data/station_line.h"
#include "importer/name_cleaning.h"

const char* const IMPORT_TYPES[] = {"large_airport", "medium_airport", "small_airport", "heliport",
                                    "seaplane_base", "balloonport",    "closed"};
const size_t IMPORT_TYPE_COUNT = sizeof IMPORT_TYPES / sizeof IMPORT_TYPES[0];

namespace {

constexpr const char* AIRPORTS_CSV = "airports.csv";
constexpr const char* COUNTRIES_CSV = "countries.csv";
constexpr const char* REGIONS_CSV = "regions.csv";

// The columns read, in the order of the fields handed to the row handlers.
enum AirportField {
    A_IDENT, A_TYPE, A_NAME, A_LATITUDE, A_LONGITUDE, A_COUNTRY, A_REGION, A_GPS, A_ICAO, A_IATA, A_ELEVATION, A_CITY
};
const std::vector<CsvColumn> AIRPORT_COLUMNS = {
    {"ident", true},         {"type", true},        {"name", true},       {"latitude_deg", true},
    {"longitude_deg", true}, {"iso_country", true}, {"iso_region", true}, {"gps_code", true},
    {"icao_code", false},    {"iata_code", false},  {"elevation_ft", false}, {"municipality", false},
};
enum NamedField { N_CODE, N_NAME };
const std::vector<CsvColumn> NAMED_COLUMNS = {{"code", true}, {"name", true}};

bool capital(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text in capitals when it is exactly length letters or digits.
bool code_of_length(const std::string& text, size_t length, char* out) {
    if (text.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = upper(text[i]);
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
    if (begin < end && text[begin] == '+') ++begin;
    if (begin == end) return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value) && std::fabs(value) <= limit;
}

// Degrees to whole minutes, rounded to the nearest, halves away from zero.
// The product is first taken to a millionth of a minute, so that a half
// minute written in decimal degrees (0.025) rounds up whatever the binary
// error of the product.
int32_t whole_minutes(double degrees) {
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

// Copies text, at most size - 1 bytes, NUL-terminated.
void copy_text(char* out, size_t size, const std::string& text) {
    const size_t length = std::min(text.size(), size - 1);
    text.copy(out, length);
    out[length] = '\0';
}

uint32_t code_key(const char* code) {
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
            if (country_codes && !two_capitals(f[N_CODE])) return;  // no line of "pays.txt" could hold it
            names.emplace(f[N_CODE], f[N_NAME]);
        },
        error);
}

// A station waiting for its group, with its place in the station list as
// one key compared by whole words: the country and the state (none: zeros,
// before any state), the name padded with zeros to 16 bytes, the code. Its
// order is that of the texts compared byte by byte.
struct Kept {
    uint64_t key[3];
    ImportedStation station;
};

uint64_t big_endian(const char* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The key of station in country (2 capitals) and state (2 capitals or
// empty); the station's name is zero-padded.
void set_key(Kept& k, const std::string& country, const std::string& state) {
    char group[4] = {country[0], country[1], state.empty() ? '\0' : state[0], state.empty() ? '\0' : state[1]};
    const char* name = k.station.name;
    k.key[0] = big_endian(group, 4) << 32 | big_endian(name, 4);
    k.key[1] = big_endian(name + 4, 8);
    k.key[2] = big_endian(name + 12, 4) << 32 | code_key(k.station.code);
}

std::string key_country(const Kept& k) {
    return {static_cast<char>(k.key[0] >> 56), static_cast<char>(k.key[0] >> 48 & 0xFF)};
}

std::string key_state(const Kept& k) {
    if (!(k.key[0] >> 40 & 0xFF)) return "";
    return {static_cast<char>(k.key[0] >> 40 & 0xFF), static_cast<char>(k.key[0] >> 32 & 0xFF)};
}

uint64_t key_group(const Kept& k) { return k.key[0] >> 32; }

bool type_chosen(const std::string& type, const std::vector<std::string>& types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The state of an airport of country in region, or empty.
std::string state_of(const std::string& region, const std::string& country,
                     const std::map<std::string, std::string>& regions) {
    if (region.size() != 5 || region.compare(0, 2, country) != 0 || region[2] != '-' || !capital(region[3]) ||
        !capital(region[4]))
        return "";
    const std::string state = region.substr(3);
    if (state == country || regions.find(region) == regions.end()) return "";
    return state;
}

// Groups the kept stations by country and state, each group's stations by
// name then code, with the headings.
void lay_out(std::vector<Kept>& kept, const std::map<std::string, std::string>& countries,
             const std::map<std::string, std::string>& regions, ImportedLists& lists) {
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
        return a.key[2] < b.key[2];
    });
    ImportReport& report = lists.report;
    for (size_t first = 0; first < kept.size();) {
        size_t end = first + 1;
        while (end < kept.size() && key_group(kept[end]) == key_group(kept[first])) ++end;
        const std::string code = key_country(kept[first]), state = key_state(kept[first]);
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
        group.stations.reserve(end - first);
        for (size_t i = first; i < end; ++i) group.stations.push_back(kept[i].station);
        country.groups.push_back(std::move(group));
        first = end;
    }
    report.countries_used = static_cast<long>(lists.countries.size());
    std::vector<Kept>().swap(kept);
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
    std::unordered_set<uint32_t> codes;
    std::vector<Kept> kept;
    std::string line;  // a details line being made
    const bool ok = read(
        names.airports, bytes ? bytes[0] : "", AIRPORT_COLUMNS,
        [&](const std::vector<std::string>& f, long) {
            ++report.rows;
            if (!type_chosen(f[A_TYPE], types)) {
                ++report.left_type;
                return;
            }
            Kept k{};
            char* code = k.station.code;
            if (!code_of_length(f[A_ICAO], 4, code) && !code_of_length(f[A_GPS], 4, code) &&
                !code_of_length(f[A_IDENT], 4, code)) {
                ++report.left_no_code;
                return;
            }
            if (codes.count(code_key(code))) {
                ++report.left_duplicate;
                return;
            }
            if (!two_capitals(f[A_COUNTRY]) || countries.find(f[A_COUNTRY]) == countries.end()) {
                ++report.left_country;
                return;
            }
            double latitude = 0, longitude = 0;
            if (!coordinate(f[A_LATITUDE], 90, latitude) || !coordinate(f[A_LONGITUDE], 180, longitude)) {
                ++report.left_position;
                return;
            }
            codes.insert(code_key(code));
            if (!code_of_length(f[A_IATA], 3, k.station.iata)) k.station.iata[0] = '\0';
            k.station.latitude = whole_minutes(latitude);
            k.station.longitude = whole_minutes(longitude);
            k.station.south = latitude < 0;
            k.station.west = longitude < 0;
            int32_t feet = 0;
            elevation(f[A_ELEVATION], feet, k.station.elevation_m);
            // A name that folds to nothing (emoji, a script ICU cannot make
            // Latin) takes its city's name, else its code.
            const std::string name = clean_name(f[A_NAME]);
            const std::string city = clean_name(f[A_CITY]);
            std::string short_name = cut_name(name, STATION_NAME_COLUMN.width);
            if (short_name.empty()) {
                ++report.names_replaced;
                short_name = city.empty() ? std::string(code) : cut_name(city, STATION_NAME_COLUMN.width);
            }
            copy_text(k.station.name, sizeof k.station.name, short_name);
            set_key(k, f[A_COUNTRY], state_of(f[A_REGION], f[A_COUNTRY], regions));
            line.clear();
            format_details_line({code, k.station.iata, feet, k.station.elevation_m, f[A_TYPE], short_name, name, city,
                                 f[A_NAME], f[A_CITY]},
                                line);
            k.station.details = import_details_add(lists.details, line);
            kept.push_back(k);
        },
        error);
    if (!ok) return false;
    report.written = static_cast<long>(kept.size());
    lay_out(kept, countries, regions, lists);
    return true;
}

}  // namespace

uint32_t import_details_add(ImportedDetails& details, std::string_view line) {
    // Blocks of 256 KiB: a handful of allocations for a whole import, and
    // at most one block's tail unused.
    constexpr size_t BLOCK = 256 * 1024;
    if (details.blocks.empty() || details.blocks.back().capacity() - details.blocks.back().size() < line.size()) {
        details.blocks.emplace_back().reserve(std::max(BLOCK, line.size()));
        details.starts.push_back(details.size);
    }
    const uint32_t at = details.size;
    details.blocks.back().append(line);
    details.size += static_cast<uint32_t>(line.size());
    return at;
}

std::string_view import_details_line(const ImportedDetails& details, uint32_t at) {
    const size_t block =
        static_cast<size_t>(std::upper_bound(details.starts.begin(), details.starts.end(), at) - details.starts.begin()) -
        1;
    const std::string_view text = details.blocks[block];
    const size_t from = at - details.starts[block];
    const size_t end = text.find('\n', from);
    return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end + 1 - from);
}

bool import_parse_types(const std::string& list, std::vector<std::string>& types, std::string& error) {
    types.clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = list.find(',', at);
        const std::string type = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool known = false;
        for (size_t i = 0; i < IMPORT_TYPE_COUNT; ++i) known = known || type == IMPORT_TYPES[i];
        if (!known) {
            std::string all;
            for (size_t i = 0; i < IMPORT_TYPE_COUNT; ++i) all += std::string(i ? ", " : "") + IMPORT_TYPES[i];
            error = (type.empty() ? std::string("type vide dans la liste \"") + list + "\""
                                  : "type inconnu : \"" + type + "\"") +
                    " (types : " + all + ")";
            return false;
        }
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
    const std::string bytes[3] = {airports, countries, regions};
    return read_all(read_from_bytes, {AIRPORTS_CSV, COUNTRIES_CSV, REGIONS_CSV}, bytes, types, lists, error);
}
