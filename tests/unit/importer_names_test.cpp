// Names of every script made into the station list's ASCII capitals, and
// headings made readable as headings.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "importer/csv_reader.h"
#include "importer/latin_ascii.h"
#include "importer/latin_ascii_ranges.h"
#include "importer/name_cleaning.h"

namespace {

// Checks the three steps that shape a name: cleaning to ASCII capitals, cutting to a width, and
// adapting a region name to serve as a heading. The first and last run from tables, and a running
// count shows which names needed transliteration.
struct NameCase {
    const char* input;
    const char* cleaned;
};

// A character outside the list's set acts as a blank, runs of blanks shrink to one and the ends
// are trimmed, so "***" becomes empty.
TEST(ImporterNames, TransliteratesAndKeepsOnlyTheListsCharacters) {
    const NameCase cases[] = {
        {"Zürich", "ZURICH"},
        {"São Paulo", "SAO PAULO"},
        {"Łódź", "LODZ"},
        {"Straße", "STRASSE"},
        {"Москва", "MOSKVA"},
        {"Αθήνα", "ATHENA"},
        {"北京", "BEI JING"},
        {"Côte d'Ivoire", "COTE D'IVOIRE"},
        {"Aeródromo (Base) - Sur / Norte & Co.", "AERODROMO (BASE) - SUR / NORTE & CO."},
        {"under_score*star, comma \"quote\"", "UNDER SCORE STAR COMMA QUOTE"},
        {"  many   blanks\tand\ttabs  ", "MANY BLANKS AND TABS"},
        {"line\nbreak", "LINE BREAK"},
        {"", ""},
        {"***", ""},
        {"bad \xFF\xFE bytes", "BAD BYTES"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(clean_name(c.input), c.cleaned) << c.input;
}

// Most names of the data set are ASCII already, and most others are Latin
// letters with accents, marks and dashes that the importer's own table
// folds: neither reaches the transliteration.
TEST(ImporterNames, OnlyNamesBeyondTheTableAreTransliterated) {
    const long before = clean_name_transliterated();
    for (const char* name : {"Kennedy Intl", "St. John's (Harbour) & Co. 12/34", "", "tab\there", "\x7F del", "Zürich",
                             "São Tomé", "Ngọc Hồi",
                             "Ze\xCC\x81"
                             "bulon",  // decomposed already
                             "Straße", "Łódź", "Ærø", "Saint\xE2\x80\x93Pierre", "Ħal Far", "Reykjavík"})
        clean_name(name);
    EXPECT_EQ(clean_name_transliterated(), before);
    for (const char* name : {"Москва", "bad \xFF bytes", "北京", "Αθήνα", "(\xCC\x81)", "\xE2\x80\x94\xCC\x81"})
        clean_name(name);
    EXPECT_EQ(clean_name_transliterated(), before + 6);
}

std::string utf8_of(UChar32 c) {
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

// The decomposition gives what the transliteration gives, for every
// character that takes that way: alone, between letters, in capitals, and
// after a letter as a lone accent.
TEST(ImporterNames, AccentsDroppedAsTheTransliterationDropsThem) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    long compared = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // Only the characters whose decomposition starts with an ASCII
        // letter or is an accent: the others never take the short way.
        const icu::UnicodeString d = nfd->normalize(icu::UnicodeString(c), status);
        const UChar32 first = d.char32At(0);
        if (!(first < 0x80 || (first >= 0x300 && first <= 0x36F))) continue;
        const std::string ch = utf8_of(c);
        for (const std::string& name : {ch, "a" + ch + "b", "Z" + ch + "Y " + ch, "e" + ch + ch}) {
            EXPECT_EQ(clean_name(name), clean_name_by_transliteration(name)) << "U+" << std::hex << c;
        }
        ++compared;
    }
    EXPECT_GT(compared, 500);  // the Latin letters with accents, and the accents
}

// Every character of the importer's table folds as the transliteration
// folds it: alone, between letters, in capitals, twice, after a blank and
// after a digit; the accents after a letter, after accents and in the other
// places, where the table leaves them to the transliteration.
TEST(ImporterNames, EveryCharacterOfTheTableAsTheTransliteration) {
    long by_table = 0;
    const auto compare = [&](char32_t c) {
        const std::string ch = utf8_of(static_cast<UChar32>(c));
        for (const std::string& name : {ch, "a" + ch + "b", "Z" + ch + "Y " + ch, "e" + ch + ch, "A" + ch + ch + "B",
                                        "x " + ch + "y", "1" + ch + "2", "(" + ch + ")", ch + "-" + ch}) {
            std::string latin;
            by_table += latin_ascii(name, latin);
            EXPECT_EQ(clean_name(name), clean_name_by_transliteration(name))
                << "U+" << std::hex << unsigned(c) << " in " << name;
        }
    };
    long characters = 0;
    for (const LatinAsciiRange& range : LATIN_ASCII_RANGES)
        for (char32_t c = range.first; c <= range.last; ++c) {
            if (u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED) continue;
            UErrorCode status = U_ZERO_ERROR;
            const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
            const bool held = script == USCRIPT_LATIN || script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
            std::string latin;
            EXPECT_EQ(latin_ascii(utf8_of(static_cast<UChar32>(c)), latin), held) << "U+" << std::hex << unsigned(c);
            compare(c);
            ++characters;
        }
    for (char32_t c = LATIN_ASCII_MARKS.first; c <= LATIN_ASCII_MARKS.last; ++c) {
        if (u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED) continue;
        std::string latin;
        EXPECT_TRUE(latin_ascii("a" + utf8_of(static_cast<UChar32>(c)), latin)) << "U+" << std::hex << unsigned(c);
        EXPECT_EQ(latin, "a");
        compare(c);
        ++characters;
    }
    EXPECT_GT(characters, 1000);
    EXPECT_GT(by_table, characters * 5);  // most of the names above take the table
}

// Names made of the table's characters, ASCII letters, digits, blanks,
// marks and punctuation in any order (a fixed seed): the table and the
// transliteration agree on their sequences too.
TEST(ImporterNames, MixedNamesOfTheTableAsTheTransliteration) {
    std::vector<char32_t> pool;
    for (const LatinAsciiRange& range : LATIN_ASCII_RANGES)
        for (char32_t c = range.first; c <= range.last; ++c)
            if (u_charType(static_cast<UChar32>(c)) != U_UNASSIGNED) pool.push_back(c);
    for (char32_t c = LATIN_ASCII_MARKS.first; c <= LATIN_ASCII_MARKS.last; ++c)
        if (u_charType(static_cast<UChar32>(c)) != U_UNASSIGNED) pool.push_back(c);
    for (const char c : std::string("aeiouAEIOUzZ09 -'.(")) pool.push_back(static_cast<char32_t>(c));
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    long by_table = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string name;
        const int length = 1 + static_cast<int>(next() >> 28);
        for (int i = 0; i < length; ++i) name += utf8_of(static_cast<UChar32>(pool[(next() >> 8) % pool.size()]));
        std::string latin;
        by_table += latin_ascii(name, latin);
        std::string codes;
        for (size_t i = 0; i < name.size();) {
            char32_t c = 0;
            U8_NEXT(name.data(), i, name.size(), c);
            char hex[16];
            std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(c));
            codes += hex;
        }
        EXPECT_EQ(clean_name(name), clean_name_by_transliteration(name)) << name << codes;
    }
    EXPECT_GT(by_table, 5000);
}

