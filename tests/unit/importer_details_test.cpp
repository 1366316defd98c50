// What the importer keeps beyond the name and the position, on small
// fixtures in memory: the elevation column, the hemisphere of a value that
// rounds to zero minutes, the name of an airport whose name folds to
// nothing, the order in which the three code columns are tried, and the
// details file written by code with the lists, all of them or none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/builders.h"
#include "data/details_line.h"
#include "data/station_line.h"
#include "data_test_support.h"
#include "importer/importer.h"

namespace {

const char* const AIRPORTS_HEADER =
    "\"ident\",\"type\",\"name\",\"latitude_deg\",\"longitude_deg\",\"elevation_ft\",\"iso_country\","
    "\"iso_region\",\"municipality\",\"gps_code\",\"icao_code\",\"iata_code\"\n";
const char* const COUNTRIES = "\"code\",\"name\"\n\"ZQ\",\"Zequora\"\n";
const char* const REGIONS = "\"code\",\"name\"\n\"ZQ-WQ\",\"West Quarry\"\n";

// One row of the airport file: the fields in the header's order.
struct Row {
    std::string ident, type, name, latitude, longitude, elevation, region, city, gps, icao, iata;
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string airports_csv(const std::vector<Row>& rows) {
    std::string out = AIRPORTS_HEADER;
    for (const Row& r : rows)
        out += quoted(r.ident) + "," + quoted(r.type) + "," + quoted(r.name) + "," + r.latitude + "," + r.longitude +
               "," + r.elevation + ",\"ZQ\"," + quoted(r.region) + "," + quoted(r.city) + "," + quoted(r.gps) + "," +
               quoted(r.icao) + "," + quoted(r.iata) + "\n";
    return out;
}

Row field(const char* code, const char* name) {
    return {code, "small_airport", name, "41.1", "-105.3", "", "ZQ-WQ", "", "", "", ""};
}

ImportedLists imported(const std::vector<Row>& rows) {
    ImportedLists lists;
    CsvError error;
    std::vector<std::string> types;
    std::string type_error;
    EXPECT_TRUE(import_parse_types("large_airport,medium_airport,small_airport,heliport", types, type_error));
    EXPECT_TRUE(import_read_bytes(airports_csv(rows), COUNTRIES, REGIONS, types, lists, error))
        << csv_error_text(error);
    return lists;
}

// The station line of code in the station list, empty when there is none.
std::string station_of(const ImportedLists& lists, const std::string& code) {
    const std::string text = import_station_list_text(lists);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.size() == STATION_LINE_LENGTH && line.compare(STATION_CODE_COLUMN.offset, 4, code) == 0) return line;
        at = end + 1;
    }
    return "";
}

std::string column(const std::string& line, LineColumn c) { return line.substr(c.offset, c.width); }

std::vector<std::string> split_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The details line of code, parsed; false when the details text has none.
bool details_of(const std::string& text, const std::string& code, std::string& line, DetailsFields& fields) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        line = text.substr(at, end - at);
        if (details_line_parse(line, fields) && fields.code == code) return true;
        at = end + 1;
    }
    return false;
}

TEST(ImporterDetails, ElevationInMetresAtItsColumn) {
    struct Case {
        const char* feet;    // as the CSV holds it
        const char* column;  // offsets 56-60 of the station line
        int32_t details_ft, details_m;
    } cases[] = {
        {"392", "  119", 392, 119},    // 119.48: truncated, as the shipped lists hold it
        {"1260", "  384", 1260, 384},  // 384.05
        {"10", "    3", 10, 3},        // 3.048
        {"0", "    0", 0, 0},
        {"-11", "   -3", -11, -3},  // below the sea: truncated toward zero
        {"-1266", " -385", -1266, -385},
        {"29029", " 8848", 29029, 8848},
        {"1000.6", "  304", 1001, 304},  // 304.98 m; the feet rounded
        {"", "     ", DETAILS_NO_ELEVATION, DETAILS_NO_ELEVATION},
        {"abc", "     ", DETAILS_NO_ELEVATION, DETAILS_NO_ELEVATION},
        {"400000", "     ", DETAILS_NO_ELEVATION, DETAILS_NO_ELEVATION},  // past the column's five characters
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string code = "XE" + std::string(1, static_cast<char>('A' + i)) + "A";
        rows.push_back(field(code.c_str(), ("Field " + code).c_str()));
        rows.back().elevation = cases[i].feet;
    }
    const ImportedLists lists = imported(rows);
    const std::string details = import_details_text(lists);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string code = rows[i].ident;
        SCOPED_TRACE(std::string(cases[i].feet) + " ft");
        const std::string line = station_of(lists, code);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(column(line, STATION_ELEVATION_COLUMN), cases[i].column);
        std::string text;
        DetailsFields fields;
        ASSERT_TRUE(details_of(details, code, text, fields));
        EXPECT_EQ(fields.elevation_ft, cases[i].details_ft);
        EXPECT_EQ(fields.elevation_m, cases[i].details_m);
    }
}

