// Name cleaning: for names beyond ASCII, a table of our own where it
// holds every character (latin_ascii.h), else ICU's transliteration in its
// shared object (translit.h); then one pass that keeps the characters a
// station list holds.
#include "importer/name_cleaning.h"

#include "data/station_line.h"
#include "importer/latin_ascii.h"
#include "importer/translit.h"

namespace {

long transliterated = 0;

bool ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string clean_name(std::string_view utf8) {
    if (ascii(utf8)) return clean_ascii_name(utf8);
    std::string latin;
    if (latin_ascii(utf8, latin)) return clean_ascii_name(latin);
    return clean_name_by_transliteration(utf8);
}

std::string clean_name_by_transliteration(std::string_view utf8) {
    ++transliterated;
    std::string latin;
    if (!translit_latin_ascii(utf8, latin)) return clean_ascii_name(utf8);  // the bytes beyond ASCII become blanks
    return clean_ascii_name(latin);
}

long clean_name_transliterated() { return transliterated; }

std::string cut_name(const std::string& name, size_t width) {
    std::string out = name.substr(0, width);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string heading_name(const std::string& name, const std::string& fallback, bool& changed) {
    std::string out = name;
    size_t first = 0;
    while (first < out.size() && !capital(out[first])) ++first;
    out.erase(0, first);
    size_t third = 2;
    while (third < out.size() && !capital(out[third])) ++third;
    if (third > 2 && third < out.size()) out.erase(2, third - 2);
    if (out.size() < 3 || !capital(out[2])) out = fallback;
    out = cut_name(out, STATION_HEADING_NAME_COLUMN.width);
    changed = out != cut_name(name, STATION_HEADING_NAME_COLUMN.width);
    return out;
}