// Bytes that are not UTF-8, and characters of four bytes, are left to the
// transliteration.
TEST(ImporterNames, TheTableTakesOnlyWholeCharactersItHolds) {
    for (const char* name : {"\xC3", "a\xC3", "\xC3(", "\xE1\xBB", "\xC0\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80",
                             "\xCC\x81", "(\xCC\x81", "\xC3\xA9\xCC\x81", "\xD0\x9C"}) {
        std::string latin;
        EXPECT_FALSE(latin_ascii(name, latin)) << name;
        EXPECT_EQ(clean_name(name), clean_name_by_transliteration(name)) << name;
    }
}

// Every name of the open data set and of the import fixtures.
TEST(ImporterNames, EveryNameOfTheDataCleansAsTheTransliterationCleansIt) {
    std::vector<std::string> files;
    for (const char* folder : {AEROPORTS_SHARED_DIR "/data/opendata", AEROPORTS_SOURCE_DIR "/data/opendata",
                               AEROPORTS_SOURCE_DIR "/tests/data/import"})
        for (const char* csv : {"airports.csv", "countries.csv", "regions.csv"})
            if (std::filesystem::exists(std::string(folder) + "/" + csv))
                files.push_back(std::string(folder) + "/" + csv);
    ASSERT_GE(files.size(), 6u);
    long names = 0, beyond_ascii = 0, short_way = 0;
    for (const std::string& file : files) {
        CsvError error;
        std::vector<std::string> beyond;
        ASSERT_TRUE(csv_read_file(
            file.c_str(), {{"name", true}},
            [&](const std::vector<std::string>& f, long) {
                ++names;
                for (unsigned char c : f[0])
                    if (c >= 0x80) {
                        beyond.push_back(f[0]);
                        break;
                    }
            },
            error))
            << csv_error_text(error);
        for (const std::string& name : beyond) {
            const long before = clean_name_transliterated();
            const std::string cleaned = clean_name(name);
            short_way += clean_name_transliterated() == before;
            EXPECT_EQ(cleaned, clean_name_by_transliteration(name)) << file << ": " << name;
        }
        beyond_ascii += static_cast<long>(beyond.size());
    }
    // The shipped copy of the open data alone, without ../shared beside the tree.
    EXPECT_GT(names, 9000);
    EXPECT_GT(beyond_ascii, 900);
    EXPECT_GT(short_way, beyond_ascii / 2);  // most go the short way
}

