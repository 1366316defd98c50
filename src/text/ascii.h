// ASCII letter case, the one rule for every folder: codes, fields, typed
// keys and searched names are compared in upper case, a-z to A-Z and every
// other byte as it is (no locale, nothing beyond ASCII).
#pragma once

#include <string>
#include <string_view>

// c in upper case: a-z to A-Z, any other byte unchanged.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// text with each byte as ascii_upper gives it.
inline std::string ascii_upper_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}
