// The details file read back: its lines' fields, the details of an airport
// line found by code and taken only when its name is the line's own (an
// edited station list shows no stale details), and the name search over
// full names and cities, with the search text folded as the names were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cherche/search_text_fold.h"
#include "data/airport_line.h"
#include "data/builders.h"
#include "data/details_line.h"
#include "data_test_support.h"
#include "importer/name_cleaning.h"
#include "queries/airport_details.h"
#include "queries/airports_by_name.h"

namespace {

std::string details_line(const DetailsFields& f) {
    std::string out;
    format_details_line(f, out);
    return out;
}

AirportLine airport(const char* code, const char* name) {
    char line[AIRPORT_LINE_LENGTH + 1];
    format_airport_line({"ZQ", name, code, "41 07N", "105 20W", "ZQ"}, line);
    AirportLine a;
    airport_line_parse(line, AIRPORT_LINE_LENGTH + 1, a);
    return a;
}

TEST(DetailsLine, FieldsReadBackAndMalformedLinesAreRefused) {
    const DetailsFields written = {"LFPG",
                                   "CDG",
                                   392,
                                   119,
                                   "large_airport",
                                   "CHARLES DE GAULL",
                                   "CHARLES DE GAULLE INTERNATIONAL AIRPORT",
                                   "PARIS",
                                   "Charles de Gaulle International Airport",
                                   "Paris"};
    const std::string line = details_line(written);
    EXPECT_EQ(line,
              "LFPG\tCDG\t392\t119\tlarge_airport\tCHARLES DE GAULL\tCHARLES DE GAULLE INTERNATIONAL AIRPORT\tPARIS\t"
              "Charles de Gaulle International Airport\tParis\n");
    DetailsFields back;
    ASSERT_TRUE(details_line_parse(std::string_view(line).substr(0, line.size() - 1), back));
    EXPECT_EQ(back.code, "LFPG");
    EXPECT_EQ(back.elevation_ft, 392);
    EXPECT_EQ(back.elevation_m, 119);
    EXPECT_EQ(back.city_utf8, "Paris");
    const std::string crlf = line.substr(0, line.size() - 1) + "\r";
    ASSERT_TRUE(details_line_parse(crlf, back));
    EXPECT_EQ(back.city_utf8, "Paris") << "a CR LF end";
    // Unknown elevations are empty fields, and read back as unknown.
    const std::string unknown =
        details_line({"XAAA", "", DETAILS_NO_ELEVATION, DETAILS_NO_ELEVATION, "heliport", "A", "A", "", "A", ""});
    EXPECT_EQ(unknown, "XAAA\t\t\t\theliport\tA\tA\t\tA\t\n");
    ASSERT_TRUE(details_line_parse(std::string_view(unknown).substr(0, unknown.size() - 1), back));
    EXPECT_EQ(back.elevation_ft, DETAILS_NO_ELEVATION);
    EXPECT_EQ(back.elevation_m, DETAILS_NO_ELEVATION);

    const char* const refused[] = {
        "",
        "# a comment",
        "LFPG\tCDG\t392\t119\tlarge_airport\tCHARLES DE GAULL\tX\tPARIS\tX",            // nine fields
        "LFPG\tCDG\t392\t119\tlarge_airport\tCHARLES DE GAULL\tX\tPARIS\tX\tParis\tY",  // eleven
        "LFPG\tCDG\t39x\t119\tlarge_airport\tCHARLES DE GAULL\tX\tPARIS\tX\tParis",     // feet not a number
        "LFPG\tCDG\t392\t 119\tlarge_airport\tCHARLES DE GAULL\tX\tPARIS\tX\tParis",    // nor the metres
        "LFPG\tCDG\t392\t99999999999\tlarge_airport\tCHARLES DE GAULL\tX\tPARIS\tX\tParis",
    };
    for (const char* text : refused) EXPECT_FALSE(details_line_parse(text, back)) << text;
}

// The two ways of reading the file: whole, and open for lookups.
struct Opened {
    const char* what;
    bool (*open)(DetailsFile&);
};
const Opened OPENED[] = {{"read whole", details_open}, {"open for lookups", details_open_for_lookups}};

TEST(DetailsFile, AnAirportsDetailsAreThoseOfItsCodeAndName) {
    ScratchDir dir;
    for (const Opened& way : OPENED) {
        DetailsFile file;
        EXPECT_FALSE(way.open(file)) << way.what << ": no file, no details";
        DetailsFields found;
        EXPECT_FALSE(details_find(file, airport("LFPG", "CHARLES DE GAULL"), found));
    }
    // In code order, with two lines for one code (a list edited by hand).
    std::string text = DETAILS_HEADER;
    text += details_line(
        {"LFBT", "LDE", 1260, 384, "medium_airport", "TARBES-LOURDES-P", "TARBES", "TARBES", "Tarbes", "Tarbes"});
    text += details_line({"LFPG", "CDG", 392, 119, "large_airport", "CHARLES DE GAULL",
                          "CHARLES DE GAULLE INTERNATIONAL AIRPORT", "PARIS", "Charles de Gaulle International Airport",
                          "Paris"});
    text += details_line({"LFPG", "", 1, 0, "closed", "OLD FIELD", "OLD FIELD", "", "Old Field", ""});
    text += details_line({"LFPO", "ORY", 291, 88, "large_airport", "PARIS-ORLY AIRPO", "PARIS-ORLY AIRPORT", "PARIS",
                          "Paris-Orly Airport", "Paris"});
    write_whole_file(DETAILS_FILE, text);

    struct Case {
        const char* code;
        const char* name;  // the airport line's name field
        const char* full;  // the details found, null for none
    } cases[] = {
        {"LFPG", "CHARLES DE GAULL", "Charles de Gaulle International Airport"},
        {"LFPG", "OLD FIELD", "Old Field"},  // the line of the same code and name
        {"LFPO", "PARIS-ORLY AIRPO", "Paris-Orly Airport"},
        {"LFBT", "TARBES-LOURDES-P", "Tarbes"},
        {"LFPO", "PARIS-ORLY", nullptr},        // the station list renamed it: stale
        {"LFPX", "PARIS-ORLY AIRPO", nullptr},  // another code with the same name
        {"ZZZZ", "NOWHERE", nullptr},           // after every line
        {"AAAA", "FIRST", nullptr},             // before every line
    };
    for (const Opened& way : OPENED) {
        DetailsFile file;
        ASSERT_TRUE(way.open(file)) << way.what;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ": " + c.code + " " + c.name);
            DetailsFields d;
            const bool known = details_find(file, airport(c.code, c.name), d);
            EXPECT_EQ(known, c.full != nullptr);
            if (known && c.full) {
                EXPECT_EQ(d.name_utf8, c.full);
            }
        }
        details_close(file);
    }
}