// The first 16 characters of the second name are 15 letters and a blank; the blank goes, leaving
// 15.
TEST(ImporterNames, CutDropsTrailingBlanks) {
    EXPECT_EQ(cut_name("CHARLES DE GAULLE INTERNATIONAL", 16), "CHARLES DE GAULL");
    EXPECT_EQ(cut_name("ABCDEFGHIJKLMNO PQRS", 16), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(cut_name("SHORT", 16), "SHORT");
}

struct HeadingCase {
    const char* name;
    const char* heading;
    bool changed;
};

// A heading needs letters at its first and third characters, so offending characters are removed
// until that holds: "1ST DISTRICT" loses the 1, then the blank that has become third. Names that
// run out, such as "A 1", take the fallback. The result is cut to 18 characters.
TEST(ImporterNames, HeadingsChangeAsLittleAsNeeded) {
    const HeadingCase cases[] = {
        {"NEW YORK", "NEW YORK", false},
        {"A CORUNA", "A CORUNA", false},
        {"LA RIOJA", "LARIOJA", true},
        {"ST. JOHN'S", "STJOHN'S", true},
        {"AL-ANBAR GOVERNORATE", "ALANBAR GOVERNORAT", true},
        {"(OIL PLATFORMS)", "OIL PLATFORMS)", true},
        {"1ST DISTRICT", "STDISTRICT", true},
        {"NORTH RHINE-WESTPHALIA", "NORTH RHINE-WESTPH", false},  // cut only: not counted
        {"XY", "ETAT XY", true},
        {"A 1", "ETAT XY", true},
        {"", "ETAT XY", true},
    };
    for (const HeadingCase& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if heading_name leaves
        // it unset.
        bool changed = !c.changed;
        EXPECT_EQ(heading_name(c.name, "ETAT XY", changed), c.heading) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

}  // namespace