// The shipped sample lists were made from the same data: for the airports
// in both, the imported elevation is theirs, but where the sample wrote a
// negative elevation as 100000 less its metres (99997 for -3 m).
TEST(ImporterDetails, ElevationsAreThoseOfTheShippedLists) {
    const std::string opendata = std::string(AEROPORTS_SOURCE_DIR) + "/data/opendata/";
    ImportedLists lists;
    CsvError error;
    std::vector<std::string> types;
    std::string type_error;
    ASSERT_TRUE(import_parse_types(IMPORT_DEFAULT_TYPES, types, type_error));
    ASSERT_TRUE(import_read({opendata + "airports.csv", opendata + "countries.csv", opendata + "regions.csv"}, types,
                            lists, error))
        << csv_error_text(error);
    std::map<std::string, std::string> imported;
    for (const std::string& line : split_lines_of(import_station_list_text(lists)))
        if (line.size() == STATION_LINE_LENGTH && line[0] != STATION_COMMENT_MARK)
            imported[column(line, STATION_CODE_COLUMN)] = column(line, STATION_ELEVATION_COLUMN);
    long both = 0, same = 0, negative = 0;
    for (const std::string& line :
         split_lines_of(read_whole_file(std::string(AEROPORTS_SOURCE_DIR) + "/data/sample/aeroports_base.txt"))) {
        if (line.size() != STATION_LINE_LENGTH || line[0] == STATION_COMMENT_MARK) continue;
        const auto found = imported.find(column(line, STATION_CODE_COLUMN));
        if (found == imported.end() || found->second == "     ") continue;
        ++both;
        const long shipped = std::stol(column(line, STATION_ELEVATION_COLUMN));
        const long ours = std::stol(found->second);
        if (ours == shipped) ++same;
        if (ours < 0 && shipped == 100000 + ours) ++negative;
    }
    EXPECT_GT(both, 4500);
    EXPECT_GT(negative, 10);
    EXPECT_EQ(same + negative, both) << same << " the same, " << negative << " below the sea, of " << both;
}

TEST(ImporterDetails, TheHemisphereComesFromTheSignEvenAtZeroMinutes) {
    struct Case {
        const char *latitude, *longitude;
        const char *lat_text, *lon_text;
    } cases[] = {
        {"43.1787", "-0.006439", "43 11N", "000 00W"},  // Tarbes
        {"-0.0064", "0.0064", "00 00S", "000 00E"},
        {"0.0081", "-179.9999", "00 00N", "180 00W"},
        {"0", "0", "00 00N", "000 00E"},
        {"-0.0", "-0.0", "00 00N", "000 00E"},  // no value below zero: north and east
        {"-33.9461", "151.177", "33 57S", "151 11E"},
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string code = "XH" + std::string(1, static_cast<char>('A' + i)) + "A";
        rows.push_back(field(code.c_str(), ("Field " + code).c_str()));
        rows.back().latitude = cases[i].latitude;
        rows.back().longitude = cases[i].longitude;
    }
    const ImportedLists lists = imported(rows);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].latitude) + " " + cases[i].longitude);
        const std::string line = station_of(lists, rows[i].ident);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(column(line, STATION_LATITUDE_COLUMN), cases[i].lat_text);
        EXPECT_EQ(column(line, STATION_LONGITUDE_COLUMN), cases[i].lon_text);
    }
}

TEST(ImporterDetails, ANameThatFoldsToNothingTakesItsCityElseItsCode) {
    struct Case {
        const char* code;
        const char* name;
        const char* city;
        const char* station_name;  // offsets 3-18
    } cases[] = {
        {"XNAA", "\xF0\x9F\x9B\xAB\xF0\x9F\x9B\xAB", "Springfield", "SPRINGFIELD     "},  // emoji
        {"XNAB", "\xCC\x81\xCC\x88", "", "XNAB            "},                             // marks alone, no city
        {"XNAC", "\xF0\x9D\x94\x84", "\xF0\x9F\x8C\x8A", "XNAC            "},             // both fold to nothing
        {"XNAD", "...", "Lakeside", "...             "},                                  // marks that stay: a name
        {"XNAE", "Zürich", "Kloten", "ZURICH          "},
    };
    std::vector<Row> rows;
    for (const Case& c : cases) {
        rows.push_back(field(c.code, c.name));
        rows.back().city = c.city;
    }
    const ImportedLists lists = imported(rows);
    EXPECT_EQ(lists.report.names_replaced, 3);
    EXPECT_EQ(lists.report.written, 5);
    const std::string details = import_details_text(lists);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string line = station_of(lists, c.code);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(column(line, STATION_NAME_COLUMN), c.station_name);
        // The details keep the name as published, and the name the station
        // line shows, so that they are found for it.
        std::string text;
        DetailsFields fields;
        ASSERT_TRUE(details_of(details, c.code, text, fields));
        EXPECT_EQ(fields.name_utf8, c.name);
        std::string shown = c.station_name;
        while (shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(fields.short_name, shown);
    }
}

