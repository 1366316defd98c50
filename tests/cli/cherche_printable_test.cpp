// aeroports-cherche writes no raw control byte: a folder whose lists hold a
// terminal's escapes (retitle, clear, cursor report) and bytes above 127 in
// names, codes and headings, every command run as the built program, and
// every byte it wrote scanned. Text shows the bytes as the screens' glyphs
// in a UTF-8 locale and as \xNN escapes in any other; JSON escapes them.
#include "cherche_test_support.h"

#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cherche/cherche_printable.h"

using namespace cli_test;

namespace {

const std::string RETITLE = "\x1b]2;PWNED\x07";  // sets the terminal's title
const std::string CLEAR = "\x1b[2J";             // clears the screen
const std::string REPORT = "\x1b[6n";            // asks for the cursor's position

// A station line of 83 characters: the columns that the builders read.
std::string station(const std::string& state, const std::string& name, const std::string& code,
                    const std::string& country) {
    std::string line(83, ' ');
    line.replace(0, 2, state);
    line.replace(3, 16, name.substr(0, 16) + std::string(16 - std::min<size_t>(16, name.size()), ' '));
    line.replace(20, 4, code);
    line.replace(39, 6, "41 07N");
    line.replace(47, 7, "105 20W");
    line.replace(81, 2, country);
    return line + "\n";
}

// The hostile lists: a state whose heading asks for a cursor report, a
// station that retitles the terminal, one of high bytes (with 0x9b, CSI of
// an 8-bit terminal, and C2 9B, the same as a UTF-8 character), a country
// whose name clears the screen, and a station whose country code is two
// control bytes.
void write_hostile_lists(const fs::path& folder) {
    std::ofstream base(folder / "aeroports_base.txt", std::ios::binary);
    base << "WES" << REPORT << "QUARRY\n"
         << "CD\n"
         << station("WQ", RETITLE + "ABCD", "XWSF", "ZQ")
         << station("WQ",
                    "HIGH \x82\x9b\xc2\x9b\xff\xe9\x7f"
                    "END",
                    "XWSG", "ZQ")
         << "\n"
         << "ODD\n"
         << "CD\n"
         << station("  ", "CODED", "XWSH", "\x1b\x07") << "\n";
    std::ofstream countries(folder / "pays.txt", std::ios::binary);
    countries << CLEAR << "ZEQUORA ZQ\n";
}

// The first fault of a text for a terminal: a control character other than
// the line feed, DEL, a C1 control (raw, or as UTF-8 when utf8), a byte above
// 127 when !utf8, or a malformed UTF-8 sequence. Empty when there is none.
std::string terminal_fault(const std::string& text, bool utf8, bool allow_del) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::string at = " at byte " + std::to_string(i);
        if (b < 0x20 && b != '\n') return "control byte " + std::to_string(b) + at;
        if (b == 0x7f && !allow_del) return "DEL" + at;
        if (b < 0x80) continue;
        if (!utf8) return "byte " + std::to_string(b) + " above 127" + at;
        const int more = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
        if (more < 0 || i + static_cast<size_t>(more) >= text.size()) return "malformed UTF-8" + at;
        uint32_t c = b & (0x3f >> more);
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return "malformed UTF-8" + at;
            c = c << 6 | (next & 0x3f);
        }
        if (c >= 0x80 && c < 0xa0) return "C1 control as UTF-8" + at;
        i += static_cast<size_t>(more);
    }
    return "";
}

