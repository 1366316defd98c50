// Writing the station list and the country list of an import, in the
// layout the file builders read:
//
//   ! COUNTRY NAME                                   comment line, per country
//   HEADING NAME (18)   CC or CC-SS                  heading line
//   CD  STATION ...                                  column-heading line
//   SS NAME (16)        CODE  IAT          LA MMN  LON MMW ...  CC   station lines, 83 characters
//   (blank line)                                     ends the group
//
// Station line columns (from 0): state code 0-1 (blanks without state),
// name 3-18, OACI code 20-23, IATA code 26-28, latitude 39-44 ("41 07N"),
// longitude 47-53 ("105 20W"), country code 81-82.
#include "importer/importer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/builders.h"
#include "data/output_file.h"
#include "data/run_files.h"

namespace {

constexpr size_t STATION_LINE_WIDTH = 83;
constexpr const char* COLUMN_HEADING =
    "CD  STATION         ICAO  IAT          LAT     LONG     ELEV                    P\n";

void put(char* line, size_t at, const std::string& text, size_t width) {
    std::memcpy(line + at, text.data(), text.size() < width ? text.size() : width);
}

void station_line(std::string& out, const std::string& state, const std::string& country, const ImportedStation& s) {
    char line[STATION_LINE_WIDTH + 1];
    std::memset(line, ' ', STATION_LINE_WIDTH);
    line[STATION_LINE_WIDTH] = '\n';
    put(line, 0, state, 2);
    put(line, 3, s.name, 16);
    std::memcpy(line + 20, s.code, 4);
    put(line, 26, s.iata, 3);
    char position[16];
    const int32_t lat = std::abs(s.latitude), lon = std::abs(s.longitude);
    std::snprintf(position, sizeof position, "%02d %02d%c", lat / 60, lat % 60, s.latitude < 0 ? 'S' : 'N');
    std::memcpy(line + 39, position, 6);
    std::snprintf(position, sizeof position, "%03d %02d%c", lon / 60, lon % 60, s.longitude < 0 ? 'W' : 'E');
    std::memcpy(line + 47, position, 7);
    put(line, 81, country, 2);
    out.append(line, sizeof line);
}

void heading_line(std::string& out, const std::string& name, const std::string& code) {
    char heading[24];
    std::snprintf(heading, sizeof heading, "%-18.18s  ", name.c_str());
    out += heading;
    out += code;
    out += '\n';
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
    out.reserve((stations + 2 * lists.countries.size()) * (STATION_LINE_WIDTH + 1) + 256);
    out += "! Liste des stations aeronautiques, par pays et par etat\n";
    out += "! colonnes: etat, nom, code OACI, IATA, latitude, longitude, altitude, pays\n";
    out += "\n";
    for (const ImportedCountry& c : lists.countries) {
        out += "! " + c.name + "\n";
        for (const ImportedGroup& g : c.groups) {
            heading_line(out, g.heading, g.state.empty() ? c.code : c.code + "-" + g.state);
            out += COLUMN_HEADING;
            for (const ImportedStation& s : g.stations) station_line(out, g.state, c.code, s);
            out += "\n";
        }
    }
    return out;
}

std::string import_country_list_text(const ImportedLists& lists) {
    std::string out;
    for (const ImportedCountryName& n : lists.country_names) out += n.name + " " + n.code + "\n";
    return out;
}

int import_write_lists(const ImportedLists& lists) {
    const bool own_run = !run_files_active();
    if (own_run && run_files_begin() != 1) return 0;
    bool ok = write_file(STATION_LIST_FILE, import_station_list_text(lists)) &&
              write_file(COUNTRY_FILE, import_country_list_text(lists));
    if (own_run) {
        if (ok)
            ok = run_files_commit() == 1;
        else
            run_files_abandon();
    }
    return ok ? 1 : 0;
}