TEST(ImporterDetails, TheCodeIsTheFirstOfIcaoGpsIdentThatHasFourCharacters) {
    struct Case {
        const char *ident, *gps, *icao;
        const char* kept;
    } cases[] = {
        {"XIDA", "XGPA", "XICA", "XICA"},
        {"XIDB", "XGPB", "", "XGPB"},
        {"XIDC", "XGPC", "XI1", "XGPC"},  // an icao_code of three characters is passed over
        {"XIDD", "", "", "XIDD"},
        {"XIDE", "XG-E", "XICAO", "XIDE"},  // a mark, five characters: both passed over
        {"xide", "", "", nullptr},          // XIDE is kept already
    };
    std::vector<Row> rows;
    for (const Case& c : cases) {
        rows.push_back(field(c.ident, (std::string("Field ") + c.ident).c_str()));
        rows.back().gps = c.gps;
        rows.back().icao = c.icao;
    }
    const ImportedLists lists = imported(rows);
    EXPECT_EQ(lists.report.left_duplicate, 1);
    for (const Case& c : cases) {
        if (!c.kept) continue;
        SCOPED_TRACE(c.ident);
        const std::string line = station_of(lists, c.kept);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(column(line, STATION_NAME_COLUMN).substr(0, 10), std::string("FIELD ") + c.ident);
        for (const char* other : {c.ident, c.gps, c.icao})
            if (std::string(other) != c.kept && std::string(other).size() == 4) {
                EXPECT_TRUE(station_of(lists, other).empty()) << other;
            }
    }
}

TEST(ImporterDetails, TheDetailsFileHoldsEveryAirportByCode) {
    Row zurich = {"ZQ-0001",
                  "large_airport",
                  "Zürich \"Kloten\"\tMain",
                  "47.46",
                  "8.55",
                  "1417",
                  "ZQ-WQ",
                  "Zürich\nNord",
                  "XZUR",
                  "XZUR",
                  "ZRH"};
    Row heliport = {"XHEL", "heliport", "Rooftop Heliport", "41", "-105", "", "ZQ-WQ", "", "XHEL", "", ""};
    Row first = field("XAAA", "Alpha Field");
    const ImportedLists lists = imported({zurich, heliport, first});
    const std::string text = import_details_text(lists);
    EXPECT_EQ(text.rfind(DETAILS_HEADER, 0), 0u) << text;
    const std::string body = text.substr(std::string(DETAILS_HEADER).size());
    // By code, whatever the order of the rows and of the station list; a
    // tab or a line break within a field made a blank.
    EXPECT_EQ(body,
              "XAAA\t\t\t\tsmall_airport\tALPHA FIELD\tALPHA FIELD\t\tAlpha Field\t\n"
              "XHEL\t\t\t\theliport\tROOFTOP HELIPORT\tROOFTOP HELIPORT\t\tRooftop Heliport\t\n"
              "XZUR\tZRH\t1417\t431\tlarge_airport\tZURICH KLOTEN MA\tZURICH KLOTEN MAIN\tZURICH NORD\t"
              "Zürich \"Kloten\" Main\tZürich Nord\n");
    // Each line reads back into what was written.
    std::string line;
    DetailsFields f;
    ASSERT_TRUE(details_of(text, "XZUR", line, f));
    EXPECT_EQ(f.iata, "ZRH");
    EXPECT_EQ(f.type, "large_airport");
    EXPECT_EQ(f.city, "ZURICH NORD");
    EXPECT_EQ(f.city_utf8, "Zürich Nord");
}

TEST(ImporterDetails, TheDetailsFileIsWrittenWithTheListsOrNotAtAll) {
    const ImportedLists lists = imported({field("XAAA", "Alpha Field")});
    ScratchDir dir;
    write_whole_file(STATION_LIST_FILE, "old stations\n");
    write_whole_file(COUNTRY_FILE, "OLD XX\n");
    write_whole_file(DETAILS_FILE, "old details\n");
    // The details file cannot be made: neither list is put in place.
    std::filesystem::create_directory(std::string(DETAILS_FILE) + ".tmp");
    ::mkdir((std::string(DETAILS_FILE) + ".tmp/x").c_str(), 0755);
    EXPECT_EQ(import_write_lists(lists), 0);
    EXPECT_EQ(read_whole_file(STATION_LIST_FILE), "old stations\n");
    EXPECT_EQ(read_whole_file(COUNTRY_FILE), "OLD XX\n");
    EXPECT_EQ(read_whole_file(DETAILS_FILE), "old details\n");
    std::filesystem::remove_all(std::string(DETAILS_FILE) + ".tmp");

    EXPECT_EQ(import_write_lists(lists), 1);
    EXPECT_EQ(read_whole_file(DETAILS_FILE), import_details_text(lists));
    EXPECT_EQ(read_whole_file(STATION_LIST_FILE), import_station_list_text(lists));
}

}  // namespace
