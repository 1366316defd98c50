// Writing the station list and the country list of an import, in the
// layout the file builders read (data/station_line.h, data/name_lines.h):
// per country a comment line, then per group its heading line, the column
// heading, its station lines and a blank line; and the details file
// (data/details_line.h), by code.
#include "importer/importer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "store/file_set.h"
#include "data/name_lines.h"
#include "data/position_field.h"
#include "store/output_file.h"
#include "store/run_files.h"
#include "data/station_line.h"

namespace {

// The elevation right-aligned in its column, or empty when unknown.
std::string_view elevation_text(int32_t metres, char (&text)[16]) {
    if (metres == DETAILS_NO_ELEVATION) return {};
    char digits[12];
    char* const end = std::to_chars(digits, digits + sizeof digits, metres).ptr;
    const size_t length = static_cast<size_t>(end - digits);
    const size_t width = std::max(length, static_cast<size_t>(STATION_ELEVATION_COLUMN.width));
    std::fill(text, text + width - length, ' ');
    std::copy(digits, end, text + (width - length));
    return {text, width};
}

// The station line of s, named name, in the group of state (empty without
// one) of country, into line (STATION_LINE_LENGTH characters and the
// newline).
void station_line(char* line, std::string_view state, std::string_view country, const ImportedStation& s,
                  std::string_view name) {
    // The sides come from the published values' signs, which a value
    // rounding to zero minutes keeps.
    char latitude[POSITION_FIELD_SIZE], longitude[POSITION_FIELD_SIZE], elevation[16];
    const int lat_length = latitude_field(s.latitude, s.sides & STATION_SOUTH, latitude);
    const int lon_length = longitude_field(s.longitude, s.sides & STATION_WEST, longitude);
    format_station_line({state, name, station_code(s), station_iata(s),
                         std::string_view(latitude, static_cast<size_t>(lat_length)),
                         std::string_view(longitude, static_cast<size_t>(lon_length)), country,
                         elevation_text(s.elevation_m, elevation)},
                        line);
}

// The station list's text in pieces, in order, each handed to put.
template <typename Put>
void station_list_pieces(const ImportedLists& lists, Put&& put) {
    put("! Liste des stations aeronautiques, par pays et par etat\n"
        "! colonnes: etat, nom, code OACI, IATA, latitude, longitude, altitude, pays\n"
        "\n");
    std::string text;
    char line[STATION_LINE_LENGTH + 1];
    for (const ImportedCountry& c : lists.countries) {
        put("! " + c.name + "\n");
        for (const ImportedGroup& g : c.groups) {
            text.clear();
            format_station_heading(g.heading, g.state.empty() ? c.code : c.code + "-" + g.state, text);
            text += STATION_COLUMN_HEADING;
            put(text);
            const std::span<const ImportedStation> stations = import_group_stations(lists, g);
            constexpr size_t AHEAD = 8;  // records asked for before they are read
            for (size_t i = 0; i < stations.size(); ++i) {
                if (i + AHEAD < stations.size()) import_details_prefetch(lists.details, stations[i + AHEAD].details);
                char name[17];
                const size_t length = import_details_short_name(lists.details, stations[i].details, name);
                station_line(line, g.state, c.code, stations[i], std::string_view(name, length));
                put(std::string_view(line, sizeof line));
            }
            put("\n");
        }
    }
}

// A file written from its pieces (gathered by the output file's buffer),
// without its whole text held.
template <typename Pieces>
bool write_pieces(const char* name, Pieces pieces, CreationRun& run) {
    OutputFile out;
    if (!output_open(name, out, &run)) return false;
    pieces([&](std::string_view piece) { output_write(out, piece.data(), piece.size()); });
    return output_commit(out) == 1;
}

// The stations' places in lists.stations, by code (a code stands once),
// sorted in their one array: the details are written while the stations
// and their records are all held.
std::vector<uint32_t> by_code(const std::vector<ImportedStation>& stations) {
    std::vector<uint32_t> order(stations.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto key = [&](uint32_t i) {
        const char* c = stations[i].code;
        return static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8 | static_cast<unsigned char>(c[3]);
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    return order;
}

// The details file's pieces in order, each handed to put: the header, then
// the stations' lines by code.
template <typename Put>
void details_pieces(const ImportedLists& lists, Put&& put) {
    const std::vector<uint32_t> order = by_code(lists.stations);
    put(std::string_view(DETAILS_HEADER));
    std::string line;
    DetailsScratch scratch;
    constexpr size_t AHEAD = 8;  // records asked for before they are read
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + AHEAD < order.size()) {
            const ImportedStation& ahead = lists.stations[order[i + AHEAD]];
            __builtin_prefetch(&ahead);
            import_details_prefetch(lists.details, ahead.details);
        }
        line.clear();
        import_details_line(lists.details, lists.stations[order[i]], line, scratch);
        put(line);
    }
}

}  // namespace

std::string import_station_list_text(const ImportedLists& lists) {
    std::string out;
    station_list_pieces(lists, [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::string import_country_list_text(const ImportedLists& lists) {
    std::string out;
    for (const ImportedCountryName& n : lists.country_names) format_country_line(n.name, n.code, out);
    return out;
}

std::string import_details_text(const ImportedLists& lists) {
    std::string out;
    details_pieces(lists, [&](std::string_view piece) { out.append(piece); });
    return out;
}

int import_write_lists(const ImportedLists& lists, CreationRun* in_run) {
    CreationRun own;
    const bool own_run = !run_files_open(in_run);
    if (own_run && run_files_begin(own) != 1) return 0;
    CreationRun& run = own_run ? own : *in_run;
    const auto station_list = [&](auto&& put) { station_list_pieces(lists, put); };
    const auto country_list = [&](auto&& put) { put(import_country_list_text(lists)); };
    const auto details = [&](auto&& put) { details_pieces(lists, put); };
    bool ok = write_pieces(STATION_LIST_FILE, station_list, run) && write_pieces(COUNTRY_FILE, country_list, run) &&
              write_pieces(DETAILS_FILE, details, run);
    if (own_run) {
        if (ok)
            ok = run_files_commit(run) == 1;
        else
            run_files_abandon(run);
    }
    return ok ? 1 : 0;
}
