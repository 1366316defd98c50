// Character bytes as glyphs and attribute bytes as terminal colours.
#include "console/console_colors.h"
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ConsoleGlyphs, CodePage437SpotChecks) {
    struct Case {
        int byte;
        char32_t unicode;
        char ascii;
    };
    // clang-format off
    const Case cases[] = {
        {186, 0x2551, '|'},  // double vertical line
        {205, 0x2550, '='},  // double horizontal line
        {254, 0x25A0, '+'},  // small filled square: frame corners
        {248, 0x00B0, 'o'},  // degree sign
        {'A', 'A', 'A'},     {' ', ' ', ' '},   {'~', '~', '~'},
        {0, ' ', ' '},       {1, 0x263A, '@'},  {24, 0x2191, '^'},  {31, 0x25BC, 'v'},
        {127, 0x2302, '^'},  {128, 0x00C7, 'C'}, {130, 0x00E9, 'e'}, {133, 0x00E0, 'a'},
        {135, 0x00E7, 'c'},  {144, 0x00C9, 'E'}, {176, 0x2591, ':'}, {179, 0x2502, '|'},
        {196, 0x2500, '-'},  {201, 0x2554, '+'}, {219, 0x2588, '#'}, {224, 0x03B1, 'a'},
        {225, 0x00DF, 's'},  {227, 0x03C0, 'p'}, {241, 0x00B1, '+'}, {253, 0x00B2, '2'},
        {255, 0x00A0, ' '},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_unicode(static_cast<unsigned char>(c.byte)), c.unicode) << c.byte;
        EXPECT_EQ(cp437_ascii(static_cast<unsigned char>(c.byte)), c.ascii) << c.byte;
    }
}

TEST(ConsoleGlyphs, EveryByteHasItsOwnGlyphAndAPrintableLookAlike) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) {
        const char32_t u = cp437_unicode(static_cast<unsigned char>(b));
        EXPECT_GE(u, 0x20u) << b;  // never a control character on the terminal
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
        const char a = cp437_ascii(static_cast<unsigned char>(b));
        EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << b;
        if (b >= 32 && b < 127) {
            EXPECT_EQ(u, static_cast<char32_t>(b));
            EXPECT_EQ(a, static_cast<char>(b));
        }
    }
}

TEST(ConsoleColors, RedAndBlueSwapBetweenConsoleAndCurses) {
    // Console colour order: black blue green cyan red magenta brown grey,
    // then the bright ones; curses: black red green yellow blue magenta cyan white.
    const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(curses_color_of(c), expected[c]) << c;
}

TEST(ConsoleColors, AttributesWithAndWithoutSixteenColours) {
    struct Case {
        int attr, colors;
        TerminalColors result;
    };
    // clang-format off
    const Case cases[] = {
        {0x07, 256, {7, 0, false}},   {0x0F, 256, {15, 0, false}}, {0x70, 256, {0, 7, false}},
        {0x73, 256, {6, 7, false}},   {0x74, 256, {1, 7, false}},  {0x78, 256, {8, 7, false}},
        {0x7F, 16, {15, 7, false}},   {0x8E, 16, {11, 8, false}},  {0x3F, 16, {15, 6, false}},
        {0x1C, 16, {9, 4, false}},
        // Eight colours: bright foreground as bold, bright background dark.
        {0x0F, 8, {7, 0, true}},      {0x78, 8, {0, 7, true}},     {0x8E, 8, {3, 0, true}},
        {0x73, 8, {6, 7, false}},     {0xFF, 8, {7, 7, true}},     {0x94, 8, {1, 4, false}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const TerminalColors t = terminal_colors_of(static_cast<unsigned char>(c.attr), c.colors);
        EXPECT_EQ(t.foreground, c.result.foreground) << std::hex << c.attr << " with " << std::dec << c.colors;
        EXPECT_EQ(t.background, c.result.background) << std::hex << c.attr << " with " << std::dec << c.colors;
        EXPECT_EQ(t.bold, c.result.bold) << std::hex << c.attr << " with " << std::dec << c.colors;
    }
}

}  // namespace
