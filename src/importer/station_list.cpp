// Writing the station list and the country list of an import, in the
// layout the file builders read (data/station_line.h, data/name_lines.h):
// per country a comment line, then per group its heading line, the column
// heading, its station lines and a blank line; and the details file
// (data/details_line.h), by code.
#include "importer/importer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/builders.h"
#include "data/name_lines.h"
#include "data/output_file.h"
#include "data/run_files.h"
#include "data/station_line.h"

namespace {

// The station line of s, in the group of state (empty without one) of
// country.
void station_line(std::string& out, const std::string& state, const std::string& country, const ImportedStation& s) {
    char latitude[16], longitude[16];
    const int32_t lat = std::abs(s.latitude), lon = std::abs(s.longitude);
    // The side from the published value's sign, which a value rounding to
    // zero minutes keeps.
    std::snprintf(latitude, sizeof latitude, "%02d %02d%c", lat / 60, lat % 60, s.south ? 'S' : 'N');
    std::snprintf(longitude, sizeof longitude, "%03d %02d%c", lon / 60, lon % 60, s.west ? 'W' : 'E');
    char elevation[16] = "";
    if (s.elevation_m != DETAILS_NO_ELEVATION)
        std::snprintf(elevation, sizeof elevation, "%*d", STATION_ELEVATION_COLUMN.width, s.elevation_m);
    char line[STATION_LINE_LENGTH + 1];
    format_station_line({state, s.name, s.code, s.iata, latitude, longitude, country, elevation}, line);
    out.append(line, sizeof line);
}

bool write_file(const char* name, const std::string& text) {
    OutputFile out;
    if (!output_open(name, out)) return false;
    output_write(out, text.data(), text.size());
    return output_commit(out) == 1;
}

}  // namespace

std::string import_station_list_text(const ImportedLists& lists) {
    std::string out;
    size_t stations = 0;
    for (const ImportedCountry& c : lists.countries)
        for (const ImportedGroup& g : c.groups) stations += g.stations.size() + 3;
    out.reserve((stations + 2 * lists.countries.size()) * (STATION_LINE_LENGTH + 1) + 256);
    out += "! Liste des stations aeronautiques, par pays et par etat\n";
    out += "! colonnes: etat, nom, code OACI, IATA, latitude, longitude, altitude, pays\n";
    out += "\n";
    for (const ImportedCountry& c : lists.countries) {
        out += "! " + c.name + "\n";
        for (const ImportedGroup& g : c.groups) {
            format_station_heading(g.heading, g.state.empty() ? c.code : c.code + "-" + g.state, out);
            out += STATION_COLUMN_HEADING;
            for (const ImportedStation& s : g.stations) station_line(out, g.state, c.code, s);
            out += "\n";
        }
    }
    return out;
}

std::string import_country_list_text(const ImportedLists& lists) {
    std::string out;
    for (const ImportedCountryName& n : lists.country_names) format_country_line(n.name, n.code, out);
    return out;
}

namespace {

// The details file's pieces in order, each handed to put: the header, then
// the stations' lines by code.
template <typename Put>
void details_pieces(const ImportedLists& lists, Put put) {
    std::vector<std::pair<std::string_view, uint32_t>> order;  // (code, offset of the line)
    for (const ImportedCountry& c : lists.countries)
        for (const ImportedGroup& g : c.groups)
            for (const ImportedStation& s : g.stations) order.emplace_back(s.code, s.details);
    std::sort(order.begin(), order.end());
    put(std::string_view(DETAILS_HEADER));
    const std::string_view all = lists.details;
    for (const auto& [code, at] : order) {
        const size_t end = all.find('\n', at);
        put(all.substr(at, end == std::string_view::npos ? std::string_view::npos : end + 1 - at));
    }
}

// The details file written piece by piece, without a copy of it whole.
bool write_details(const ImportedLists& lists) {
    OutputFile out;
    if (!output_open(DETAILS_FILE, out)) return false;
    details_pieces(lists, [&](std::string_view piece) { output_write(out, piece.data(), piece.size()); });
    return output_commit(out) == 1;
}

}  // namespace

std::string import_details_text(const ImportedLists& lists) {
    std::string out;
    out.reserve(lists.details.size() + 512);
    details_pieces(lists, [&](std::string_view piece) { out.append(piece); });
    return out;
}

int import_write_lists(const ImportedLists& lists) {
    const bool own_run = !run_files_active();
    if (own_run && run_files_begin() != 1) return 0;
    bool ok = write_file(STATION_LIST_FILE, import_station_list_text(lists)) &&
              write_file(COUNTRY_FILE, import_country_list_text(lists)) &&
              write_details(lists);
    if (own_run) {
        if (ok)
            ok = run_files_commit() == 1;
        else
            run_files_abandon();
    }
    return ok ? 1 : 0;
}
