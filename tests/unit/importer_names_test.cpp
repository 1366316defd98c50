// Names of every script made into the station list's ASCII capitals, and
// headings made readable as headings.
#include <gtest/gtest.h>

#include <string>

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

// Most names of the data set are ASCII already: they never reach ICU.
TEST(ImporterNames, AsciiNamesSkipTheTransliteration) {
    // The count is cumulative and other tests may already have raised it, so only differences from
    // this value are compared.
    const long before = clean_name_transliterated();
    for (const char* name : {"Kennedy Intl", "St. John's (Harbour) & Co. 12/34", "", "tab\there", "\x7F del"})
        clean_name(name);
    EXPECT_EQ(clean_name_transliterated(), before);
    EXPECT_EQ(clean_name("Zürich"), "ZURICH");
    EXPECT_EQ(clean_name_transliterated(), before + 1);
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
