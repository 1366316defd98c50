// The record lookups: offsets through the five indexes, airport lines, state
// and country names, and the test whether a country has states.
#include "search/search_queries.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "data/builders.h"
#include "data/name_lines.h"
#include "data/text_lines.h"
#include "index/index.h"
#include "search/search_names.h"

namespace {

// The key of entry: the first key_length characters of key, terminated.
void set_key(IndexEntry& entry, const char* key, int key_length) {
    std::memset(&entry, 0, sizeof entry);
    for (int i = 0; i < key_length && key && key[i] != '\0'; ++i) entry.key[i] = key[i];
}

// The offset lookups' common pattern: the text file only tested for its
// existence, the index opened, the first key_length characters looked up,
// both closed again.
int32_t offset_lookup(IndexKind kind, const char* key) {
    const IndexFormat& format = INDEX_FORMATS[kind];
    if (!text_file_exists(format.text_name)) return -1;
    auto handle = std::make_unique<IndexHandle>();  // about 5 KB: kept off the stack
    index_open_read(format.index_name, *handle, 0);
    IndexEntry entry;
    set_key(entry, key, format.key_length);
    const int32_t offset = index_find(entry, *handle) == 1 ? entry.value : -1;
    index_close(*handle);
    return offset;
}

// The name files of an index: its text file and itself, not yet opened.
NameFiles name_files_of(IndexKind kind) {
    const IndexFormat& format = INDEX_FORMATS[kind];
    return {format.text_name, format.index_name, format.key_length, format.line_key, nullptr, nullptr, false};
}

// The country code followed by the state code, each at most 2 characters.
void country_state_key(const char* country, const char* state, char key[5]) {
    int n = 0;
    for (int i = 0; i < 2 && country && country[i] != '\0'; ++i) key[n++] = country[i];
    for (int i = 0; i < 2 && state && state[i] != '\0'; ++i) key[n++] = state[i];
    key[n] = '\0';
}

}  // namespace

// --- Offset lookups --------------------------------------------------------

int32_t state_line_offset(const char* key) { return offset_lookup(INDEX_STATE, key); }

int32_t country_line_offset(const char* code) { return offset_lookup(INDEX_COUNTRY, code); }

int32_t airport_line_offset(const char* code) { return offset_lookup(INDEX_CODE, code); }

int32_t state_airports_offset(const char* key) { return offset_lookup(INDEX_AIRPORT_STATE, key); }

int32_t country_airports_offset(const char* code) { return offset_lookup(INDEX_AIRPORT_COUNTRY, code); }

int country_has_states(const char* country) {
    FILE* file = text_file_open(STATE_FILE);
    if (!file) return 0;
    TextLine line;
    int found = 0;
    while (!found && text_line_read(file, line)) {
        char code[2];
        text_line_last_two(line, code);
        // A section without states keeps two blanks as its state code: only
        // a real state code counts.
        found = code[0] == country[0] && code[1] == country[1] && text_line_capital_at(line, 0) &&
                text_line_capital_at(line, 1);
    }
    std::fclose(file);
    return found;
}

// --- Airport lines ---------------------------------------------------------

std::string trimmed_name(const char* field, int width) {
    for (int i = 0; i + 1 < width; ++i)
        if (field[i] == ' ' && field[i + 1] == ' ') return std::string(field, static_cast<size_t>(i));
    return std::string(field, static_cast<size_t>(width));
}

std::string airport_name(const AirportLine& airport) { return trimmed_name(airport.name, AIRPORT_NAME_COLUMN.width); }

std::string airport_position(const AirportLine& airport) {
    return std::string(airport.latitude) + " " + airport.longitude;
}

std::string airport_entry(const AirportLine& airport) {
    std::string entry;
    entry.reserve(36);
    entry.append(airport.name).append(" ").append(airport.code).append(" ");
    entry.append(airport.latitude).append(" ").append(airport.longitude);
    return entry;
}

int airport_in_state(const AirportLine& airport) {
    return airport.state[0] != airport.country[0] || airport.state[1] != airport.country[1];
}

QueryStatus query_airport(const char* code, AirportLine& airport, std::string& line) {
    FILE* file = text_file_open(AIRPORT_FILE);
    if (!file) return QUERY_FILE_MISSING;
    const int32_t offset = airport_line_offset(code);
    QueryStatus status = QUERY_NOT_FOUND;
    TextLine text;
    if (offset >= 0 && std::fseek(file, offset, SEEK_SET) == 0 && text_line_read(file, text)) {
        line.assign(text.buffer, static_cast<size_t>(text.length));
        if (text.has_newline) line += '\n';
        airport_line_parse(text.buffer, text.length, airport);
        status = QUERY_FOUND;
    }
    std::fclose(file);
    return status;
}

