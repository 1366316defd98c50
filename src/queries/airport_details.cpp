// The details file: read whole, its airport lines' codes and starts gathered
// once and sorted, found by halving on the code.
#include "queries/airport_details.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "data/text_lines.h"

namespace {

uint32_t code_number(const char* code) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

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

}  // namespace

bool details_open(DetailsFile& file) {
    file = DetailsFile{};
    FILE* stream = text_file_open(DETAILS_FILE);
    if (!stream) return false;
    const bool ok = read_whole(stream, file.text);
    std::fclose(stream);
    if (!ok) {
        file.text.clear();
        return false;
    }
    // The lines that begin with a code (four bytes before a tab): comments
    // and anything else aside. The writer keeps them in code order; a file
    // edited by hand is put in order here, so that halving still finds
    // every line.
    const char* const text = file.text.data();
    const size_t size = file.text.size();
    bool sorted = true;
    for (size_t at = 0; at < size;) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t next = end ? static_cast<size_t>(static_cast<const char*>(end) - text) + 1 : size;
        if (next - at > 4 && text[at] != DETAILS_COMMENT_MARK && text[at + 4] == DETAILS_SEPARATOR) {
            const uint32_t code = code_number(text + at);
            if (!file.starts.empty() && file.starts.back().code > code) sorted = false;
            file.starts.push_back({code, at});
        }
        at = next;
    }
    if (!sorted)
        std::stable_sort(file.starts.begin(), file.starts.end(),
                         [](const DetailsFile::Start& a, const DetailsFile::Start& b) { return a.code < b.code; });
    file.present = true;
    return true;
}

bool details_find(const DetailsFile& file, const AirportLine& airport, DetailsFields& out) {
    if (file.starts.empty() || std::strlen(airport.code) != 4) return false;
    const uint32_t code = code_number(airport.code);
    auto at = std::lower_bound(file.starts.begin(), file.starts.end(), code,
                               [](const DetailsFile::Start& s, uint32_t c) { return s.code < c; });
    const std::string_view name = trailing_blanks_dropped(std::string_view(airport.name, std::strlen(airport.name)));
    const std::string_view text = file.text;
    // Lines of the same code (a file edited by hand): the one of this name.
    for (; at != file.starts.end() && at->code == code; ++at) {
        const size_t end = text.find('\n', at->at);
        DetailsFields fields;
        if (!details_line_parse(text.substr(at->at, end == std::string_view::npos ? end : end - at->at), fields))
            continue;
        if (fields.short_name != name) continue;
        out = fields;
        return true;
    }
    return false;
}