class CherchePrintable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        write_hostile_lists(folder_->path());
        const Outcome made = run_here(folder_->path(), {"creer"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static const fs::path& folder() { return folder_->path(); }

private:
    static inline TempFolder* folder_ = nullptr;
};

// Every command, found and not found, on the hostile files; the last ones
// echo a text of the command line in their message.
// clang-format off
const std::vector<std::vector<std::string>> COMMANDS = {
    {"code", "XWSF"},       {"code", "XWSG"},          {"code", "XWSH"},
    {"pays", "ZQ"},         {"etat", "ZQ", "WQ"},      {"position", "41 07N", "105 20W"},
    {"-n", "5", "position", "41.1", "-105.3"},         {"tous"},
    {"nom", "ABCD"},        {"nom", "high"},           {"nom", "CODED"},
    {"nom", "ZZ" + CLEAR},  {"code", "\x1b[6n"},       {"inconnue" + RETITLE},
};
// clang-format on

TEST_F(CherchePrintable, NoCommandWritesARawControlByte) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        const ScopedLocale pinned(locale);
        const bool utf8 = std::string(locale) == "C.UTF-8";
        for (const auto& command : COMMANDS)
            for (const bool json : {false, true}) {
                std::vector<std::string> args = command;
                if (json) args.insert(args.begin(), "--json");
                SCOPED_TRACE(std::string(locale) + ": " + describe(args));
                const Outcome got = run_program(folder(), args);
                ASSERT_GE(got.status, 0);
                // A JSON document is ASCII (DEL, which JSON leaves as it is,
                // does nothing on a terminal); text is UTF-8 in a UTF-8 locale.
                EXPECT_EQ(terminal_fault(got.out, utf8 && !json, json), "") << got.out;
                EXPECT_EQ(terminal_fault(got.err, utf8, false), "") << got.err;
            }
    }
}

TEST_F(CherchePrintable, TextShowsTheBytesAsTheScreensGlyphsOrAsEscapes) {
    struct ShownCase {
        std::vector<std::string> args;
        std::string glyphs;   // a line of the answer in a UTF-8 locale
        std::string escapes;  // the same line in the C locale
    };
    // clang-format off
    const std::vector<ShownCase> cases = {
        {{"code", "XWSF"}, "Nom:      \u2190]2;PWNED\u2022ABCD", "Nom:      \\x1b]2;PWNED\\x07ABCD"},
        {{"code", "XWSF"}, "Pays:     \u2190[2JZEQUORA (ZQ)", "Pays:     \\x1b[2JZEQUORA (ZQ)"},
        {{"code", "XWSF"}, "Etat:     WES\u2190[6nQUARRY (WQ)", "Etat:     WES\\x1b[6nQUARRY (WQ)"},
        {{"code", "XWSG"}, "Nom:      HIGH \u00e9\u00a2\u252c\u00a2\u00a0\u0398\u2302END",
         "Nom:      HIGH \\x82\\x9b\\xc2\\x9b\\xff\\xe9\\x7fEND"},
        {{"tous"}, "Pays: non trouve (\u2190\u2022)", "Pays: non trouve (\\x1b\\x07)"},
        {{"pays", "ZQ"}, "  \u2190]2;PWNED\u2022ABCD   XWSF 41 07N 105 20W",
         "  \\x1b]2;PWNED\\x07ABCD   XWSF 41 07N 105 20W"},
    };
    // clang-format on
    for (const ShownCase& c : cases)
        for (const bool utf8 : {true, false}) {
            const ScopedLocale pinned(utf8 ? "C.UTF-8" : "C");
            SCOPED_TRACE(describe(c.args) + (utf8 ? " in C.UTF-8" : " in C"));
            const Outcome got = run_here(folder(), c.args);
            ASSERT_EQ(got.status, 0) << got.err;
            const std::vector<std::string> lines = split_lines(got.out);
            EXPECT_NE(std::find(lines.begin(), lines.end(), utf8 ? c.glyphs : c.escapes), lines.end()) << got.out;
        }
    // The message that echoes the command line's text.
    const ScopedLocale pinned("C");
    const Outcome echo = run_here(folder(), {"nom", "ZZ" + CLEAR});
    EXPECT_EQ(echo.status, CHERCHE_NOT_FOUND);
    EXPECT_NE(echo.err.find("\"ZZ\\x1b[2J\""), std::string::npos) << echo.err;
}

