// The characters that the importer makes ASCII by a table of its own
// (latin_ascii.cpp) instead of ICU's transliteration: the Latin letters
// with their accents, the Vietnamese letters, the general punctuation
// (dashes, quotes). The combining accents, which the transliteration drops
// after a letter, are the code's own rule.
#pragma once

struct LatinAsciiRange {
    char32_t first, last;
};

inline constexpr LatinAsciiRange LATIN_ASCII_RANGES[] = {
    {0x0080, 0x02FF},  // Latin-1 Supplement (its controls too), Latin Extended-A and B, IPA, spacing modifiers
    {0x1E00, 0x1EFF},  // Latin Extended Additional
    {0x2000, 0x206F},  // General Punctuation
};

// The combining accents (all non-spacing).
inline constexpr LatinAsciiRange LATIN_ASCII_MARKS = {0x0300, 0x036F};
