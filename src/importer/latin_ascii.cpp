// The table of latin_ascii.h: one array of texts a range of characters,
// made from ICU by scripts/latin_ascii_table.cpp and compared with it by the
// tests, character by character.
#include "importer/latin_ascii.h"

#include <cstdint>

#include "importer/latin_ascii_ranges.h"

namespace {

#include "importer/latin_ascii_table.inc"

constexpr const char* const* LATIN_ASCII_TEXTS[] = {LATIN_ASCII_0080, LATIN_ASCII_1E00, LATIN_ASCII_2000};
static_assert(sizeof LATIN_ASCII_TEXTS / sizeof LATIN_ASCII_TEXTS[0] ==
              sizeof LATIN_ASCII_RANGES / sizeof LATIN_ASCII_RANGES[0]);

// The text of c, or null when c is beyond the table.
const char* text_of(char32_t c) {
    for (size_t i = 0; i < sizeof LATIN_ASCII_RANGES / sizeof LATIN_ASCII_RANGES[0]; ++i)
        if (c >= LATIN_ASCII_RANGES[i].first && c <= LATIN_ASCII_RANGES[i].last)
            return LATIN_ASCII_TEXTS[i][c - LATIN_ASCII_RANGES[i].first];
    return nullptr;
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The character of two or three bytes at at (the first beyond ASCII),
// at moved past it; false for bytes that are not UTF-8 or a character of
// four bytes (none of them is in the table).
bool decode(std::string_view text, size_t& at, char32_t& c) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    if (b0 >= 0xC2 && b0 <= 0xDF && at + 1 < text.size() && continuation(byte(at + 1))) {
        c = static_cast<char32_t>(b0 & 0x1F) << 6 | (byte(at + 1) & 0x3F);
        at += 2;
        return true;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && at + 2 < text.size() && continuation(byte(at + 1)) && continuation(byte(at + 2))) {
        c = static_cast<char32_t>(b0 & 0x0F) << 12 | static_cast<char32_t>(byte(at + 1) & 0x3F) << 6 |
            (byte(at + 2) & 0x3F);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;  // too long a form, or a surrogate
        at += 3;
        return true;
    }
    return false;
}

bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool latin_ascii(std::string_view utf8, std::string& out) {
    out.clear();
    bool after_letter = false;  // the last character kept an ASCII letter, accents after it dropped
    for (size_t at = 0; at < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[at]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            after_letter = ascii_letter(b);
            ++at;
            continue;
        }
        char32_t c = 0;
        if (!decode(utf8, at, c)) return false;
        if (c >= LATIN_ASCII_MARKS.first && c <= LATIN_ASCII_MARKS.last) {
            if (!after_letter) return false;
            continue;
        }
        const char* text = text_of(c);
        if (!text) return false;
        out += text;
        after_letter = false;
    }
    return true;
}
