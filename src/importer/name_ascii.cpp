// The part of name cleaning that needs no transliteration: the characters
// a station list holds, kept from ASCII text. Built into every program (a
// search folds an ASCII name as the importer does without the importer's
// part).
#include "importer/name_cleaning.h"

namespace {

bool kept_mark(char c) {
    return c == '-' || c == '/' || c == '.' || c == '\'' || c == '(' || c == ')' || c == '&';
}

}  // namespace

std::string clean_ascii_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept_mark(c)) {
            if (blank && !out.empty()) out += ' ';
            blank = false;
            out += c;
        } else {
            blank = true;
        }
    }
    return out;
}
