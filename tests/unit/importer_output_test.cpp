// The importer's order and output on rows that stress how they are kept and
// written: names that differ past their first word or only by a blank, equal
// names told apart by their code, a details line far longer than a block,
// and enough rows for the details and the lists to span many blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/builders.h"
#include "data/details_line.h"
#include "data/station_line.h"
#include "data_test_support.h"
#include "importer/importer.h"

namespace {

const char* const HEADER = "ident,type,name,latitude_deg,longitude_deg,iso_country,iso_region,municipality,gps_code\n";
const char* const COUNTRIES = "code,name\nZQ,Zequora\nZR,Zarland\n";
const char* const REGIONS = "code,name\nZQ-WQ,West Quarry\nZQ-EQ,East Quarry\n";

struct Row {
    std::string code, name, country, region, city = "";
};

ImportedLists imported(const std::vector<Row>& rows) {
    std::string csv = HEADER;
    for (const Row& r : rows)
        csv += r.code + ",small_airport,\"" + r.name + "\",41.1,-105.3," + r.country + "," + r.region + ",\"" + r.city +
               "\",\n";
    ImportedLists lists;
    CsvError error;
    std::vector<std::string> types;
    std::string type_error;
    EXPECT_TRUE(import_parse_types(IMPORT_DEFAULT_TYPES, types, type_error));
    EXPECT_TRUE(import_read_bytes(csv, COUNTRIES, REGIONS, types, lists, error)) << csv_error_text(error);
    return lists;
}

// The codes of the station lines, in the order of the list.
std::vector<std::string> station_codes(const std::string& text) {
    std::vector<std::string> codes;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end - at == static_cast<size_t>(STATION_LINE_LENGTH))
            codes.push_back(text.substr(at + STATION_CODE_COLUMN.offset, 4));
        at = end + 1;
    }
    return codes;
}

TEST(ImporterOutput, StationsStandByCountryStateNameThenCode) {
    // Given in reverse of the expected order.
    const std::vector<Row> expected = {
        {"XC01", "Alpha", "ZQ", "ZQ-ZZ"},              // no such state: the country's group, first
        {"XC02", "Alpha Beta Gamma Delta", "ZQ", ""},  // cut to 16, after the shorter "Alpha"
        {"XC03", "Alpha Beta Gamma Dz", "ZQ", ""},     // the same 16 characters: by code
        {"XC04", "Alpha Betb", "ZQ", "ZQ"},            // a region that is the country: no state
        {"XC05", "Alphab", "ZQ", ""},                  // a blank sorts before a letter
        {"XB01", "Zulu", "ZQ", "ZQ-EQ"},               // the states by code
        {"XA02", "Alpha", "ZQ", "ZQ-WQ"},
        {"XA01", "Alpha1", "ZQ", "ZQ-WQ"},
        {"XA00", "Alpha2", "ZQ", "ZQ-WQ"},
        {"AAAA", "Aardvark", "ZR", ""},  // the next country
    };
    std::vector<Row> rows(expected.rbegin(), expected.rend());
    const ImportedLists lists = imported(rows);
    std::vector<std::string> codes;
    for (const Row& r : expected) codes.push_back(r.code);
    EXPECT_EQ(station_codes(import_station_list_text(lists)), codes);
    ASSERT_EQ(lists.countries.size(), 2u);
    ASSERT_EQ(lists.countries[0].groups.size(), 3u);
    EXPECT_EQ(lists.countries[0].groups[1].state, "EQ");
    EXPECT_EQ(import_station_name(lists, import_group_stations(lists, lists.countries[0].groups[0])[1]),
              "ALPHA BETA GAMMA");
}

