// Feeds arbitrary bytes to the importer's CSV reading and name cleaning: the
// bytes split at the first two NULs into the airport, country and region
// files (the byte before the first part chooses the types). Whatever the
// bytes, a refusal names its file and says why; an import that is accepted
// accounts for every row, and its lists hold only what the station list
// builders read: names of the kept characters within their widths, codes
// of four capitals or digits, positions on the globe, lines of their
// fixed length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/details_line.h"
#include "data/name_lines.h"
#include "data/station_line.h"
#include "importer/importer.h"
#include "importer/name_cleaning.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// Only the kept characters, no blank at either end nor two in a row.
bool clean(std::string_view name) {
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool kept = capital(c) || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '/' || c == '.' ||
                          c == '\'' || c == '(' || c == ')' || c == '&';
        if (!kept || (c == ' ' && i > 0 && name[i - 1] == ' ')) return false;
    }
    return true;
}

void check_lists(const ImportedLists& lists) {
    const ImportReport& r = lists.report;
    require(r.rows == r.written + r.left_type + r.left_no_code + r.left_duplicate + r.left_country + r.left_position);
    long stations = 0, states = 0;
    std::string previous_country;
    for (const ImportedCountry& c : lists.countries) {
        require(c.code.size() == 2 && capital(c.code[0]) && capital(c.code[1]) && c.code > previous_country);
        previous_country = c.code;
        std::string previous_state;
        for (size_t g = 0; g < c.groups.size(); ++g) {
            const ImportedGroup& group = c.groups[g];
            // The group without state first, then the states in code order.
            require(group.state.empty() ? g == 0 : group.state.size() == 2 && group.state > previous_state);
            if (!group.state.empty()) ++states;
            previous_state = group.state;
            require(group.heading.size() >= 3 && group.heading.size() <= STATION_HEADING_NAME_COLUMN.width &&
                    capital(group.heading[0]) && capital(group.heading[2]) && clean(group.heading));
            require(group.count > 0);
            for (const ImportedStation& s : import_group_stations(lists, group)) {
                ++stations;
                const std::string name = import_station_name(lists, s);
                require(!name.empty() && name.size() <= STATION_NAME_COLUMN.width && clean(name));
                for (int i = 0; i < 4; ++i) require(capital(s.code[i]) || (s.code[i] >= '0' && s.code[i] <= '9'));
                require(s.latitude >= -90 * 60 && s.latitude <= 90 * 60);
                require(s.longitude >= -180 * 60 && s.longitude <= 180 * 60);
            }
        }
    }
    require(stations == r.written && states == r.states);
    for (const ImportedCountryName& n : lists.country_names)
        require(!n.name.empty() && n.name.size() <= COUNTRY_NAME_MAX && clean(n.name));
    // Every line of the station list: a comment, a heading, the column
    // heading, a station line of 83 characters, or a blank line.
    const std::string text = import_station_list_text(lists);
    size_t at = 0;
    long station_lines = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        require(end != std::string::npos);
        const std::string_view line(text.data() + at, end - at);
        if (line.size() == STATION_LINE_LENGTH) ++station_lines;
        require(line.empty() || line[0] == STATION_COMMENT_MARK || line.size() == STATION_LINE_LENGTH ||
                line.size() <= 25 || line.rfind("CD  ", 0) == 0);
        at = end + 1;
    }
    require(station_lines == r.written);
    // The details file: its header, then one line a station that reads back
    // into its ten fields, by code.
    const std::string details = import_details_text(lists);
    require(details.rfind(DETAILS_HEADER, 0) == 0);
    long details_lines = 0;
    std::string previous_code;
    for (size_t from = std::string_view(DETAILS_HEADER).size(); from < details.size();) {
        const size_t end = details.find('\n', from);
        require(end != std::string::npos);
        DetailsFields fields;
        require(details_line_parse(std::string_view(details.data() + from, end - from), fields));
        require(fields.code.size() == 4 && std::string(fields.code) > previous_code);
        previous_code = std::string(fields.code);
        ++details_lines;
        from = end + 1;
    }
    require(details_lines == r.written);
    const std::string countries = import_country_list_text(lists);
    for (size_t from = 0; from < countries.size();) {
        const size_t end = countries.find('\n', from);
        require(end != std::string::npos && end - from < COUNTRY_LINE_MAX);
        from = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The whole input as one name.
    const std::string name = clean_name(bytes);
    require(clean(name));
    // The importer's own table folds as the transliteration does.
    require(name == clean_name_by_transliteration(bytes));
    bool changed = false;
    const std::string heading = heading_name(name, "ETAT XY", changed);
    require(heading.size() >= 3 && capital(heading[0]) && capital(heading[2]));

    if (size == 0) return 0;
    std::vector<std::string> types;
    std::string type_error;
    const unsigned choice = data[0];
    std::string list;
    for (size_t i = 0; i < IMPORT_TYPE_COUNT; ++i)
        if (choice & (1u << i)) list += std::string(list.empty() ? "" : ",") + IMPORT_TYPES[i];
    require(import_parse_types(list.empty() ? IMPORT_DEFAULT_TYPES : list, types, type_error));

    std::string parts[3];
    int part = 0;
    for (char c : bytes.substr(1)) {
        if (c == '\0' && part < 2)
            ++part;
        else
            parts[part] += c;
    }
    ImportedLists lists;
    CsvError error;
    if (!import_read_bytes(parts[0], parts[1], parts[2], types, lists, error)) {
        require(!error.message.empty());
        require(error.file == "airports.csv" || error.file == "countries.csv" || error.file == "regions.csv");
        require(!csv_error_text(error).empty());
        return 0;
    }
    check_lists(lists);
    return 0;
}
