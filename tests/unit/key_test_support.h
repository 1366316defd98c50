// What the key tests share: terminal bytes shown readably in a failure.
#pragma once

#include <string>

namespace key_test {

// "ESC [ A" for the bytes 27 '[' 'A'; a byte that is not a visible ASCII
// character as \xN (in decimal).
inline std::string show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 27)
            out += "ESC ";
        else if (c >= 33 && c < 127)
            out += static_cast<char>(c), out += ' ';
        else
            out += "\\x" + std::to_string(c) + ' ';
    }
    return out;
}

}  // namespace key_test
