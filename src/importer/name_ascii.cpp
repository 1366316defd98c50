// The part of name cleaning that needs no transliteration: the characters
// a station list holds, kept from ASCII text. Built into every program (a
// search folds an ASCII name as the importer does without the importer's
// part).
#include "importer/name_cleaning.h"
#include "text/ascii.h"

#include <array>

namespace {

// Per byte: the character kept for it (letters in capitals), or 0 for a
// blank.
constexpr std::array<char, 256> kept_characters() {
    std::array<char, 256> kept{};
    for (int c = 'A'; c <= 'Z'; ++c) kept[c] = static_cast<char>(c);
    for (int c = 'a'; c <= 'z'; ++c) kept[c] = ascii_upper(static_cast<char>(c));
    for (int c = '0'; c <= '9'; ++c) kept[c] = static_cast<char>(c);
    for (char c : {'-', '/', '.', '\'', '(', ')', '&'}) kept[static_cast<unsigned char>(c)] = c;
    return kept;
}

constexpr std::array<char, 256> KEPT = kept_characters();

}  // namespace

std::string clean_ascii_name(std::string_view text) {
    std::string out(text.size(), ' ');
    char* const first = out.data();
    char* end = first;
    bool blank = false;
    for (unsigned char c : text) {
        const char k = KEPT[c];
        if (k == 0) {
            blank = true;
            continue;
        }
        if (blank && end != first) *end++ = ' ';  // never more blanks than the text had
        blank = false;
        *end++ = k;
    }
    out.resize(static_cast<size_t>(end - first));
    return out;
}
