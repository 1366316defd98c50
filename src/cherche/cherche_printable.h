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

#include <functional>
#include <ostream>
#include <streambuf>
#include <vector>

#include "cherche/cherche_stream.h"

// Of the user's own texts (the command line's arguments, own), those that go
// as typed in form: in the glyph form (a UTF-8 terminal), the printable
// UTF-8 (printable_utf8) beyond ASCII; in the escape form, none.
std::vector<std::string> printable_own_texts(PrintableForm form, const std::vector<std::string>& own);

// piece as it reaches the terminal, handed to write a run at a time: the
// printable ASCII and the line feeds, which end the lines, as they are; the
// spans that are one of own (printable_own_texts) as typed; every other byte
// through printable_text. So a text from the files never holds a raw control
// byte, whereas "zürich" typed by the user is echoed "zürich". Bytes from
// the files, and an argument that holds a control character or is not
// UTF-8, keep the rule.
void printable_pieces(std::string_view piece, PrintableForm form, const std::vector<std::string>& own,
                      const std::function<void(std::string_view)>& write);

// A stream that writes everything it is given to target by printable_pieces,
// each piece (a <<) on its own: an answer or a message written to it reaches
// the terminal with no raw control byte, whatever its pieces hold.
class PrintableStream : public ChercheStream {
public:
    PrintableStream(ChercheStream& target, PrintableForm form, const std::vector<std::string>& own = {});
    bool flush() override;

protected:
    void take(std::string_view piece) override;

private:
    ChercheStream& target_;
    PrintableForm form_;
    std::vector<std::string> own_;  // printable_own_texts of the arguments
};

// The same rule as a stream buffer over an ostream.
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
    std::vector<std::string> own_;  // printable_own_texts of the arguments
};
