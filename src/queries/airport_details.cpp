// The details file: read whole, its airport lines' codes and starts gathered
// once and sorted, found by halving on the code.
#include "queries/airport_details.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "data/text_lines.h"

uint32_t details_code_number(const char* code) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

namespace {

std::string_view trailing_blanks_dropped(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool read_whole(FILE* stream, std::string& text) {
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        const long size = std::ftell(stream);
        if (size > 0) text.reserve(static_cast<size_t>(size));
        std::rewind(stream);
    }
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, got);
    return !std::ferror(stream);
}

// The airport lines of file.text (four bytes before a tab, comments and
// anything else aside), by code. The writer keeps them in code order; a file
// edited by hand is put in order here, so that halving still finds every
// line.
void gather_starts(DetailsFile& file) {
    const char* const text = file.text.data();
    const size_t size = file.text.size();
    bool sorted = true;
    for (size_t at = 0; at < size;) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t next = end ? static_cast<size_t>(static_cast<const char*>(end) - text) + 1 : size;
        if (next - at > 4 && text[at] != DETAILS_COMMENT_MARK && text[at + 4] == DETAILS_SEPARATOR) {
            const uint32_t code = details_code_number(text + at);
            if (!file.starts.empty() && file.starts.back().code > code) sorted = false;
            file.starts.push_back({code, at});
        }
        at = next;
    }
    if (!sorted)
        std::stable_sort(file.starts.begin(), file.starts.end(),
                         [](const DetailsFile::Start& a, const DetailsFile::Start& b) { return a.code < b.code; });
}

}  // namespace

bool details_open(DetailsFile& file) {
    file = DetailsFile{};
    FILE* stream = text_file_open(DETAILS_FILE);
    if (!stream) return false;
    bool ok = false;
    try {
        ok = read_whole(stream, file.text);
        if (ok) gather_starts(file);
    } catch (const std::bad_alloc&) {
        // A file too large for memory is no file: every airport simply has
        // no details.
        ok = false;
    }
    std::fclose(stream);
    if (!ok) file = DetailsFile{};
    return ok;
}

namespace {

std::string_view line_at(const DetailsFile& file, size_t at) {
    const std::string_view text = file.text;
    const size_t end = text.find('\n', at);
    return text.substr(at, end == std::string_view::npos ? end : end - at);
}

bool line_of_airport(std::string_view line, const AirportLine& airport, DetailsFields& out) {
    const std::string_view code(airport.code, std::strlen(airport.code));
    const std::string_view name = trailing_blanks_dropped(std::string_view(airport.name, std::strlen(airport.name)));
    DetailsFields fields;
    if (!details_line_parse(line, fields) || fields.code != code || fields.short_name != name) return false;
    out = fields;
    return true;
}

}  // namespace

std::vector<DetailsFile::Start> details_holding(const DetailsFile& file, std::string_view wanted) {
    std::vector<DetailsFile::Start> found;
    const char* const text = file.text.data();
    const size_t size = file.text.size();
    if (wanted.empty()) return found;
    for (size_t from = 0; from < size;) {
        const void* hit = ::memmem(text + from, size - from, wanted.data(), wanted.size());
        if (!hit) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
        // The hit's line: it counts only in the name's or the city's field.
        const void* before = ::memrchr(text, '\n', at);
        const size_t start = before ? static_cast<size_t>(static_cast<const char*>(before) - text) + 1 : 0;
        const void* after = std::memchr(text + at, '\n', size - at);
        const size_t end = after ? static_cast<size_t>(static_cast<const char*>(after) - text) : size;
        DetailsFields fields;
        if (end - start > 4 && details_line_parse(std::string_view(text + start, end - start), fields) &&
            (fields.name.find(wanted) != std::string_view::npos || fields.city.find(wanted) != std::string_view::npos))
            found.push_back({details_code_number(text + start), start});
        from = end + 1;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const DetailsFile::Start& a, const DetailsFile::Start& b) { return a.code < b.code; });
    return found;
}

int details_of_airport(const DetailsFile& file, const DetailsFile::Start& start, const AirportLine& airport) {
    DetailsFields fields;
    return line_of_airport(line_at(file, start.at), airport, fields) ? 1 : 0;
}

bool details_find(const DetailsFile& file, const AirportLine& airport, DetailsFields& out) {
    if (file.starts.empty() || std::strlen(airport.code) != 4) return false;
    const uint32_t code = details_code_number(airport.code);
    auto at = std::lower_bound(file.starts.begin(), file.starts.end(), code,
                               [](const DetailsFile::Start& s, uint32_t c) { return s.code < c; });
    // Lines of the same code (a file edited by hand): the one of this name.
    for (; at != file.starts.end() && at->code == code; ++at)
        if (line_of_airport(line_at(file, at->at), airport, out)) return true;
    return false;
}
