// The details records of an import (importer.h): a byte of flags, the type,
// the elevation in feet, then the texts, each its
// length (7 bits a byte, the lowest first, the high bit set while more
// follow) and its bytes. The texts that can be made again from others are
// left out, and a flag says so.
#include "importer/importer.h"

#include "data/station_line.h"

#include <algorithm>
#include <cstring>

namespace {

enum : unsigned char {
    SHORT_IS_NAME_START = 1,  // the short name: the name cut to the station list's width
    NAME_IS_PUBLISHED = 2,    // the name: the published one in ASCII capitals
    CITY_IS_PUBLISHED = 4,    // the city: the published one in ASCII capitals
};

constexpr unsigned char TYPE_AS_TEXT = 255;  // a type not among IMPORT_TYPES, kept as a text

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// published in ASCII capitals, byte for byte.
bool is_upper_of(std::string_view capitals, std::string_view published) {
    if (capitals.size() != published.size()) return false;
    for (size_t i = 0; i < capitals.size(); ++i)
        if (capitals[i] != upper(published[i])) return false;
    return true;
}

std::string_view cut(std::string_view name, size_t width) {
    name = name.substr(0, width);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// Counts what would be appended, to make room first.
struct Counter {
    size_t size = 0;
    Counter& operator+=(char) {
        ++size;
        return *this;
    }
    void append(const char*, size_t length) { size += length; }
    void append(std::string_view text) { size += text.size(); }
};

template <typename Out>
void put_length(Out& out, size_t length) {
    while (length >= 0x80) {
        out += static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    out += static_cast<char>(length);
}

template <typename Out>
void put_text(Out& out, std::string_view text) {
    put_length(out, text.size());
    out.append(text);
}

template <typename Out>
void put_int(Out& out, int32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

// Reads the record's parts from at, in order.
struct Reader {
    const char* at;

    unsigned char byte() { return static_cast<unsigned char>(*at++); }
    int32_t integer() {
        int32_t value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string_view text() {
        size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = byte();
            length |= static_cast<size_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        const std::string_view out(at, length);
        at += length;
        return out;
    }
};

// published in ASCII capitals, into out.
std::string_view upper_of(std::string_view published, std::string& out) {
    out.assign(published);
    for (char& c : out) c = upper(c);
    return out;
}

}  // namespace

uint32_t import_details_add(ImportedDetails& details, const DetailsFields& f) {
    unsigned char flags = 0;
    if (f.short_name == cut(f.name, STATION_NAME_COLUMN.width)) flags |= SHORT_IS_NAME_START;
    if (is_upper_of(f.name, f.name_utf8)) flags |= NAME_IS_PUBLISHED;
    if (is_upper_of(f.city, f.city_utf8)) flags |= CITY_IS_PUBLISHED;
    unsigned char type = TYPE_AS_TEXT;
    for (size_t i = 0; i < IMPORT_TYPE_COUNT && type == TYPE_AS_TEXT; ++i)
        if (f.type == IMPORT_TYPES[i]) type = static_cast<unsigned char>(i);

    const auto write = [&](auto& record) {
        record += static_cast<char>(flags);
        record += static_cast<char>(type);
        put_int(record, f.elevation_ft);
        if (type == TYPE_AS_TEXT) put_text(record, f.type);
        if (!(flags & SHORT_IS_NAME_START)) put_text(record, f.short_name);
        if (!(flags & NAME_IS_PUBLISHED)) put_text(record, f.name);
        if (!(flags & CITY_IS_PUBLISHED)) put_text(record, f.city);
        put_text(record, f.name_utf8);
        put_text(record, f.city_utf8);
    };
    Counter record;
    write(record);

    // Blocks of 256 KiB: a handful of allocations for a whole import, and
    // at most one block's tail unused.
    constexpr size_t BLOCK = 256 * 1024;
    if (details.blocks.empty() || details.blocks.back().capacity() - details.blocks.back().size() < record.size) {
        details.blocks.emplace_back().reserve(std::max(BLOCK, record.size));
        details.starts.push_back(details.size);
    }
    const uint32_t at = details.size;
    write(details.blocks.back());
    details.size += static_cast<uint32_t>(record.size);
    return at;
}

namespace {

const char* record_at(const ImportedDetails& details, uint32_t at) {
    const size_t block =
        static_cast<size_t>(std::upper_bound(details.starts.begin(), details.starts.end(), at) - details.starts.begin()) -
        1;
    return details.blocks[block].data() + (at - details.starts[block]);
}

}  // namespace

void import_details_prefetch(const ImportedDetails& details, uint32_t at) {
    __builtin_prefetch(record_at(details, at));
}

void import_details_line(const ImportedDetails& details, const ImportedStation& station, std::string& line,
                         DetailsScratch& scratch) {
    Reader r{record_at(details, station.details)};
    DetailsFields f;
    const unsigned char flags = r.byte(), type = r.byte();
    f.code = station.code;
    f.iata = station.iata;
    f.elevation_ft = r.integer();
    f.elevation_m = station.elevation_m;
    f.type = type == TYPE_AS_TEXT ? r.text() : std::string_view(IMPORT_TYPES[type]);
    const std::string_view short_name = flags & SHORT_IS_NAME_START ? std::string_view() : r.text();
    const std::string_view name = flags & NAME_IS_PUBLISHED ? std::string_view() : r.text();
    const std::string_view city = flags & CITY_IS_PUBLISHED ? std::string_view() : r.text();
    f.name_utf8 = r.text();
    f.city_utf8 = r.text();
    f.name = flags & NAME_IS_PUBLISHED ? upper_of(f.name_utf8, scratch.name) : name;
    f.city = flags & CITY_IS_PUBLISHED ? upper_of(f.city_utf8, scratch.city) : city;
    f.short_name = flags & SHORT_IS_NAME_START ? cut(f.name, STATION_NAME_COLUMN.width) : short_name;
    format_details_line(f, line);
}
