// The details file: read whole, its airport lines' starts gathered once,
// found by halving on the code that begins each line.
#include "queries/airport_details.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "data/text_lines.h"

namespace {

std::string_view line_at(const std::string& text, size_t start) {
    const size_t end = text.find('\n', start);
    return std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string_view trailing_blanks_dropped(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

bool details_open(DetailsFile& file) {
    file = DetailsFile{};
    FILE* stream = text_file_open(DETAILS_FILE);
    if (!stream) return false;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) file.text.append(buffer, got);
    const bool ok = !std::ferror(stream);
    std::fclose(stream);
    if (!ok) {
        file.text.clear();
        return false;
    }
    // The lines that begin with a code: the comments and any blank line
    // aside. The writer keeps them in code order; a file edited by hand is
    // put in order here, so that halving still finds every line.
    bool sorted = true;
    for (size_t at = 0; at < file.text.size();) {
        const size_t end = file.text.find('\n', at);
        const size_t next = end == std::string::npos ? file.text.size() : end + 1;
        if (file.text[at] != DETAILS_COMMENT_MARK && file.text[at] != '\n') {
            if (!file.starts.empty() &&
                file.text.compare(file.starts.back(), 4, file.text, at, 4) > 0)
                sorted = false;
            file.starts.push_back(at);
        }
        at = next;
    }
    if (!sorted)
        std::stable_sort(file.starts.begin(), file.starts.end(), [&](size_t a, size_t b) {
            return file.text.compare(a, 4, file.text, b, 4) < 0;
        });
    file.present = true;
    return true;
}

bool details_find(const DetailsFile& file, const AirportLine& airport, DetailsFields& out) {
    const std::string_view code(airport.code, std::strlen(airport.code));
    const std::string& text = file.text;
    auto at = std::lower_bound(file.starts.begin(), file.starts.end(), code, [&](size_t start, std::string_view c) {
        return text.compare(start, 4, c.data(), c.size()) < 0;
    });
    const std::string_view name = trailing_blanks_dropped(std::string_view(airport.name, std::strlen(airport.name)));
    // Lines of the same code (a file edited by hand): the one of this name.
    for (; at != file.starts.end() && text.compare(*at, 4, code.data(), code.size()) == 0; ++at) {
        DetailsFields fields;
        if (!details_line_parse(line_at(text, *at), fields)) continue;
        if (fields.code != code || fields.short_name != name) continue;
        out = fields;
        return true;
    }
    return false;
}
