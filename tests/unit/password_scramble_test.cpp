// scramble_password against vectors worked out by hand, nibble by nibble.
#include "password/scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
        s += ' ';
    }
    return s;
}

std::vector<unsigned char> scrambled(const std::string& text) {
    std::vector<unsigned char> out(text.size() + 1, 0xEE);  // one guard byte
    scramble_password(text.data(), static_cast<int>(text.size()), out.data());
    EXPECT_EQ(out.back(), 0xEE) << "wrote past n bytes for \"" << text << "\"";
    out.pop_back();
    return out;
}

}  // namespace

TEST(PasswordScramble, HandComputedVectors) {
    struct Case {
        std::string text;
        std::vector<unsigned char> bytes;
    };
    const std::vector<Case> cases = {
        // 'A' 41 'b' 62 'c' 63 'd' 64 | '1' 31 '2' 32 '3' 33 '4' 34:
        // halves swapped, then (low of t[7-k]) : (high of t[4+k]).
        {"Abcd1234", {0x14, 0x26, 0x36, 0x46, 0x43, 0x33, 0x23, 0x13}},
        // The same letters in the other case give other bytes.
        {"aBCD1234", {0x16, 0x24, 0x34, 0x44, 0x43, 0x33, 0x23, 0x13}},
        {"ZZZZzzzz", {0xA5, 0xA5, 0xA5, 0xA5, 0xA7, 0xA7, 0xA7, 0xA7}},
        {"zzzzZZZZ", {0xA7, 0xA7, 0xA7, 0xA7, 0xA5, 0xA5, 0xA5, 0xA5}},
        {"00000000", {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}},
        // '9' 39 'y' 79 'K' 4B 'q' 71 | '0' 30 'M' 4D 'e' 65 'T' 54
        {"9yKq0MeT", {0x93, 0x97, 0xB4, 0x17, 0x43, 0x54, 0xD6, 0x05}},
        // One character: h = 0, so its low half over its high half.
        {"a", {0x16}},
        {"A", {0x14}},
        // Odd length, h = 1: u1 = low('c') : high('b'), u2 = low('b') : high('c').
        {"abc", {0x16, 0x36, 0x26}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(scrambled(c.text)), hex(c.bytes)) << "text \"" << c.text << "\"";
}

TEST(PasswordScramble, NoZeroByteForLettersAndDigits) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int pos = 0; pos < 8; ++pos) {
        for (char ch : alphabet) {
            std::string text = "AAAAAAAA";
            text[pos] = ch;
            for (unsigned char b : scrambled(text)) ASSERT_NE(b, 0) << "text \"" << text << "\"";
        }
    }
}
