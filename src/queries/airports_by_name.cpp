// The search by name: one pass over "aeroports.txt", read as the builders
// read it, each line's details found by its code.
#include "queries/airports_by_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "store/file_set.h"
#include "data/text_lines.h"
#include "queries/airport_text.h"
#include "text/ascii.h"

namespace {

bool holds(std::string_view name, const std::string& wanted) {
    return ascii_upper_text(name).find(wanted) != std::string::npos;
}

}  // namespace

QueryStatus query_airports_by_name(const char* text, const DetailsFile* details, std::vector<AirportLine>& found) {
    found.clear();
    FILE* file = text_file_open(AIRPORT_FILE);
    if (!file) return QUERY_FILE_MISSING;
    const std::string wanted = ascii_upper_text(text ? text : "");
    // The details whose full name or city holds the text, found in one
    // search of the whole file; each counts for the airport line of its code
    // and name.
    const std::vector<DetailsFile::Start> named =
        details ? details_holding(*details, wanted) : std::vector<DetailsFile::Start>{};
    TextLine line;
    while (text_line_read(file, line)) {
        AirportLine airport;
        airport_line_parse(line.buffer, line.length, airport);
        bool holding = holds(airport_name(airport), wanted);
        if (!holding && !named.empty() && std::strlen(airport.code) == 4) {
            const uint32_t code = details_code_number(airport.code);
            auto at = std::lower_bound(named.begin(), named.end(), code,
                                       [](const DetailsFile::Start& s, uint32_t c) { return s.code < c; });
            for (; !holding && at != named.end() && at->code == code; ++at)
                holding = details_of_airport(*details, *at, airport);
        }
        if (holding) found.push_back(airport);
    }
    std::fclose(file);
    return found.empty() ? QUERY_NOT_FOUND : QUERY_FOUND;
}

// The country text file and its index are both listed because the headings' names are looked up
// through the pair.
std::vector<std::string> name_search_files_missing() {
    std::vector<std::string> missing;
    const IndexFormat& countries = INDEX_FORMATS[INDEX_COUNTRY];
    for (const char* name : {AIRPORT_FILE, countries.text_name, countries.index_name})
        if (!text_file_exists(name)) missing.emplace_back(name);
    return missing;
}
