// The details file's lines written and read back.
#include "data/details_line.h"

#include <charconv>
#include <cmath>

// Turns one airport's fields into a tab-separated line and back. The formatter appends to the
// caller's string, blanking control bytes on the way so that no text can add a separator or a line
// end. The parser copies no text: the views it hands back point into the line it was given and
// last only as long as that buffer. An unknown elevation is an empty field in the line and
// DETAILS_NO_ELEVATION in memory.
const char* const DETAILS_HEADER =
    "# aeroports_details.txt: what the open data tells of each airport beyond its station line\n"
    "# one airport a line, by OACI code, ten fields apart by a tab:\n"
    "# code, IATA, elevation (ft), elevation (m), type, station name (16), name, city (ASCII\n"
    "# capitals), name, city (as published, UTF-8); a field left empty is unknown\n";

namespace {

void put_text(std::string& out, std::string_view text) {
    const size_t at = out.size();
    out.append(text);
    // Taken after the append, which may move the buffer. Unsigned, so that UTF-8 bytes from 128 up
    // do not compare as negative and turn into blanks.
    unsigned char* const put = reinterpret_cast<unsigned char*>(out.data() + at);
    for (size_t i = 0; i < text.size(); ++i) put[i] = put[i] < 32 ? ' ' : put[i];
}

void put_number(std::string& out, int32_t value) {
    if (value == DETAILS_NO_ELEVATION) return;
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

bool read_number(std::string_view text, int32_t& value) {
    if (text.empty()) {
        value = DETAILS_NO_ELEVATION;
        return true;
    }
    // The whole field must be a number: "392" passes, "392ft" stops early and fails. The
    // sentinel's own value written out in digits is refused too, as it would read as unknown.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value != DETAILS_NO_ELEVATION;
}

}  // namespace

void format_details_line(const DetailsFields& f, std::string& out) {
    put_text(out, f.code);
    out += DETAILS_SEPARATOR;
    put_text(out, f.iata);
    out += DETAILS_SEPARATOR;
    put_number(out, f.elevation_ft);
    out += DETAILS_SEPARATOR;
    put_number(out, f.elevation_m);
    for (std::string_view text : {f.type, f.short_name, f.name, f.city, f.name_utf8, f.city_utf8}) {
        out += DETAILS_SEPARATOR;
        put_text(out, text);
    }
    out += '\n';
}

bool details_line_parse(std::string_view line, DetailsFields& out) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file saved with CR LF ends
    if (line.empty() || line[0] == DETAILS_COMMENT_MARK) return false;
    std::string_view fields[DETAILS_FIELD_COUNT];
    size_t at = 0;
    for (int i = 0; i < DETAILS_FIELD_COUNT; ++i) {
        // The last field runs to the end of the line, so an eleventh field would end up inside it;
        // the tab check after the loop refuses that.
        const size_t end = i + 1 < DETAILS_FIELD_COUNT ? line.find(DETAILS_SEPARATOR, at) : line.size();
        if (end == std::string_view::npos) return false;
        fields[i] = line.substr(at, end - at);
        at = end + 1;
    }
    if (fields[DETAILS_FIELD_COUNT - 1].find(DETAILS_SEPARATOR) != std::string_view::npos) return false;
    out.code = fields[0];
    out.iata = fields[1];
    // On a false return here, out already holds the new code and IATA.
    if (!read_number(fields[2], out.elevation_ft) || !read_number(fields[3], out.elevation_m)) return false;
    out.type = fields[4];
    out.short_name = fields[5];
    out.name = fields[6];
    out.city = fields[7];
    out.name_utf8 = fields[8];
    out.city_utf8 = fields[9];
    return true;
}

int32_t details_metres_of_feet(double feet) {
    // The product taken to a millionth first, so that a whole number of
    // metres does not fall just under by the binary error of the factor.
    const double metres = std::round(feet * 0.3048 * 1e6) / 1e6;
    // Truncation goes toward zero below sea level too: -12 ft is -3.6576 m and gives -3.
    return static_cast<int32_t>(std::trunc(metres));
}
