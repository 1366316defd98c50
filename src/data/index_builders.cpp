// The five index builders: one key per line of a text file, the line's
// position as value, duplicates refused (the first line of a key keeps it).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "data/airport_line.h"
#include "data/builders.h"
#include "data/index_keys.h"
#include "data/name_lines.h"
#include "store/output_file.h"
#include "store/run_files.h"
#include "data/text_lines.h"
#include "index/index.h"

namespace {

constexpr int KEY_LENGTH_MAX = LINE_KEY_MAX;

// 1 when two keys of at most KEY_LENGTH_MAX characters are equal (strcmp
// equality, inline: it runs once a line).
int same_key(const char* a, const char* b) {
    for (int i = 0; i <= KEY_LENGTH_MAX; ++i) {
        if (a[i] != b[i]) return 0;
        if (a[i] == '\0') return 1;
    }
    return 1;
}

// The common loop. Returns the number of keys accepted, or missing_result
// when the text file cannot be opened (no index file is then touched).
int build_index(const char* text_name, const IndexFormat& format, int missing_result, CreationRun* run) {
    const char* const index_name = format.index_name;
    // A run that could not write a file replaces none: its indexes are not
    // built (least of all from the old text file the failed one would have
    // replaced).
    if (run_files_failed(run)) return 0;
    // A temporary index left by an interrupted run goes even when there is
    // nothing to index; the index file itself is left as it is.
    output_remove_stray(index_name);
    // A text file that this run has just written is there and not empty,
    // unless something went wrong on the disk: then the run must fail, not
    // report an index of 0 entries as made.
    const long long written = run_files_open(run) ? run_files_enrolled_size(*run, text_name) : -1;
    const bool own_text = written >= 0;
    // Owned here, so that a fatal index error turned into an exception (a
    // creation run's) leaves nothing open behind it.
    std::unique_ptr<FILE, int (*)(FILE*)> text_owner(text_file_open(text_name), std::fclose);
    FILE* text = text_owner.get();
    if (!text) {
        if (own_text) run_files_fail(run, ENOENT);
        return missing_result;
    }

    auto handle = std::make_unique<IndexHandle>();  // about 9 KB: kept off the stack
    index_create(index_name, *handle, 0, run_files_open(run));
    IndexEntry entry;
    std::memset(&entry, 0, sizeof entry);
    TextLine line;
    char previous_key[KEY_LENGTH_MAX + 1] = {};  // the key last handed to index_add
    int has_previous = 0;
    int count = 0;
    // The stream's position of the first line; every later one is the
    // previous plus the bytes its read consumed, which is what the position
    // query would report, without a system call per line.
    long long position = std::ftell(text);
    if (position < 0) position = 0;
    while (text_line_read(text, line)) {
        // A position that a 32-bit value cannot hold would lead a lookup to
        // the wrong line: such a line is left out of the index rather than
        // stored with a wrong offset.
        if (position <= INT32_MAX) {
            format.line_key(line, entry.key);
            // The key of the line before is in the index already (added or
            // refused as present), so index_add would refuse this one and
            // change nothing: the lines of one state or country come
            // together, and most of them are spared the search.
            if (!(has_previous && same_key(entry.key, previous_key))) {
                entry.value = static_cast<int32_t>(position);
                if (index_add(entry, *handle) == 1) ++count;
                std::memcpy(previous_key, entry.key, sizeof previous_key);
                has_previous = 1;
            }
        }
        position += line.bytes;
    }
    // A read error is not the end of the text: the index would miss lines.
    // And a text file this run wrote reads back whole, or something else
    // changed it (emptied, cut, replaced).
    if (run_files_open(run) && std::ferror(text))
        run_files_fail(run, EIO);
    else if (own_text && position != written)
        run_files_fail(run, EIO);
    index_close(*handle);
    if (run_files_open(run)) run_files_enrol(*run, index_name);  // left under its temporary name
    return count;
}

}  // namespace

namespace {

// Keeps k unless its key is the one taken last: that one is in the index
// already (added or refused as present), so the index would refuse k.
void keep_key(IndexKeys& to, const IndexKey& k) {
    if (!to.keys.empty() && std::memcmp(to.keys.back().key, k.key, sizeof k.key) == 0) return;
    to.keys.push_back(k);
}

}  // namespace

