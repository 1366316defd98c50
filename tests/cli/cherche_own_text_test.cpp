// The user's own texts through the printable buffer: printable UTF-8 goes as
// typed on a UTF-8 terminal; anything else, and every byte that is not part
// of such a text, keeps the glyph or escape rule.
#include <gtest/gtest.h>

#include <sstream>

#include "cherche/cherche_printable.h"

namespace {

TEST(OwnText, PrintableUtf8IsValidUtf8WithoutControls) {
    struct Case {
        const char* text;
        int printable;
    } cases[] = {
        {"", 1},
        {"LFPG", 1},
        {"zürich", 1},
        {"北京", 1},
        {"\xF0\x9F\x9B\xAB", 1},  // an emoji, four bytes
        {"\xC2\xA0", 1},          // U+00A0, the first after the C1 controls
        {"\xC2\x9F", 0},          // U+009F, a C1 control
        {"\xC2\x80", 0},
        {"a\x1b[2J", 0},
        {"a\x7f", 0},
        {"tab\there", 0},
        {"\xC3", 0},              // cut short
        {"\xC3\x28", 0},          // a lead without its continuation
        {"\xBC", 0},              // a continuation alone
        {"\xC0\xAF", 0},          // overlong
        {"\xE0\x80\xAF", 0},      // overlong, three bytes
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xFF", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(printable_utf8(c.text), c.printable) << c.text;
}

std::string through(PrintableForm form, const std::vector<std::string>& own, const std::vector<std::string>& pieces) {
    std::ostringstream target;
    PrintableBuffer buffer(target, form, own);
    std::ostream out(&buffer);
    for (const std::string& piece : pieces) out << piece;
    out.flush();
    return target.str();
}

TEST(OwnText, OnlyTheUsersPrintableTextsGoAsTyped) {
    // clang-format off
    struct Case {
        const char* what;
        PrintableForm form;
        std::vector<std::string> own;
        std::vector<std::string> pieces;
        std::string shown;
    } cases[] = {
        {"an argument in a message", PRINTABLE_GLYPHS, {"zürich"}, {"contient \"zürich\"\n"}, "contient \"zürich\"\n"},
        {"twice in one piece", PRINTABLE_GLYPHS, {"é"}, {"é et é"}, "é et é"},
        {"a file's bytes beside it keep their glyphs", PRINTABLE_GLYPHS, {"zürich"},
         {"zürich \xfc\x1b"}, "zürich ⁿ←"},
        {"a part of the argument is not the argument", PRINTABLE_GLYPHS, {"zürich"}, {"zü"}, "z├╝"},
        {"an argument with a control", PRINTABLE_GLYPHS, {"zü\x07"}, {"zü\x07"}, "z├╝•"},
        {"not UTF-8", PRINTABLE_GLYPHS, {"z\xfc"}, {"z\xfc"}, "zⁿ"},
        {"an 8-bit terminal", PRINTABLE_ESCAPES, {"zürich"}, {"zürich"}, "z\\xc3\\xbcrich"},
        {"no arguments", PRINTABLE_GLYPHS, {}, {"ü"}, "├╝"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(through(c.form, c.own, c.pieces), c.shown) << c.what;
}

}  // namespace