TEST(ImporterOutput, ManyRowsAndAHugeNameKeepEveryByteInFileAndText) {
    std::vector<Row> rows;
    for (int i = 0; i < 5000; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "X%03X", (i * 7919) % 4096);  // every code once, out of order
        rows.push_back(
            {code, "Field " + std::to_string(i) + std::string(80, 'w'), i % 2 ? "ZQ" : "ZR", i % 3 ? "ZQ-WQ" : ""});
        if (i == 4095) break;
    }
    const std::string huge(300 * 1024, 'h');  // beyond a details block and a write block
    rows.push_back({"YHUG", huge, "ZQ", ""});
    const ImportedLists lists = imported(rows);
    ASSERT_EQ(lists.report.written, 4097);
    const std::string details = import_details_text(lists);
    // The header, then one line a code, in order, each whole.
    std::vector<std::string> lines;
    for (size_t at = std::string(DETAILS_HEADER).size(); at < details.size();) {
        const size_t end = details.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(details.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    DetailsFields f;
    ASSERT_TRUE(details_line_parse(lines.back(), f));
    EXPECT_EQ(f.code, "YHUG");
    EXPECT_EQ(f.name_utf8, huge);
    ASSERT_TRUE(details_line_parse(lines[0], f));
    EXPECT_EQ(f.code, "X000");
    EXPECT_EQ(f.name_utf8, "Field 0" + std::string(80, 'w'));

    ScratchDir dir;
    ASSERT_EQ(import_write_lists(lists), 1);
    EXPECT_EQ(read_whole_file(DETAILS_FILE), details);
    EXPECT_EQ(read_whole_file(STATION_LIST_FILE), import_station_list_text(lists));
    EXPECT_EQ(read_whole_file(COUNTRY_FILE), import_country_list_text(lists));
}

// The details line of code in text, parsed; false when there is none.
bool details_of(const std::string& text, const std::string& code, std::string& line, DetailsFields& fields) {
    const size_t at = text.find("\n" + code + "\t");
    if (at == std::string::npos) return false;
    line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    return details_line_parse(line, fields);
}

TEST(ImporterOutput, DetailsKeepTheFoldedTextsThatDifferFromThePublishedInCapitals) {
    const std::string long_name(200, 'n');
    struct Case {
        const char* code;
        std::string name, city;
        std::string folded_name, folded_city, short_name;
    } cases[] = {
        {"XD01", "alpha-field", "new york", "ALPHA-FIELD", "NEW YORK", "ALPHA-FIELD"},  // capitals of the published
        {"XD02", "Alpha  Field", "", "ALPHA FIELD", "", "ALPHA FIELD"},                 // two blanks made one
        {"XD03", "  Lead*Point", "a\tb*c", "LEAD POINT", "A B C", "LEAD POINT"},        // blanks dropped, marks blanked
        {"XD04", "\xC3\x85re \xC3\x96stersund", "\xC3\x85re", "ARE OSTERSUND", "ARE", "ARE OSTERSUND"},
        {"XD05", long_name, "Oslo", std::string(200, 'N'), "OSLO", std::string(16, 'N')},  // a long length
        {"XD06", "\xF0\x9F\x9B\xAB", "Springfield", "", "SPRINGFIELD", "SPRINGFIELD"},     // the city's name shown
        {"XD07", "Grand Central Terminal", "", "GRAND CENTRAL TERMINAL", "", "GRAND CENTRAL TE"},
    };
    std::vector<Row> rows;
    for (const Case& c : cases) rows.push_back({c.code, c.name, "ZQ", "", c.city});
    const std::string text = import_details_text(imported(rows));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string line;
        DetailsFields f;
        ASSERT_TRUE(details_of(text, c.code, line, f)) << text;
        EXPECT_EQ(f.name, c.folded_name);
        EXPECT_EQ(f.city, c.folded_city);
        EXPECT_EQ(f.short_name, c.short_name);
        EXPECT_EQ(f.name_utf8, c.name);
        std::string city = c.city;
        std::replace(city.begin(), city.end(), '\t', ' ');
        EXPECT_EQ(f.city_utf8, city);
        EXPECT_EQ(f.type, "small_airport");
    }
}

}  // namespace
