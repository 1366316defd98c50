// Control bytes and bytes above 127 made visible, as glyphs or escapes.
#include "cherche/cherche_printable.h"

#include <cstdlib>
#include <strings.h>

#include "console/cp437.h"

namespace {

// Writes one to three bytes, which covers code points up to U+FFFF; larger ones must not be
// passed. U+00E9 gives C3 A9, and U+2592 gives E2 96 92.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool printable_ascii(unsigned char b) { return b >= 32 && b < 127; }

// The locale name that decides the character set, as setlocale(LC_CTYPE,
// "") takes it from the environment.
const char* ctype_locale_name() {
    // The first variable that is set and not empty decides, so an empty LC_ALL lets LC_CTYPE or
    // LANG speak.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

}  // namespace

// A locale name without a dot, such as "C", names no character set and gets escapes, the form that
// is pure ASCII.
PrintableForm printable_form_of_locale() {
    const std::string_view name = ctype_locale_name();
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return PRINTABLE_ESCAPES;
    std::string charset(name.substr(dot + 1));
    charset = charset.substr(0, charset.find('@'));  // "fr_FR.UTF-8@euro"
    // Case is ignored and the hyphen is optional, so "utf-8", "UTF-8" and "UTF8" all select
    // glyphs.
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "utf8") == 0 ? PRINTABLE_GLYPHS
                                                                                                 : PRINTABLE_ESCAPES;
}

// Converts every byte outside 32 to 126, line feeds included; printable_pieces keeps those away
// from it. In escape form the byte 0xE9 becomes the four characters \xe9, from its high half 14
// and low half 9.
std::string printable_text(std::string_view text, PrintableForm form) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (printable_ascii(b)) {
            out += c;
        } else if (form == PRINTABLE_GLYPHS) {
            append_utf8(out, cp437_unicode(b));
        } else {
            static const char HEX[] = "0123456789abcdef";
            out += "\\x";
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    return out;
}

// Returns 1 only if the whole text is well-formed UTF-8 without control characters; an empty text
// passes. One bad sequence refuses it all.
int printable_utf8(std::string_view text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            if (c < 32 || c == 127) return 0;
            ++i;
            continue;
        }
        size_t length;
        char32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return 0;  // a continuation byte first, an overlong lead, or beyond U+10FFFF
        }
        // The sequence would run past the end of the text; checked before the continuation bytes
        // are read.
        if (i + length > n) return 0;
        for (size_t k = 1; k < length; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return 0;
            code = code << 6 | (b[i + k] & 0x3F);
        }
        // The lead byte alone does not rule out every overlong form: E0 80 80 has a valid lead but
        // decodes to 0, below the 0x800 that three bytes require, and is refused. Surrogates are
        // refused as well.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        if (code <= 0x9F) return 0;  // the C1 controls
        i += length;
    }
    return 1;
}

// Picks the texts that may pass unconverted. Pure ASCII ones are left out because they need no
// exception, and those with controls or bad UTF-8 are left out so that their bytes are still
// converted. In escape form nothing is kept, so the output stays ASCII.
std::vector<std::string> printable_own_texts(PrintableForm form, const std::vector<std::string>& own) {
    std::vector<std::string> kept;
    if (form != PRINTABLE_GLYPHS) return kept;
    for (const std::string& text : own) {
        bool beyond_ascii = false;
        for (unsigned char c : text) beyond_ascii = beyond_ascii || c >= 0x80;
        if (beyond_ascii && printable_utf8(text)) kept.push_back(text);
    }
    return kept;
}

void printable_pieces(std::string_view piece, PrintableForm form, const std::vector<std::string>& own,
                      const std::function<void(std::string_view)>& write) {
    // Where the piece holds the user's own texts: those spans go as they are.
    std::vector<std::pair<size_t, size_t>> spans;
    // Searching again from at + 1 also finds overlapping occurrences. A text is recognised only
    // when it lies whole within this piece.
    for (const std::string& text : own)
        for (size_t at = piece.find(text); at != std::string_view::npos; at = piece.find(text, at + 1))
            spans.emplace_back(at, at + text.size());
    // Runs of printable ASCII and line feeds go through as they are; each
    // other byte in its form.
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const size_t n = piece.size();
    // Start of the run not yet written. Bytes that pass unchanged only extend it, so they go out
    // in one write.
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        if (printable_ascii(bytes[i]) || bytes[i] == '\n') continue;
        bool typed = false;
        for (const auto& [begin, end] : spans)
            if (begin <= i && i < end) {
                typed = true;
                // The loop's ++i then lands on the first byte after the text. from is not moved,
                // so the typed text stays in the pending run.
                i = end - 1;  // the rest of the text as typed
                break;
            }
        if (typed) continue;
        // The pending run goes out before the converted byte to keep the order. In escape form,
        // "ab", byte 0x1B, "cd" is written as "ab", "\x1b" and, after the loop, "cd".
        if (i > from) write(piece.substr(from, i - from));
        write(printable_text(piece.substr(i, 1), form));
        from = i + 1;
    }
    if (n > from) write(piece.substr(from));
}

// The user's texts are filtered once here, so each later piece is searched only for those that
// qualify.
PrintableStream::PrintableStream(ChercheStream& target, PrintableForm form, const std::vector<std::string>& own)
    : target_(target), form_(form), own_(printable_own_texts(form, own)) {}

void PrintableStream::take(std::string_view piece) {
    printable_pieces(piece, form_, own_, [this](std::string_view shown) { target_.write(shown.data(), shown.size()); });
    // This stream's state follows the target's, so a failed write there shows here too.
    good_ = static_cast<bool>(target_);
}

bool PrintableStream::flush() {
    good_ = target_.flush();
    return good_;
}
