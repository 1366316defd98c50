// The importer on the fixture CSV files of tests/data/import (the country
// file with CR LF line ends, the others with a byte-order mark): which rows are
// kept and why the others are not, the station list and the country list
// as the builders read them, and both lists replaced together or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/builders.h"
#include "data_test_support.h"
#include "importer/importer.h"

namespace {

std::string fixture(const char* name) { return data_fixture((std::string("import/") + name).c_str()).string(); }

ImportSources fixture_sources() { return {fixture("airports.csv"), fixture("countries.csv"), fixture("regions.csv")}; }

std::vector<std::string> types(const char* list) {
    std::vector<std::string> out;
    std::string error;
    EXPECT_TRUE(import_parse_types(list, out, error)) << error;
    return out;
}

TEST(ImporterLists, FixtureGivesTheExpectedListsAndCounts) {
    ImportedLists lists;
    CsvError error;
    ASSERT_TRUE(import_read(fixture_sources(), types(IMPORT_DEFAULT_TYPES), lists, error)) << csv_error_text(error);
    // The expected lists were read line by line: every case of the fixture
    // (quoted comma and quotes, a line break in a name, scripts, positions
    // at the edges and at 60 rounded minutes, the group order, the states
    // and the headings changed) stands in them.
    EXPECT_EQ(import_station_list_text(lists), read_whole_file(fixture("expected_aeroports_base.txt")));
    EXPECT_EQ(import_country_list_text(lists), read_whole_file(fixture("expected_pays.txt")));
    const ImportReport& r = lists.report;
    EXPECT_EQ(r.rows, 32);
    EXPECT_EQ(r.written, 20);
    EXPECT_EQ(r.left_type, 4);         // a heliport, two seaplane bases, a closed field
    EXPECT_EQ(r.left_no_code, 1);      // ident "12", gps "A1B", icao "K1"
    EXPECT_EQ(r.left_duplicate, 1);    // "xzur" after XZUR
    EXPECT_EQ(r.left_country, 2);      // "QQ" unknown, "zq" not capitals
    EXPECT_EQ(r.left_position, 4);     // 90.01, "abc", empty, -181
    EXPECT_EQ(r.headings_changed, 2);  // LA RIOJA, EL SALVADOR
    EXPECT_EQ(r.states, 5);            // CN-BJ, ES-RI, US-NY, ZQ-EQ, ZQ-WQ
    EXPECT_EQ(r.countries_used, 8);
    EXPECT_EQ(r.countries, 9);  // "zz" cannot stand in pays.txt
    EXPECT_EQ(r.rows, r.written + r.left_type + r.left_no_code + r.left_duplicate + r.left_country + r.left_position);
}

TEST(ImporterLists, ChosenTypesAddTheirAirportsAndHeadings) {
    ImportedLists lists;
    CsvError error;
    ASSERT_TRUE(import_read(fixture_sources(), types("seaplane_base,heliport,small_airport"), lists, error));
    EXPECT_EQ(lists.report.left_type, 10);  // the large, medium and closed ones
    const std::string text = import_station_list_text(lists);
    // "St. John's" is read as a heading once its third character is a letter.
    EXPECT_NE(text.find("\nSTJOHN'S            ZQ-SJ\nCD  STATION"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSJ HARBOUR SEAPLANE XHSB               47 30N  052 36W"), std::string::npos)
        << "an IATA code of other characters is left out";
    EXPECT_NE(text.find("\nWQ ROOFTOP HELIPORT XHEL"), std::string::npos);
    EXPECT_EQ(lists.report.headings_changed,
              1);  // St. John's; the large airport of SV and the medium one of ES are out
}

TEST(ImporterLists, HalfMinutesRoundAwayFromZeroWhateverTheProductsError) {
    // Decimal degrees that are a half minute exactly, whose product by 60
    // falls just under the half in binary (1.025 * 60 gives 61.4999...).
    const struct {
        const char* latitude;
        const char* longitude;
        int32_t latitude_minutes, longitude_minutes;
    } cases[] = {
        {"1.025", "-8.075", 62, -485},
        {"-16.525", "32.175", -992, 1931},
        {"0.025", "-0.025", 2, -2},
        {"45.5", "179.991666", 2730, 10799},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
        const std::string airports =
            std::string("ident,type,name,latitude_deg,longitude_deg,iso_country,iso_region,gps_code\n") +
            "XHAF,small_airport,Half,\"" + c.latitude + "\",\"" + c.longitude + "\",ZQ,ZQ-U-A,XHAF\n";
        ImportedLists lists;
        CsvError error;
        ASSERT_TRUE(import_read_bytes(airports, "code,name\nZQ,Zequora\n", "code,name\n", types(IMPORT_DEFAULT_TYPES),
                                      lists, error))
            << csv_error_text(error);
        ASSERT_EQ(lists.report.written, 1);
        ASSERT_EQ(lists.stations.size(), 1u);
        const ImportedStation& station = lists.stations[0];
        EXPECT_EQ(station.latitude, c.latitude_minutes);
        EXPECT_EQ(station.longitude, c.longitude_minutes);
    }
}

TEST(ImporterLists, TypeListsAreChecked) {
    std::vector<std::string> out;
    std::string error;
    EXPECT_TRUE(import_parse_types("closed,balloonport,closed", out, error));
    EXPECT_EQ(out, (std::vector<std::string>{"closed", "balloonport"}));
    for (const char* bad : {"", "airport", "heliport,", ",heliport", "heliport,,closed", "Heliport"}) {
        EXPECT_FALSE(import_parse_types(bad, out, error)) << bad;
        EXPECT_NE(error.find("type"), std::string::npos);
    }
}

TEST(ImporterLists, TheFirstMissingFileOrColumnRefusesTheImport) {
    ImportedLists lists;
    CsvError error;
    ImportSources s = fixture_sources();
    s.regions = "/nonexistent/regions.csv";
    EXPECT_FALSE(import_read(s, types(IMPORT_DEFAULT_TYPES), lists, error));
    EXPECT_EQ(csv_error_text(error), "/nonexistent/regions.csv : fichier introuvable");
    const std::string countries = "code,name\nZQ,Zequora\n", regions = "code,name\n";
    EXPECT_FALSE(import_read_bytes("ident,type,name,latitude_deg,longitude_deg,iso_country,iso_region\n", countries,
                                   regions, types(IMPORT_DEFAULT_TYPES), lists, error));
    EXPECT_EQ(csv_error_text(error), "airports.csv, ligne 1 : colonne \"gps_code\" absente de l'en-tete");
    EXPECT_FALSE(import_read_bytes("ident\n", "id,name\n", regions, types(IMPORT_DEFAULT_TYPES), lists, error));
    EXPECT_EQ(csv_error_text(error), "countries.csv, ligne 1 : colonne \"code\" absente de l'en-tete");
}

TEST(ImporterLists, BothListsAreWrittenTogetherOrNotAtAll) {
    ImportedLists lists;
    CsvError error;
    ASSERT_TRUE(import_read(fixture_sources(), types(IMPORT_DEFAULT_TYPES), lists, error));
    ScratchDir dir;
    write_whole_file(STATION_LIST_FILE, "old stations\n");
    write_whole_file(COUNTRY_FILE, "OLD XX\n");
    // The country list cannot be made (a folder stands at its temporary
    // name): the station list, written first, must not be put in place.
    std::filesystem::create_directory(std::string(COUNTRY_FILE) + ".tmp");
    ::mkdir((std::string(COUNTRY_FILE) + ".tmp/x").c_str(), 0755);
    EXPECT_EQ(import_write_lists(lists), 0);
    EXPECT_EQ(read_whole_file(STATION_LIST_FILE), "old stations\n");
    EXPECT_EQ(read_whole_file(COUNTRY_FILE), "OLD XX\n");
    EXPECT_FALSE(std::filesystem::exists(std::string(STATION_LIST_FILE) + ".tmp"));
    std::filesystem::remove_all(std::string(COUNTRY_FILE) + ".tmp");

    EXPECT_EQ(import_write_lists(lists), 1);
    EXPECT_EQ(read_whole_file(STATION_LIST_FILE), read_whole_file(fixture("expected_aeroports_base.txt")));
    EXPECT_EQ(read_whole_file(COUNTRY_FILE), read_whole_file(fixture("expected_pays.txt")));
}

}  // namespace