TEST_F(CherchePrintable, JsonKeepsTheBytesAsEscapedCharacters) {
    const Outcome got = run_here(folder(), {"--json", "code", "XWSF"});
    ASSERT_EQ(got.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(got.out);
    EXPECT_EQ(doc["nom"], RETITLE + "ABCD");
    EXPECT_EQ(doc["pays"]["nom"], CLEAR + "ZEQUORA");
    EXPECT_NE(got.out.find("\\u001b]2;PWNED\\u0007ABCD"), std::string::npos) << got.out;
    // C2 9B is a whole UTF-8 character (a C1 control): it stays in the name,
    // written as \u009b; the bytes that are not UTF-8 become U+FFFD.
    const Outcome high = run_here(folder(), {"--json", "code", "XWSG"});
    EXPECT_NE(high.out.find("\\ufffd\\ufffd\\u009b\\ufffd\\ufffd"), std::string::npos) << high.out;
}

TEST(PrintableText, EachByteAsItsGlyphOrEscape) {
    struct ByteCase {
        std::string bytes;
        std::string glyphs;
        std::string escapes;
    };
    const ByteCase cases[] = {
        {"LFPG 48 51N", "LFPG 48 51N", "LFPG 48 51N"},  // printable ASCII as it is
        {std::string(1, '\0'), " ", "\\x00"},
        {"\x1b", "\u2190", "\\x1b"},
        {"\t\r\n", "\u25cb\u266a\u25d9", "\\x09\\x0d\\x0a"},  // every control, the line feed included
        {"\x7f", "\u2302", "\\x7f"},
        {"\x80\x82\x9b\xcd\xf8\xfe\xff", "\u00c7\u00e9\u00a2\u2550\u00b0\u25a0\u00a0",
         "\\x80\\x82\\x9b\\xcd\\xf8\\xfe\\xff"},
        {"\\x1b", "\\x1b", "\\x1b"},  // a backslash is a printable byte
    };
    for (const ByteCase& c : cases) {
        EXPECT_EQ(printable_text(c.bytes, PRINTABLE_GLYPHS), c.glyphs) << c.escapes;
        EXPECT_EQ(printable_text(c.bytes, PRINTABLE_ESCAPES), c.escapes);
    }
    // Every byte of the glyph form: UTF-8 with no control character at all.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string glyphs = printable_text(all, PRINTABLE_GLYPHS);
    EXPECT_EQ(terminal_fault(glyphs, true, false), "");
    EXPECT_EQ(glyphs.find('\n'), std::string::npos);
}

TEST(PrintableText, TheBufferLetsTheLineFeedsThrough) {
    std::ostringstream target;
    PrintableBuffer buffer(target, PRINTABLE_ESCAPES);
    std::ostream out(&buffer);
    out << "Nom:      " << RETITLE << '\n' << "Total: " << 3 << '\n';
    out.put('\x1b');
    out.flush();
    EXPECT_EQ(target.str(), "Nom:      \\x1b]2;PWNED\\x07\nTotal: 3\n\\x1b");
}

TEST(PrintableText, TheLocaleChoosesTheForm) {
    struct LocaleCase {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        PrintableForm form;
    };
    const LocaleCase cases[] = {
        {"C.UTF-8", nullptr, nullptr, PRINTABLE_GLYPHS},
        {"fr_FR.utf8", nullptr, nullptr, PRINTABLE_GLYPHS},
        {"fr_FR.UTF-8@euro", nullptr, nullptr, PRINTABLE_GLYPHS},
        {"", "fr_FR.UTF-8", "C", PRINTABLE_GLYPHS},  // an empty LC_ALL counts as unset
        {nullptr, nullptr, "en_US.UTF-8", PRINTABLE_GLYPHS},
        {"C", "fr_FR.UTF-8", "fr_FR.UTF-8", PRINTABLE_ESCAPES},  // LC_ALL first
        {"POSIX", nullptr, nullptr, PRINTABLE_ESCAPES},
        {"fr_FR.ISO-8859-1", nullptr, nullptr, PRINTABLE_ESCAPES},
        {nullptr, nullptr, nullptr, PRINTABLE_ESCAPES},
    };
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::vector<std::pair<bool, std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.emplace_back(value != nullptr, value ? value : "");
    }
    for (const LocaleCase& c : cases) {
        const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
        for (int i = 0; i < 3; ++i) values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
        EXPECT_EQ(printable_form_of_locale(), c.form)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) saved[i].first ? ::setenv(names[i], saved[i].second.c_str(), 1) : ::unsetenv(names[i]);
}

}  // namespace
