// The details records of an import (importer.h): a byte of flags (with the
// elevation in feet as its difference from the feet of the station's
// metres, where it fits), the type, the elevation in feet where it does
// not, then the texts, each its
// length (7 bits a byte, the lowest first, the high bit set while more
// follow) and its bytes. The texts that can be made again from others are
// left out, and a flag says so.
#include "importer/importer.h"

#include "data/station_line.h"
#include "text/ascii.h"

#include <algorithm>
#include <cstring>

namespace {

enum : unsigned char {
    SHORT_IS_NAME_START = 1,  // the short name: the name cut to the station list's width
    NAME_IS_PUBLISHED = 2,    // the name: the published one in ASCII capitals
    CITY_IS_PUBLISHED = 4,    // the city: the published one in ASCII capitals
    FEET_KEPT = 8,            // the feet stand in the record, not as a difference
    FEET_SHIFT = 4,           // the difference, plus FEET_BIAS, in the high four bits
};
constexpr int FEET_BIAS = 8;

// The feet that the metres tell within a few: the published feet, which
// gave the metres (truncated toward zero), stand a few above or below.
int64_t feet_of_metres(int32_t metres) {
    if (metres == DETAILS_NO_ELEVATION) return DETAILS_NO_ELEVATION;
    return static_cast<int64_t>(metres) * 10000 / 3048;
}

constexpr unsigned char TYPE_AS_TEXT = 255;  // a type not among IMPORT_TYPES, kept as a text

// published in ASCII capitals, byte for byte.
bool is_upper_of(std::string_view capitals, std::string_view published) {
    if (capitals.size() != published.size()) return false;
    for (size_t i = 0; i < capitals.size(); ++i)
        if (capitals[i] != ascii_upper(published[i])) return false;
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
    for (char& c : out) c = ascii_upper(c);
    return out;
}

}  // namespace

uint32_t import_details_add(ImportedDetails& details, const DetailsFields& f) {
    unsigned char flags = 0;
    if (f.short_name == cut(f.name, STATION_NAME_COLUMN.width)) flags |= SHORT_IS_NAME_START;
    if (is_upper_of(f.name, f.name_utf8)) flags |= NAME_IS_PUBLISHED;
    if (is_upper_of(f.city, f.city_utf8)) flags |= CITY_IS_PUBLISHED;
    const int64_t feet_difference = static_cast<int64_t>(f.elevation_ft) - feet_of_metres(f.elevation_m);
    if (feet_difference >= -FEET_BIAS && feet_difference < 16 - FEET_BIAS)
        flags |= static_cast<unsigned char>((feet_difference + FEET_BIAS) << FEET_SHIFT);
    else
        flags |= FEET_KEPT;
    unsigned char type = TYPE_AS_TEXT;
    for (size_t i = 0; i < IMPORT_TYPE_COUNT && type == TYPE_AS_TEXT; ++i)
        if (f.type == IMPORT_TYPES[i]) type = static_cast<unsigned char>(i);

    const auto write = [&](auto& record) {
        record += static_cast<char>(flags);
        record += static_cast<char>(type);
        if (flags & FEET_KEPT) put_int(record, f.elevation_ft);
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
    const size_t block = static_cast<size_t>(std::upper_bound(details.starts.begin(), details.starts.end(), at) -
                                             details.starts.begin()) -
                         1;
    return details.blocks[block].data() + (at - details.starts[block]);
}

}  // namespace

size_t import_details_short_name(const ImportedDetails& details, uint32_t at, char (&name)[17]) {
    Reader r{record_at(details, at)};
    const unsigned char flags = r.byte(), type = r.byte();
    if (flags & FEET_KEPT) r.integer();
    if (type == TYPE_AS_TEXT) r.text();
    std::string_view out;
    if (!(flags & SHORT_IS_NAME_START)) {
        out = r.text();
    } else {
        const std::string_view folded = flags & NAME_IS_PUBLISHED ? std::string_view() : r.text();
        if (!(flags & NAME_IS_PUBLISHED)) {
            out = cut(folded, STATION_NAME_COLUMN.width);
        } else {
            if (!(flags & CITY_IS_PUBLISHED)) r.text();
            const std::string_view published = r.text();
            // The published name in ASCII capitals, cut: the bytes are
            // made capitals in place.
            const std::string_view start = published.substr(0, STATION_NAME_COLUMN.width);
            size_t length = start.size();
            while (length > 0 && start[length - 1] == ' ') --length;
            for (size_t i = 0; i < length; ++i) name[i] = ascii_upper(start[i]);
            std::fill(name + length, name + sizeof name, '\0');
            return length;
        }
    }
    const size_t length = std::min(out.size(), sizeof name - 1);
    std::copy(out.data(), out.data() + length, name);
    std::fill(name + length, name + sizeof name, '\0');
    return length;
}

void import_details_prefetch(const ImportedDetails& details, uint32_t at) {
    __builtin_prefetch(record_at(details, at));
}

void import_details_line(const ImportedDetails& details, const ImportedStation& station, std::string& line,
                         DetailsScratch& scratch) {
    Reader r{record_at(details, station.details)};
    DetailsFields f;
    const unsigned char flags = r.byte(), type = r.byte();
    f.code = station_code(station);
    f.iata = station_iata(station);
    f.elevation_m = station.elevation_m;
    f.elevation_ft = flags & FEET_KEPT
                         ? r.integer()
                         : static_cast<int32_t>(feet_of_metres(f.elevation_m) + (flags >> FEET_SHIFT) - FEET_BIAS);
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