// A file of many blocks: every line is found by its code, whichever block
// it starts in (and a line longer than a block in the way), and no code
// between two lines finds any.
TEST(DetailsFile, LookupsFindEveryLineOfALargeFile) {
    ScratchDir dir;
    std::string text = DETAILS_HEADER;
    std::vector<std::string> codes;
    for (int i = 0; i < 6000; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%c%03d", 'A' + i / 1000 * 2, i % 1000);
        codes.push_back(code);
        const std::string name = "FIELD " + std::to_string(i);
        // Names of every length, one past a block of 4096 bytes.
        const std::string full = name + std::string(i == 2500 ? 5000 : static_cast<size_t>(i % 90), 'X');
        text += details_line({code, "", i, i, "small_airport", name, full, "", full, ""});
    }
    write_whole_file(DETAILS_FILE, text);
    for (const Opened& way : OPENED) {
        DetailsFile file;
        ASSERT_TRUE(way.open(file)) << way.what;
        int missed = 0;
        for (int i = 0; i < 6000; ++i) {
            DetailsFields d;
            const std::string name = "FIELD " + std::to_string(i);
            if (!details_find(file, airport(codes[static_cast<size_t>(i)].c_str(), name.c_str()), d) ||
                d.elevation_ft != i)
                ++missed;
        }
        EXPECT_EQ(missed, 0) << way.what;
        // Codes between the lines (B000 lies between A999 and C000), before
        // the first and after the last (K999).
        for (const char* code : {"B000", "A99Z", "0000", "ZZZZ", "L000"}) {
            DetailsFields d;
            EXPECT_FALSE(details_find(file, airport(code, "FIELD 1"), d)) << way.what << " " << code;
        }
        details_close(file);
    }
}

