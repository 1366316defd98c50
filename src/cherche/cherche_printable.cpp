// Control bytes and bytes above 127 made visible, as glyphs or escapes.
#include "cherche/cherche_printable.h"

#include <cstdlib>
#include <strings.h>

#include "console/cp437.h"

namespace {

// Encodes one code point in one, two or three UTF-8 bytes, so c must stay below 0x10000. U+00E9,
// for example, takes the middle branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29
// give 0xA9.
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
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to the empty string counts as unset, so the next name in the order is
        // tried.
        if (value && *value) return value;
    }
    return "C";
}

}  // namespace

PrintableForm printable_form_of_locale() {
    const std::string_view name = ctype_locale_name();
    const size_t dot = name.find('.');
    // A name without a charset part, such as "C" or "fr_FR", says nothing of UTF-8 and gets the
    // escapes.
    if (dot == std::string_view::npos) return PRINTABLE_ESCAPES;
    std::string charset(name.substr(dot + 1));
    charset = charset.substr(0, charset.find('@'));  // "fr_FR.UTF-8@euro"
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "utf8") == 0 ? PRINTABLE_GLYPHS
                                                                                                 : PRINTABLE_ESCAPES;
}

std::string printable_text(std::string_view text, PrintableForm form) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, because a plain char may be negative above 127 and would then index before the
        // start of HEX.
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

// The buffer never sets up a put area, so a character put singly arrives here and takes the same
// path as a block.
PrintableBuffer::int_type PrintableBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return target_ ? c : traits_type::eof();
}

std::streamsize PrintableBuffer::xsputn(const char* s, std::streamsize n) {
    // Runs of printable ASCII and line feeds go through as they are; each
    // other byte in its form.
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    std::streamsize from = 0;
    for (std::streamsize i = 0; i < n; ++i) {
        // The line feed has to be let through here, since printable_text would turn it into a
        // glyph or an escape too.
        if (printable_ascii(bytes[i]) || bytes[i] == '\n') continue;
        if (i > from) target_.write(s + from, i - from);
        const std::string shown = printable_text(std::string_view(s + i, 1), form_);
        target_.write(shown.data(), static_cast<std::streamsize>(shown.size()));
        // The next run starts after the converted byte. For "ab", 0x1b, "c", the loop writes "ab"
        // and the converted byte, and the write after the loop sends "c".
        from = i + 1;
    }
    if (n > from) target_.write(s + from, n - from);
    // A failed target reports 0 written, even if a part went out, which makes the stream above it
    // fail as well.
    return target_ ? n : 0;
}

int PrintableBuffer::sync() { return target_.flush() ? 0 : -1; }
