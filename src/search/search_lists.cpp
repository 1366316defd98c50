// The listings: the airports of a state, of a country, and of every country,
// read from "aeroports.txt" in file order and grouped as they stand.
#include "search/search_queries.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "data/builders.h"
#include "data/text_lines.h"
#include "index/index.h"

namespace {

// The name lookups of the full listing, through the text file and the index
// of each kind opened once for the whole listing (each on its first use)
// instead of once for every name: the answers of query_state_name and
// query_country_name, with the same file missing status and the same fatal
// end for a missing index, but some 1,400 opens and closes fewer on a large
// list. The files are read only.
class ListingNames {
public:
    ~ListingNames() {
        close(states_);
        close(countries_);
    }
    QueryStatus state_name(const char country[3], const char state[3], std::string& name) {
        const char key[5] = {country[0], country[1], state[0], state[1], '\0'};
        TextLine line;
        const QueryStatus status = find_line(states_, key, line);
        name.clear();
        if (status == QUERY_FOUND) {
            char field[19];
            text_line_field(line, 3, 18, field);
            field[18] = '\0';
            name = trimmed_name(field, 18);
        }
        return status;
    }
    QueryStatus country_name(const char country[3], std::string& name) {
        const char key[3] = {country[0], country[1], '\0'};
        TextLine line;
        const QueryStatus status = find_line(countries_, key, line);
        name.clear();
        if (status == QUERY_FOUND && line.length > 3) name.assign(line.buffer, static_cast<size_t>(line.length - 3));
        return status;
    }

private:
    struct Source {
        const char* text_name;
        const char* index_name;
        FILE* text = nullptr;
        bool missing = false;                // the text file could not be opened
        std::unique_ptr<IndexHandle> index;  // open once a key has been looked up
    };

    // The line that the index names for key, read from the text file.
    static QueryStatus find_line(Source& source, const char* key, TextLine& line) {
        if (!source.text && !source.missing) {
            source.text = text_file_open(source.text_name);
            source.missing = source.text == nullptr;
        }
        if (source.missing) return QUERY_FILE_MISSING;
        if (!source.index) {
            source.index = std::make_unique<IndexHandle>();
            index_open(source.index_name, *source.index, 0);
        }
        IndexEntry entry;
        std::memset(&entry, 0, sizeof entry);
        for (int i = 0; key[i] != '\0'; ++i) entry.key[i] = key[i];
        if (index_find(entry, *source.index) != 1) return QUERY_NOT_FOUND;
        if (entry.value < 0 || std::fseek(source.text, entry.value, SEEK_SET) != 0 ||
            !text_line_read(source.text, line))
            return QUERY_NOT_FOUND;
        return QUERY_FOUND;
    }
    static void close(Source& source) {
        if (source.index) index_close(*source.index);
        if (source.text) std::fclose(source.text);
    }

    Source states_{STATE_FILE, STATE_INDEX_FILE};
    Source countries_{COUNTRY_FILE, COUNTRY_INDEX_FILE};
};

// Reads airport lines one at a time; at the end of the file at_end is set.
struct AirportReader {
    FILE* file;
    AirportLine current;
    bool at_end;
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
// is a real state (looked up through names when given).
void start_state(StateGroup& group, const AirportLine& first, ListingNames* names) {
    copy_code(group.country, first.country);
    copy_code(group.state, first.state);
    group.in_state = airport_in_state(first);
    group.name.clear();
    group.name_status = QUERY_NOT_FOUND;
    if (group.in_state)
        group.name_status = names ? names->state_name(group.country, group.state, group.name)
                                  : query_state_name(group.state, group.country, group.name);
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
// state; the country's name is asked first (through names when given).
void read_country(AirportReader& reader, CountryGroup& group, ListingNames* names = nullptr) {
    group.name_status =
        names ? names->country_name(group.country, group.name) : query_country_name(group.country, group.name);
    group.total = 0;
    while (!reader.at_end && same_code(reader.current.country, group.country)) {
        StateGroup& state = group.states.emplace_back();
        start_state(state, reader.current, names);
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
        group.name_status = query_state_name(group.state, group.country, group.name);
        read_state(reader, group);
        status = QUERY_FOUND;
    }
    std::fclose(reader.file);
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
    std::fclose(reader.file);
    return status;
}

QueryStatus query_all_airports(AirportListing& listing) {
    listing = AirportListing{};
    AirportReader reader{text_file_open(AIRPORT_FILE), {}, false};
    if (!reader.file) return QUERY_FILE_MISSING;
    reader_next(reader);
    ListingNames names;
    while (!reader.at_end) {
        CountryGroup& country = listing.countries.emplace_back();
        copy_code(country.country, reader.current.country);
        read_country(reader, country, &names);
        listing.total += country.total;
    }
    std::fclose(reader.file);
    return QUERY_FOUND;
}
