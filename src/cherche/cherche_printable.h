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

// 1 when text is valid UTF-8 (shortest forms, no surrogate, at most
// U+10FFFF) that holds no control character: none of 0-31, 127, and
// U+0080-U+009F.
int printable_utf8(std::string_view text);

#include <ostream>
#include <streambuf>
#include <vector>

// A stream buffer that writes everything it is given to target through
// printable_text, but for the line feeds, which end the lines: an answer or
// a message written to an ostream over it reaches the terminal with no raw
// control byte, whatever its pieces hold.
//
// The user's own texts (the command line's arguments, own) are the one
// exception: in the glyph form (a UTF-8 terminal), where a piece written
// holds one of them that is printable UTF-8 (printable_utf8), that text goes
// as typed, so that "zürich" is echoed "zürich". Bytes from the files, and
// an argument that holds a control character or is not UTF-8, keep the rule.
class PrintableBuffer : public std::streambuf {
public:
    PrintableBuffer(std::ostream& target, PrintableForm form, const std::vector<std::string>& own = {});

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    std::ostream& target_;
    PrintableForm form_;
    std::vector<std::string> own_;  // the arguments that go as typed: printable UTF-8 beyond ASCII
};