void index_keys_take(IndexKeys* keys, const IndexKind* kinds, int count, const char* text, int length,
                     long long position) {
    if (position > INT32_MAX || length < 1 || length > LINE_BUFFER_SIZE - 1) return;
    // The line as text_line_read hands it out: whole (it is shorter than a
    // piece), its CR LF read as LF.
    TextLine line;
    std::memcpy(line.buffer, text, static_cast<size_t>(length));
    line.buffer[length] = '\0';
    line.bytes = length;
    line.has_newline = 1;
    line.length = length - 1;
    if (length >= 2 && line.buffer[length - 2] == '\r') {
        line.buffer[length - 2] = '\n';
        line.buffer[length - 1] = '\0';
        line.length = length - 2;
    }
    for (int i = 0; i < count; ++i) {
        char key[LINE_KEY_MAX + 1] = {};
        INDEX_FORMATS[kinds[i]].line_key(line, key);
        IndexKey k{static_cast<int32_t>(position), {}};
        std::memcpy(k.key, key, sizeof k.key);
        keep_key(keys[i], k);
    }
}

void airport_keys_take(IndexKeys keys[3], const char* text, long long position) {
    static constexpr IndexKind kinds[3] = {INDEX_CODE, INDEX_AIRPORT_STATE, INDEX_AIRPORT_COUNTRY};
    constexpr int length = AIRPORT_LINE_LENGTH + 1;
    // A CR before the newline, which a reading drops: the general way.
    if (position > INT32_MAX || text[AIRPORT_LINE_LENGTH - 1] == '\r') {
        index_keys_take(keys, kinds, 3, text, length, position);
        return;
    }
    // The line holds no NUL and reads back whole, so its keys are its columns
    // as they stand: the code, then the country code (the two characters
    // before the newline) with the state code after it, and the country code.
    static_assert(AIRPORT_CODE_COLUMN.width == 4 && STATE_CODE_COLUMN.offset == 0 && STATE_CODE_COLUMN.width == 2);
    const char* code = text + AIRPORT_CODE_COLUMN.offset;
    const char* country = text + AIRPORT_LINE_LENGTH - 2;
    const int32_t value = static_cast<int32_t>(position);
    // Each key's four bytes put together first and stored at once: a key
    // stored byte by byte and read back whole a moment later (the comparison
    // with the one before) waits for the four stores.
    auto key_of = [value](const char* first, const char* second) {
        char bytes[LINE_KEY_MAX] = {first[0], first[1], second ? second[0] : '\0', second ? second[1] : '\0'};
        uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        static_assert(sizeof word == LINE_KEY_MAX);
        IndexKey k{};
        k.value = value;
        std::memcpy(k.key, &word, sizeof word);
        return k;
    };
    keep_key(keys[0], key_of(code, code + 2));
    keep_key(keys[1], key_of(country, text));
    keep_key(keys[2], key_of(country, nullptr));
}

int index_build_from_keys(const IndexKeys& keys, const IndexFormat& format, CreationRun* run) {
    if (run_files_failed(run)) return 0;
    output_remove_stray(format.index_name);
    auto handle = std::make_unique<IndexHandle>();
    index_create(format.index_name, *handle, 0, run_files_open(run));
    IndexEntry entry;
    std::memset(&entry, 0, sizeof entry);
    int count = 0;
    for (const IndexKey& k : keys.keys) {
        std::memcpy(entry.key, k.key, sizeof k.key);
        entry.key[sizeof k.key] = '\0';
        entry.value = k.value;
        if (index_add(entry, *handle) == 1) ++count;
    }
    index_close(*handle);
    if (run_files_open(run)) run_files_enrol(*run, format.index_name);
    return count;
}

int build_code_index(const char* text_name, CreationRun* run) {
    return build_index(text_name, INDEX_FORMATS[INDEX_CODE], 0, run);
}

int build_airport_state_index(const char* text_name, CreationRun* run) {
    return build_index(text_name, INDEX_FORMATS[INDEX_AIRPORT_STATE], 0, run);
}

int build_airport_country_index(const char* text_name, CreationRun* run) {
    return build_index(text_name, INDEX_FORMATS[INDEX_AIRPORT_COUNTRY], 0, run);
}

int build_state_index(const char* text_name, CreationRun* run) {
    return build_index(text_name, INDEX_FORMATS[INDEX_STATE], 0, run);
}

int build_country_index(const char* text_name, CreationRun* run) {
    return build_index(text_name, INDEX_FORMATS[INDEX_COUNTRY], -1, run);
}

void code_line_key(const TextLine& line, char key[5]) {
    text_line_field(line, AIRPORT_CODE_COLUMN, key);
    key[AIRPORT_CODE_COLUMN.width] = '\0';
}

void state_line_key(const TextLine& line, char key[5]) {
    // The state code stands at the same columns of both lines.
    static_assert(AIRPORT_STATE_COLUMN.offset == STATE_CODE_COLUMN.offset &&
                  AIRPORT_STATE_COLUMN.width == STATE_CODE_COLUMN.width);
    text_line_last_two(line, key);
    text_line_field(line, STATE_CODE_COLUMN, key + 2);
    key[4] = '\0';
}

void country_line_key(const TextLine& line, char key[3]) {
    text_line_last_two(line, key);
    key[2] = '\0';
}
