// The names of states and countries, through their name files.
#include "queries/state_country_names.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "store/file_set.h"
#include "data/name_lines.h"
#include "queries/airport_text.h"
#include "queries/lookups.h"

namespace {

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

// --- Files held open -------------------------------------------------------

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
    lookup_entry_key(entry, key, files.key_length);
    if (index_find(entry, *files.index) != 1) return QUERY_NOT_FOUND;
    if (std::fseek(files.text, entry.value, SEEK_SET) != 0 || !text_line_read(files.text, line)) return QUERY_NOT_FOUND;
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
        StateLine fields;
        state_line_parse(line.buffer, line.length, fields);
        name = trimmed_name(fields.name, STATE_NAME_COLUMN.width);
    }
    return status;
}

QueryStatus country_name_from(NameFiles& files, const char* code, std::string& name) {
    name.clear();
    TextLine line;
    const QueryStatus status = name_files_line(files, code, line);
    // The line without its blank and its code: nothing is left of a line of
    // 3 characters or fewer.
    if (status == QUERY_FOUND) {
        CountryLine fields;
        country_line_parse(line.buffer, line.length, fields);
        name = std::move(fields.name);
    }
    return status;
}