// --- Names -----------------------------------------------------------------

QueryStatus query_state_name(const char* state, const char* country, std::string& name) {
    NameFiles files = state_name_files();
    const QueryStatus status = state_name_from(files, state, country, name);
    name_files_close(files);
    return status;
}

QueryStatus query_country_name(const char* code, std::string& name) {
    NameFiles files = country_name_files();
    const QueryStatus status = country_name_from(files, code, name);
    name_files_close(files);
    return status;
}

NameFiles state_name_files() { return name_files_of(INDEX_STATE); }

NameFiles country_name_files() { return name_files_of(INDEX_COUNTRY); }

QueryStatus name_files_line(NameFiles& files, const char* key, TextLine& line) {
    if (!files.tried) {
        files.tried = true;
        files.text = text_file_open(files.text_name);
        if (files.text) {
            // Held only once open: an open that fails (a fatal error that a
            // hook turns into an exception) leaves nothing for the close.
            auto index = std::make_unique<IndexHandle>();
            index_open_read(files.index_name, *index, 0);
            files.index = std::move(index);
        }
    }
    if (!files.text) return QUERY_FILE_MISSING;
    IndexEntry entry;
    set_key(entry, key, files.key_length);
    if (index_find(entry, *files.index) != 1) return QUERY_NOT_FOUND;
    if (std::fseek(files.text, entry.value, SEEK_SET) != 0 || !text_line_read(files.text, line))
        return QUERY_NOT_FOUND;
    char carried[5];
    files.line_key(line, carried);
    if (std::strcmp(carried, entry.key) != 0) return QUERY_NOT_FOUND;
    return QUERY_FOUND;
}

void name_files_close(NameFiles& files) {
    if (files.index) index_close(*files.index);
    files.index.reset();
    if (files.text) std::fclose(files.text);
    files.text = nullptr;
    files.tried = false;
}

QueryStatus state_name_from(NameFiles& files, const char* state, const char* country, std::string& name) {
    name.clear();
    char key[5];
    country_state_key(country, state, key);
    TextLine line;
    const QueryStatus status = name_files_line(files, key, line);
    if (status == QUERY_FOUND) {
        char field[STATE_NAME_COLUMN.width + 1];
        text_line_field(line, STATE_NAME_COLUMN, field);
        field[STATE_NAME_COLUMN.width] = '\0';
        name = trimmed_name(field, STATE_NAME_COLUMN.width);
    }
    return status;
}

QueryStatus country_name_from(NameFiles& files, const char* code, std::string& name) {
    name.clear();
    TextLine line;
    const QueryStatus status = name_files_line(files, code, line);
    // The line without its blank and its code (the newline is not part of
    // the content): nothing is left of a line of 3 characters or fewer.
    if (status == QUERY_FOUND && line.length > COUNTRY_LINE_TAIL)
        name.assign(line.buffer, static_cast<size_t>(line.length - COUNTRY_LINE_TAIL));
    return status;
}

// --- Files -----------------------------------------------------------------

std::vector<std::string> search_files_missing(QueryKind kind) {
    // The airport file, the index a query reaches it through, then the
    // name files.
    std::vector<const char*> needed = {AIRPORT_FILE};
    switch (kind) {
        case QUERY_KIND_CODE:
        case QUERY_KIND_POSITION: needed.push_back(INDEX_FORMATS[INDEX_CODE].index_name); break;
        case QUERY_KIND_COUNTRY: needed.push_back(INDEX_FORMATS[INDEX_AIRPORT_COUNTRY].index_name); break;
        case QUERY_KIND_STATE: needed.push_back(INDEX_FORMATS[INDEX_AIRPORT_STATE].index_name); break;
        case QUERY_KIND_LISTING: break;
    }
    for (IndexKind names : {INDEX_COUNTRY, INDEX_STATE})
        needed.insert(needed.end(), {INDEX_FORMATS[names].text_name, INDEX_FORMATS[names].index_name});
    std::vector<std::string> missing;
    for (const char* name : needed)
        if (!text_file_exists(name)) missing.emplace_back(name);
    return missing;
}
