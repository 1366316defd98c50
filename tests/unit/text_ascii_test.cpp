// The one letter-case rule: a-z to A-Z, every other byte kept, the letters'
// neighbours and the bytes past ASCII included.
#include <gtest/gtest.h>

#include <string>

#include "text/ascii.h"

namespace {

TEST(AsciiUpper, OnlyTheLowerCaseLettersChange) {
    // clang-format off
    const struct {
        char in, out;
    } cases[] = {
        {'a', 'A'}, {'m', 'M'}, {'z', 'Z'},                      // the letters and their ends
        {'`', '`'}, {'{', '{'}, {'@', '@'}, {'[', '['},          // the neighbours of both ranges
        {'A', 'A'}, {'Z', 'Z'}, {'0', '0'}, {' ', ' '}, {'\0', '\0'},
        {'\xE9', '\xE9'}, {'\xC3', '\xC3'}, {'\xFF', '\xFF'},    // Latin-1 and UTF-8 bytes stay
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
        EXPECT_EQ(ascii_upper(c.in), c.out);
    }
    static_assert(ascii_upper('q') == 'Q');
}

TEST(AsciiUpper, TextKeepsItsLengthAndItsOtherBytes) {
    EXPECT_EQ(ascii_upper_text("Saint-\xC3\xA9tienne 42n"), "SAINT-\xC3\xA9TIENNE 42N");
    EXPECT_EQ(ascii_upper_text(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_EQ(ascii_upper_text(""), "");
}

}  // namespace
