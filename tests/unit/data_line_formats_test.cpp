// The line layouts' format helpers: each line written at its columns and
// width, a field longer than its column cut, a shorter one padded, and the
// line read back into the fields it was made of.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/airport_line.h"
#include "data/name_lines.h"
#include "data/station_line.h"

namespace {

// The fields of a station line as text, to compare the views that
// station_line_fields gives.
std::vector<std::string> texts(const StationFields& f) {
    // Copies the eight fields in a fixed order, elevation last, so that two sets compare and print
    // as plain text. The expected vectors pass through here too, so the order has to match only
    // itself.
    return {std::string(f.state),    std::string(f.name),      std::string(f.code),    std::string(f.iata),
            std::string(f.latitude), std::string(f.longitude), std::string(f.country), std::string(f.elevation)};
}

// Each case goes both ways: the fields are formatted, the line is compared whole, and the same
// bytes are parsed again. What comes back can differ from what went in, because padding is kept
// and cut characters are lost.
TEST(DataLineFormats, StationLinesAtTheirColumnsAndReadBack) {
    struct Case {
        const char* what;
        StationFields fields;
        std::string line;    // as written, newline included
        StationFields back;  // as read back
    };
    // Reading does not trim: "ZEQUORA" returns with nine blanks to fill its 16 columns, and an
    // empty elevation returns as five blanks. Cutting drops the right end, so "1234567" becomes
    // "12345".
    const std::vector<Case> cases = {
        {"every field at its width",
         {"WQ", "WELLSPRING FIELD", "XWSF", "XWS", "41 07N", "105 20W", "ZQ", ""},
         "WQ WELLSPRING FIELD XWSF  XWS          41 07N  105 20W                           ZQ\n",
         {"WQ", "WELLSPRING FIELD", "XWSF", "XWS", "41 07N", "105 20W", "ZQ", "     "}},
        {"an elevation at offsets 56-60, as the importer pads it",
         {"WQ", "WELLSPRING FIELD", "XWSF", "XWS", "41 07N", "105 20W", "ZQ", "   -3"},
         "WQ WELLSPRING FIELD XWSF  XWS          41 07N  105 20W     -3                    ZQ\n",
         {"WQ", "WELLSPRING FIELD", "XWSF", "XWS", "41 07N", "105 20W", "ZQ", "   -3"}},
        {"no state, no IATA code: blanks",
         {"", "ZEQUORA", "XZEQ", "", "01 00S", "001 00W", "ZQ", ""},
         "   ZEQUORA          XZEQ               01 00S  001 00W                           ZQ\n",
         {"  ", "ZEQUORA         ", "XZEQ", "   ", "01 00S", "001 00W", "ZQ", "     "}},
        {"longer fields are cut to their columns",
         {"WQX", "WELLSPRING FIELD EAST", "XWSFZ", "XWSF", "41 07NN", "105 20WW", "ZQZ", "1234567"},
         "WQ WELLSPRING FIELD XWSF  XWS          41 07N  105 20W  12345                    ZQ\n",
         {"WQ", "WELLSPRING FIELD", "XWSF", "XWS", "41 07N", "105 20W", "ZQ", "12345"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char line[STATION_LINE_LENGTH + 1];
        // Fills the buffer first, so that a column the formatter leaves unwritten shows up as an x
        // in the comparison.
        std::memset(line, 'x', sizeof line);
        format_station_line(c.fields, line);
        // The line is 83 characters and a newline with no room for a terminating NUL, so the text
        // has to be built from an explicit size.
        const std::string text(line, sizeof line);
        EXPECT_EQ(text, c.line);
        EXPECT_EQ(text.size(), 84u);
        EXPECT_EQ(texts(station_line_fields(line, static_cast<int>(sizeof line))), texts(c.back));
    }
    // A short line gives what its content holds of each field, its newline
    // and the bytes after it never; a NUL ends the content.
    const char with_nul[] = "WQ WELLSPRING\0FIELD XWSF\n";
    // The name starts at column 3 and the code at column 20. "WQ WELL" therefore gives the name
    // "WELL" and no code, and a line that stops after "XW" gives half a code. In the third row,
    // subtracting 1 drops the literal's own terminator but keeps the NUL inside.
    const std::vector<std::pair<std::string, StationFields>> short_lines = {
        {"WQ WELL\nFIELD XWSF\n", {"WQ", "WELL", "", "", "", "", "", ""}},
        {"WQ WELLSPRING FIELD XW", {"WQ", "WELLSPRING FIELD", "XW", "", "", "", "", ""}},
        {std::string(with_nul, sizeof with_nul - 1), {"WQ", "WELLSPRING", "", "", "", "", "", ""}},
        {"\n", {"", "", "", "", "", "", "", ""}},
    };
    // The full size is passed even when the content ends earlier, so the parser itself has to stop
    // at the newline or the NUL.
    for (const auto& [text, fields] : short_lines)
        EXPECT_EQ(texts(station_line_fields(text.data(), static_cast<int>(text.size()))), texts(fields)) << text;
}

// The name is padded or cut to 18 columns, then come two blanks and the tag. "WEST QUARRY" has 11
// characters, so 7 blanks of padding and the 2 fixed ones stand before its tag.
TEST(DataLineFormats, StationHeadingsNameInEighteenColumns) {
    struct Case {
        const char* name;
        const char* tag;
        const char* line;
    };
    const Case cases[] = {
        {"WEST QUARRY", "ZQ-WQ", "WEST QUARRY         ZQ-WQ\n"},
        {"NORTH EAST ZEQUORA", "ZQ", "NORTH EAST ZEQUORA  ZQ\n"},   // 18 characters: no blank of padding
        {"NORTH EAST ZEQUORAN", "ZQ", "NORTH EAST ZEQUORA  ZQ\n"},  // 19: cut
    };
    for (const Case& c : cases) {
        // Text already in the string must survive: the formatter appends the heading and does not
        // replace what is there.
        std::string out = "before\n";
        format_station_heading(c.name, c.tag, out);
        EXPECT_EQ(out, std::string("before\n") + c.line) << c.name;
    }
}

// Airport lines have no IATA code or elevation and put one blank between fields: 2 + 16 + 4 + 6 +
// 7 + 2 characters and 5 blanks make 42, and the newline makes 43. The position checks in the
// index tests rely on this length.
TEST(DataLineFormats, AirportLinesAtTheirColumnsAndReadBack) {
    struct Case {
        const char* what;
        AirportFields fields;
        std::string line;
        AirportLine back;
    };
    const std::vector<Case> cases = {
        {"every field at its width",
         {"WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "ZQ"},
         "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n",
         {"WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "ZQ"}},
        {"a short name is padded",
         {"ZQ", "ZEQ", "XZEQ", "01 00S", "001 00W", "ZQ"},
         "ZQ ZEQ              XZEQ 01 00S 001 00W ZQ\n",
         {"ZQ", "ZEQ             ", "XZEQ", "01 00S", "001 00W", "ZQ"}},
        {"longer fields are cut to their columns",
         {"WQX", "WELLSPRING FIELD EAST", "XWSFZ", "41 07NN", "105 20WW", "ZQZ"},
         "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n",
         {"WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "ZQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char line[AIRPORT_LINE_LENGTH + 1];
        std::memset(line, 'x', sizeof line);
        format_airport_line(c.fields, line);
        const std::string text(line, sizeof line);
        EXPECT_EQ(text, c.line);
        EXPECT_EQ(text.size(), 43u);
        AirportLine back;
        airport_line_parse(line, static_cast<int>(sizeof line), back);
        // Compares the characters, not the pointers, and so needs each parsed field to end with a
        // NUL, padding included.
        EXPECT_STREQ(back.state, c.back.state);
        EXPECT_STREQ(back.name, c.back.name);
        EXPECT_STREQ(back.code, c.back.code);
        EXPECT_STREQ(back.latitude, c.back.latitude);
        EXPECT_STREQ(back.longitude, c.back.longitude);
        EXPECT_STREQ(back.country, c.back.country);
    }
}

TEST(DataLineFormats, StateLinesAtTheirColumnsAndReadBack) {
    struct Case {
        const char* state;
        const char* name;
        const char* country;
        const char* line;
        StateLine back;
    };
    // A state line holds 2 + 18 + 2 characters and 2 blanks, 24 in all before the newline. A
    // section without a state passes two blanks, which come back unchanged, and the name comes
    // back padded to 18.
    const Case cases[] = {
        {"WQ", "WEST QUARRY", "ZQ", "WQ WEST QUARRY        ZQ\n", {"WQ", "WEST QUARRY       ", "ZQ"}},
        {"  ", "ZEQUORA", "ZQ", "   ZEQUORA            ZQ\n", {"  ", "ZEQUORA           ", "ZQ"}},
        {"WQ", "NORTH EAST ZEQUORA", "ZQ", "WQ NORTH EAST ZEQUORA ZQ\n", {"WQ", "NORTH EAST ZEQUORA", "ZQ"}},
        {"WQX", "NORTH EAST ZEQUORAN", "ZQZ", "WQ NORTH EAST ZEQUORA ZQ\n", {"WQ", "NORTH EAST ZEQUORA", "ZQ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        char line[STATE_LINE_LENGTH + 1];
        format_state_line(c.state, c.name, c.country, line);
        // Building the string from the buffer's size checks the length too: a NUL or a stray byte
        // at the end would make it differ.
        EXPECT_EQ(std::string(line, sizeof line), c.line);
        StateLine back;
        state_line_parse(line, static_cast<int>(sizeof line), back);
        EXPECT_STREQ(back.state, c.back.state);
        EXPECT_STREQ(back.name, c.back.name);
        EXPECT_STREQ(back.country, c.back.country);
    }
}

// Unlike the other layouts, this one has no fixed columns: the name is written without padding,
// and the code is found from the end of the line. That is how a name may hold blanks: "NORTH
// ZEQUORA NZ" gives up its last two characters and the blank before them.
TEST(DataLineFormats, CountryLinesEndWithTheirCodeAndReadBack) {
    struct Case {
        std::string name;
        const char* code;
        std::string line;
        std::string name_back;
    };
    // The longest name that is kept whole: 84 characters, a blank, 2 for the code and the newline
    // make 88.
    const std::string longest(84, 'Z');
    const std::vector<Case> cases = {
        {"ZEQUORA", "ZQ", "ZEQUORA ZQ\n", "ZEQUORA"},
        {"NORTH ZEQUORA", "NZ", "NORTH ZEQUORA NZ\n", "NORTH ZEQUORA"},  // its blank kept
        {longest, "ZQ", longest + " ZQ\n", longest},                     // 88 characters with the newline
        {longest + "Q", "ZQ", longest + " ZQ\n", longest},               // a longer name is cut
        {"Z", "ZQX", "Z ZQ\n", "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        format_country_line(c.name, c.code, out);
        EXPECT_EQ(out, c.line);
        EXPECT_LE(out.size(), size_t{COUNTRY_LINE_MAX});
        CountryLine back;
        country_line_parse(out.data(), static_cast<int>(out.size()), back);
        EXPECT_EQ(back.name, c.name_back);
        // The expected code is cut here as the formatter cuts it, so "ZQX" must come back as "ZQ".
        EXPECT_EQ(std::string(back.code), std::string(c.code).substr(0, 2));
    }
    // Nothing is left of the name in a line of three characters or fewer.
    CountryLine back;
    // Without the newline three characters remain: the code takes the last two and the separating
    // blank the third, so the name must be empty, not a blank.
    country_line_parse(" ZQ\n", 4, back);
    EXPECT_EQ(back.name, "");
    EXPECT_STREQ(back.code, "ZQ");
}

}  // namespace
