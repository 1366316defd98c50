// The record lookups: offsets through the five indexes, the airport of a
// code, the test whether a country has states, and the files of each kind of
// query.
#include "queries/lookups.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "store/file_set.h"
#include "data/text_lines.h"

namespace {

// The offset lookups' common pattern: the text file only tested for its
// existence (unless the caller holds it open: text_open), the index opened,
// the first key_length characters looked up, both closed again.
int32_t offset_lookup(IndexKind kind, const char* key, bool text_open = false) {
    const IndexFormat& format = INDEX_FORMATS[kind];
    if (!text_open && !text_file_exists(format.text_name)) return -1;
    auto handle = std::make_unique<IndexHandle>();  // about 5 KB: kept off the stack
    index_open_read(format.index_name, *handle, 0);
    IndexEntry entry;
    lookup_entry_key(entry, key, format.key_length);
    const int32_t offset = index_find(entry, *handle) == 1 ? entry.value : -1;
    index_close(*handle);
    return offset;
}

}  // namespace

// --- Offset lookups --------------------------------------------------------

void lookup_entry_key(IndexEntry& entry, const char* key, int key_length) {
    std::memset(&entry, 0, sizeof entry);
    for (int i = 0; i < key_length && key && key[i] != '\0'; ++i) entry.key[i] = key[i];
}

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

// --- The airport of a code -------------------------------------------------

QueryStatus query_airport(const char* code, AirportLine& airport, std::string& line) {
    FILE* file = text_file_open(AIRPORT_FILE);
    if (!file) return QUERY_FILE_MISSING;
    const int32_t offset = offset_lookup(INDEX_CODE, code, true);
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
