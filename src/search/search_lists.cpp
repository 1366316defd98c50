// The listings: the airports of a state, of a country, and of every country,
// read from "aeroports.txt" in file order and grouped as they stand.
#include "search/search_queries.h"

#include <cstdio>
#include <cstring>

#include "data/builders.h"
#include "data/text_lines.h"
#include "search/search_names.h"

namespace {

// Reads airport lines one at a time; at the end of the file at_end is set.
// The name files stay open for the headings of one query.
struct AirportReader {
    FILE* file;
    AirportLine current;
    bool at_end;
    NameFiles states = state_name_files();
    NameFiles countries = country_name_files();
    ~AirportReader() {
        name_files_close(states);
        name_files_close(countries);
        if (file) std::fclose(file);
    }
};

void reader_next(AirportReader& reader) {
    TextLine line;
    if (text_line_read(reader.file, line))
        airport_line_parse(line.buffer, line.length, reader.current);
    else
        reader.at_end = true;
}

bool same_code(const char a[3], const char b[3]) { return a[0] == b[0] && a[1] == b[1]; }

void copy_code(char out[3], const char* code) {
    out[0] = code && code[0] ? code[0] : ' ';
    out[1] = code && code[0] && code[1] ? code[1] : ' ';
    out[2] = '\0';
}

// Starts a state group on the reader's current line, with its name when it
// is a real state.
void start_state(AirportReader& reader, StateGroup& group, const AirportLine& first) {
    copy_code(group.country, first.country);
    copy_code(group.state, first.state);
    group.in_state = airport_in_state(first);
    group.name.clear();
    group.name_status = QUERY_NOT_FOUND;
    if (group.in_state) group.name_status = state_name_from(reader.states, group.state, group.country, group.name);
}

// Reads the lines of the current state of the current country into group.
void read_state(AirportReader& reader, StateGroup& group) {
    while (!reader.at_end && same_code(reader.current.country, group.country) &&
           same_code(reader.current.state, group.state)) {
        group.airports.push_back(reader.current);
        reader_next(reader);
    }
}

// Reads the lines of group.country from the current line on, grouped by
// state; the country's name is asked first.
void read_country(AirportReader& reader, CountryGroup& group) {
    group.name_status = country_name_from(reader.countries, group.country, group.name);
    group.total = 0;
    while (!reader.at_end && same_code(reader.current.country, group.country)) {
        StateGroup& state = group.states.emplace_back();
        start_state(reader, state, reader.current);
        read_state(reader, state);
        group.total += static_cast<int>(state.airports.size());
    }
}

// Moves the reader to offset and reads the line there; false when the
// stream cannot seek.
bool open_at(AirportReader& reader, long offset) {
    reader.at_end = false;
    if (std::fseek(reader.file, offset, SEEK_SET) != 0) return false;
    reader_next(reader);
    return true;
}

}  // namespace

QueryStatus query_state_airports(const char* country, const char* state, StateGroup& group) {
    group = StateGroup{};
    copy_code(group.country, country);
    copy_code(group.state, state);
    AirportReader reader{text_file_open(AIRPORT_FILE), {}, true};
    if (!reader.file) return QUERY_FILE_MISSING;
    char key[5] = {group.country[0], group.country[1], group.state[0], group.state[1], '\0'};
    const int32_t offset = state_airports_offset(key);
    QueryStatus status = QUERY_NOT_FOUND;
    if (offset >= 0 && open_at(reader, offset)) {
        group.in_state = !same_code(group.state, group.country);
        group.name_status = state_name_from(reader.states, group.state, group.country, group.name);
        read_state(reader, group);
        status = QUERY_FOUND;
    }
    return status;
}

QueryStatus query_country_airports(const char* country, CountryGroup& group) {
    group = CountryGroup{};
    copy_code(group.country, country);
    AirportReader reader{text_file_open(AIRPORT_FILE), {}, true};
    if (!reader.file) return QUERY_FILE_MISSING;
    const int32_t offset = country_airports_offset(group.country);
    QueryStatus status = QUERY_NOT_FOUND;
    if (offset >= 0 && open_at(reader, offset)) {
        read_country(reader, group);
        status = QUERY_FOUND;
    }
    return status;
}

QueryStatus query_all_airports(AirportListing& listing) {
    listing = AirportListing{};
    AirportReader reader{text_file_open(AIRPORT_FILE), {}, false};
    if (!reader.file) return QUERY_FILE_MISSING;
    reader_next(reader);
    while (!reader.at_end) {
        CountryGroup& country = listing.countries.emplace_back();
        copy_code(country.country, reader.current.country);
        read_country(reader, country);
        listing.total += country.total;
    }
    return QUERY_FOUND;
}
