// Prints src/importer/latin_ascii_table.inc: for each character of the
// ranges below (of the Latin, common or inherited script), what ICU's
// "Any-Latin; Latin-ASCII" makes of it, in capitals, a character it leaves
// beyond ASCII as a blank (the name cleaning blanks it anyway). Run again after an ICU upgrade changes what
// the test ImporterNames.EveryCharacterOfTheTableAsTheTransliteration reports:
//
//   c++ -std=c++20 scripts/latin_ascii_table.cpp $(pkg-config --cflags --libs icu-uc icu-i18n) -o /tmp/table &&
//     /tmp/table > src/importer/latin_ascii_table.inc
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <string>

#include "../src/importer/latin_ascii_ranges.h"

int main() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) return 1;
    std::printf("// Made by scripts/latin_ascii_table.cpp (ICU %s): do not edit.\n", U_ICU_VERSION);
    for (const LatinAsciiRange& range : LATIN_ASCII_RANGES) {
        std::printf("const char* const LATIN_ASCII_%04X[] = {\n", range.first);
        for (char32_t c = range.first; c <= range.last; ++c) {
            UErrorCode script_status = U_ZERO_ERROR;
            const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &script_status);
            // A character of another script (the Bopomofo tone marks among
            // the modifiers) makes the transliteration read its neighbours
            // in that script: left to it.
            if (u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED ||
                (script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED)) {
                std::printf("    nullptr,\n");
                continue;
            }
            icu::UnicodeString text(static_cast<UChar32>(c));
            t->transliterate(text);
            text.toUpper(icu::Locale::getRoot());
            std::string out;
            for (int32_t i = 0; i < text.length();) {
                const UChar32 d = text.char32At(i);
                i += U16_LENGTH(d);
                if (d < 0x80) {
                    if (d == '"' || d == '\\') out += '\\';
                    out += static_cast<char>(d < 0x20 || d == 0x7F ? ' ' : d);
                } else {
                    out += ' ';
                }
            }
            std::printf("    \"%s\",  // U+%04X\n", out.c_str(), static_cast<unsigned>(c));
        }
        std::printf("};\n");
    }
}
