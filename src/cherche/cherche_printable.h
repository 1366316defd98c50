// Text from the data files on its way to a terminal: the one place where
// aeroports-cherche makes control bytes and bytes above 127 visible, so that
// no byte of a file can move the cursor, retitle or clear the terminal, or
// ask it for a report.
#pragma once

#include <string>
#include <string_view>

// How the bytes that are not printable ASCII are shown.
enum PrintableForm {
    PRINTABLE_GLYPHS,   // the glyph that the screens draw for the byte (code page 437), in UTF-8
    PRINTABLE_ESCAPES,  // a visible escape of four ASCII characters, such as \x1b
};

// The form for the terminal of this process: glyphs when the locale's
// character set is UTF-8 (LC_ALL, else LC_CTYPE, else LANG, as the C
// library chooses), escapes otherwise, so that no byte of an 8-bit
// terminal's control range (0x80-0x9f) is ever written.
PrintableForm printable_form_of_locale();

// text with printable ASCII (32..126) as it is and every other byte (the
// controls 0..31, 127 and the bytes 128..255) in the form given. A byte
// keeps its one column in the glyph form.
std::string printable_text(std::string_view text, PrintableForm form);

#include <ostream>
#include <streambuf>

// A stream buffer that writes everything it is given to target through
// printable_text, but for the line feeds, which end the lines: an answer or
// a message written to an ostream over it reaches the terminal with no raw
// control byte, whatever its pieces hold.
class PrintableBuffer : public std::streambuf {
public:
    PrintableBuffer(std::ostream& target, PrintableForm form) : target_(target), form_(form) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    std::ostream& target_;
    PrintableForm form_;
};
