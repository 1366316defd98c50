// Name cleaning: for names beyond ASCII, ICU's canonical decomposition
// when it leaves ASCII letters and accents only, else its transliteration;
// then one pass that keeps the characters a station list holds.
#include "importer/name_cleaning.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "data/station_line.h"

namespace {

// Made once, on the first name beyond ASCII; null when ICU cannot make it
// (its data missing), and such names then keep only their ASCII letters.
const icu::Transliterator* transliterator() {
    static const std::unique_ptr<icu::Transliterator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    return made.get();
}

long transliterated = 0;

// The accents that the transliteration drops from an ASCII letter: the
// combining diacritical marks, non-spacing.
bool dropped_mark(UChar32 c) { return c >= 0x300 && c <= 0x36F && u_charType(c) == U_NON_SPACING_MARK; }

// text decomposed (NFD) into ASCII and dropped marks, the marks left out:
// what the transliteration gives for it, at a small part of its cost (its
// rules are made on first use, at some 160 million instructions, and each
// name costs some 90 thousand). False when anything else is left.
bool without_marks(const icu::UnicodeString& text, std::string& ascii) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status)) return false;
    ascii.clear();
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (c < 0x80)
            ascii += static_cast<char>(c);
        else if (!dropped_mark(c))
            return false;
    }
    return true;
}

icu::UnicodeString from_utf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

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
    if (without_marks(from_utf8(utf8), latin)) return clean_ascii_name(latin);
    return clean_name_by_transliteration(utf8);
}

std::string clean_name_by_transliteration(std::string_view utf8) {
    ++transliterated;
    const icu::Transliterator* t = transliterator();
    if (!t) return clean_ascii_name(utf8);  // the bytes beyond ASCII become blanks
    icu::UnicodeString text = from_utf8(utf8);
    t->transliterate(text);
    text.toUpper(icu::Locale::getRoot());
    std::string latin;
    text.toUTF8String(latin);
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