TEST(NameSearch, FullNamesAndCitiesAreSearchedWhenTheDetailsAreThere) {
    ScratchDir dir;
    std::string airports;
    for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{{"LFPG", "CHARLES DE GAULL"},
                                                                                     {"LFPO", "PARIS-ORLY AIRPO"},
                                                                                     {"EGLL", "LONDON HEATHROW"},
                                                                                     {"EGKK", "LONDON GATWICK A"},
                                                                                     {"LSZH", "ZURICH AIRPORT"}}) {
        char line[AIRPORT_LINE_LENGTH + 1];
        format_airport_line({"ZQ", name, code, "41 07N", "105 20W", "ZQ"}, line);
        airports.append(line, sizeof line);
    }
    write_whole_file(AIRPORT_FILE, airports);
    std::string details = DETAILS_HEADER;
    details += details_line({"EGKK", "LGW", 202, 61, "large_airport", "LONDON GATWICK A", "LONDON GATWICK AIRPORT",
                             "LONDON", "London Gatwick Airport", "London"});
    details += details_line({"EGLL", "LHR", 83, 25, "large_airport", "LONDON HEATHROW", "LONDON HEATHROW AIRPORT",
                             "LONDON", "London Heathrow Airport", "London"});
    details += details_line({"LFPG", "CDG", 392, 119, "large_airport", "CHARLES DE GAULL",
                             "CHARLES DE GAULLE INTERNATIONAL AIRPORT", "PARIS",
                             "Charles de Gaulle International Airport", "Paris"});
    // Stale: the airport line's name is not this one.
    details += details_line({"LFPO", "ORY", 291, 88, "large_airport", "ORLY", "PARIS-ORLY AIRPORT", "GAULLEVILLE",
                             "Paris-Orly Airport", "Gaulleville"});
    write_whole_file(DETAILS_FILE, details);
    DetailsFile file;
    ASSERT_TRUE(details_open(file));

    // clang-format off
    struct Case {
        const char* text;  // as the user typed it
        std::vector<std::string> with_details, without;
    } cases[] = {
        {"gaulle", {"LFPG"}, {}},             // past the 16 characters; not Orly's stale city
        {"de gaulle", {"LFPG"}, {}},
        {"  De   Gaulle ", {"LFPG"}, {}},      // blanks folded as the names' are
        {"charles de gaul", {"LFPG"}, {"LFPG"}},
        {"london", {"EGLL", "EGKK"}, {"EGLL", "EGKK"}},  // file order
        {"paris", {"LFPG", "LFPO"}, {"LFPO"}},  // a city; Orly by its own name
        {"zürich", {"LSZH"}, {"LSZH"}},
        {"Zurich", {"LSZH"}, {"LSZH"}},
        {"heathrow airport", {"EGLL"}, {}},
        {"gatwick airport", {"EGKK"}, {}},
        {"xyzzy", {}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string folded = fold_search_text(c.text);
        for (const DetailsFile* with :
             {static_cast<const DetailsFile*>(&file), static_cast<const DetailsFile*>(nullptr)}) {
            std::vector<AirportLine> found;
            const QueryStatus status = query_airports_by_name(folded.c_str(), with, found);
            std::vector<std::string> codes;
            for (const AirportLine& a : found) codes.emplace_back(a.code);
            const std::vector<std::string>& want = with ? c.with_details : c.without;
            EXPECT_EQ(codes, want) << (with ? "with the details" : "without");
            EXPECT_EQ(status, want.empty() ? QUERY_NOT_FOUND : QUERY_FOUND);
        }
    }
}

TEST(SearchTextFold, TheTextIsFoldedAsTheNamesWere) {
    // clang-format off
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"zürich", "ZURICH"},       {"Zurich", "ZURICH"},     {"ZURICH", "ZURICH"},
        {"ZÜRICH", "ZURICH"},       {"de  gaulle ", "DE GAULLE"}, {"o'hare", "O'HARE"},
        {"st. john's", "ST. JOHN'S"}, {"a_b,c", "A B C"},       {"Łódź", "LODZ"},
        {"Αθήνα", "ATHENA"},        {"!!!", ""},              {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(fold_search_text(c.text), c.folded) << c.text;
}

// The ASCII fold is the search's own (it must not need the importer's
// library); it must stay the names' fold, byte for byte.
TEST(SearchTextFold, AsciiTextsFoldAsTheImporterFoldsThem) {
    std::vector<std::string> texts = {"",
                                      " ",
                                      "a",
                                      "Kennedy Intl",
                                      "  lead and trail  ",
                                      "tab\there",
                                      "x\x7fy",
                                      "new\nline",
                                      "(Oil Platforms)",
                                      "A&B / C-D",
                                      "100% [x] {y} <z> #1 $2 @3 ~4 `5"};
    for (int c = 1; c < 128; ++c) texts.push_back(std::string("a") + static_cast<char>(c) + "b");
    // Every line of the shipped open data: its names and cities among them.
    for (const std::string& line : file_lines(std::string(AEROPORTS_SOURCE_DIR) + "/data/opendata/airports.csv"))
        texts.push_back(line);
    for (const std::string& text : texts) {
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            EXPECT_EQ(fold_search_text(text), clean_name(text)) << text;
        }
    }
}

}  // namespace
