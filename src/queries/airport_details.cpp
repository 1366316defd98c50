// The details file: read whole, its airport lines' codes and starts
// gathered once; or open, searched by halving over blocks of its bytes.
#include "queries/airport_details.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "store/input_open.h"
#include "data/text_lines.h"

uint32_t details_code_number(const char* code) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

namespace {

constexpr long long BLOCK = 4096;  // the reads of a lookup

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

// An airport line: four bytes, then a tab.
bool airport_line_at(const char* text, size_t length) {
    return length > 4 && text[0] != DETAILS_COMMENT_MARK && text[4] == DETAILS_SEPARATOR;
}

// The airport lines of file.text, in file order.
void gather_starts(DetailsFile& file) {
    const char* const text = file.text.data();
    const size_t size = file.text.size();
    for (size_t at = 0; at < size;) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t next = end ? static_cast<size_t>(static_cast<const char*>(end) - text) + 1 : size;
        if (airport_line_at(text + at, next - at)) file.starts.push_back({details_code_number(text + at), at});
        at = next;
    }
}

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

// Up to length bytes of the open file at offset into out; false on an error.
bool read_at(const DetailsFile& file, long long offset, long long length, std::string& out) {
    out.resize(static_cast<size_t>(length));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(file.fd, out.data() + got, out.size() - got,
                                  static_cast<off_t>(offset + static_cast<long long>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return true;
}

// The code of the first airport line that starts in block b (the lines
// before it, a comment or a stray line, tell nothing of the order), and
// where it starts. False when none starts in the block (or it cannot be
// read).
bool block_first_line(const DetailsFile& file, long long b, uint32_t& code, long long& start) {
    std::string bytes;
    const long long from = b * BLOCK;
    if (!read_at(file, from, BLOCK + 5, bytes)) return false;
    size_t at = 0;
    if (b > 0) {
        const size_t feed = bytes.find('\n');
        if (feed == std::string::npos) return false;
        at = feed + 1;
    }
    while (at < static_cast<size_t>(BLOCK) && bytes.size() >= at + 5) {
        const size_t feed = bytes.find('\n', at);
        const size_t length = (feed == std::string::npos ? bytes.size() : feed) - at;
        if (airport_line_at(bytes.data() + at, length)) {
            code = details_code_number(bytes.data() + at);
            start = from + static_cast<long long>(at);
            return true;
        }
        if (feed == std::string::npos) return false;
        at = feed + 1;
    }
    return false;
}

// The lookup of an open file: the last block whose first line's code is
// below the code sought, then the lines from there on, read in order up to
// the first of a higher code.
bool probe(const DetailsFile& file, const AirportLine& airport, DetailsFields& out) {
    const uint32_t code = details_code_number(airport.code);
    long long low = 0, high = (file.size + BLOCK - 1) / BLOCK;  // the block is in [low, high)
    long long start = 0;                                        // the first line of block low
    while (high - low > 1) {
        const long long middle = low + (high - low) / 2;
        uint32_t first = 0;
        long long at = 0;
        if (block_first_line(file, middle, first, at) && first < code) {
            low = middle;
            start = at;
        } else {
            high = middle;  // its first line is not below, or it has none: the lines sought come before
        }
    }
    std::string pending;
    for (long long offset = start; offset < file.size;) {
        std::string bytes;
        if (!read_at(file, offset, BLOCK, bytes) || bytes.empty()) return false;
        offset += static_cast<long long>(bytes.size());
        pending += bytes;
        size_t at = 0;
        for (size_t feed; (feed = pending.find('\n', at)) != std::string::npos || offset >= file.size; at = feed + 1) {
            if (feed == std::string::npos) feed = pending.size();
            const std::string_view line(pending.data() + at, feed - at);
            if (airport_line_at(line.data(), line.size())) {
                const uint32_t here = details_code_number(line.data());
                if (here > code) return false;
                if (here == code) {
                    file.found.emplace_back(line);
                    if (line_of_airport(file.found.back(), airport, out)) return true;
                    file.found.pop_back();
                }
            }
            if (feed >= pending.size()) return false;
        }
        pending.erase(0, at);
    }
    return false;
}

}  // namespace

bool details_open(DetailsFile& file) {
    details_close(file);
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

bool details_open_for_lookups(DetailsFile& file) {
    details_close(file);
    file = DetailsFile{};
    // The same checks as every text file's open: a regular file, not a
    // link that another user could have planted.
    const int fd = input_open(DETAILS_FILE, nullptr);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    file.fd = fd;
    file.size = static_cast<long long>(st.st_size);
    return true;
}

void details_close(DetailsFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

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
        if (airport_line_at(text + start, end - start) &&
            details_line_parse(std::string_view(text + start, end - start), fields) &&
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
    if (std::strlen(airport.code) != 4) return false;
    if (file.fd >= 0) return probe(file, airport, out);
    const uint32_t code = details_code_number(airport.code);
    auto at = std::lower_bound(file.starts.begin(), file.starts.end(), code,
                               [](const DetailsFile::Start& s, uint32_t c) { return s.code < c; });
    // Lines of the same code (a file edited by hand): the one of this name.
    for (; at != file.starts.end() && at->code == code; ++at)
        if (line_of_airport(line_at(file, at->at), airport, out)) return true;
    return false;
}
