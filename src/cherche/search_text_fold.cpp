// The search text's fold: the names' rules for ASCII, the importer's
// transliteration beyond it.
#include "cherche/search_text_fold.h"

#include "importer/name_cleaning.h"
#include "text/ascii.h"

namespace {

bool ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// What clean_name keeps of an ASCII name.
bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == '.' || c == '\'' ||
           c == '(' || c == ')' || c == '&';
}

}  // namespace

std::string fold_search_text(std::string_view text) {
    if (!ascii(text)) return clean_name(text);
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (char c : text) {
        c = ascii_upper(c);
        if (kept(c)) {
            if (blank && !out.empty()) out += ' ';
            blank = false;
            out += c;
        } else {
            blank = true;
        }
    }
    return out;
}
