// Shared helpers of the search query tests: building every data file from
// the station list and country list in the current directory, and short
// text forms of query results that tables of cases can compare at a glance.
#pragma once

#include "data/builders.h"
#include "queries/listings.h"
#include "queries/nearest.h"

#include "data_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace search_query_test {

// Builds "aeroports.txt", "etats.txt" and the five indexes from the
// "aeroports_base.txt" and "pays.txt" of the current directory.
inline void build_every_file() {
    ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    ASSERT_EQ(build_state_file(STATION_LIST_FILE), 1);
    build_code_index(AIRPORT_FILE);
    build_airport_state_index(AIRPORT_FILE);
    build_airport_country_index(AIRPORT_FILE);
    build_state_index(STATE_FILE);
    ASSERT_GE(build_country_index(COUNTRY_FILE), 0);
}

// The fixture of the query and screen tests, built of these sections (a
// state, or the part of a country without states), each with its header
// line and "CD":
// - ZQ ZEQUORA: state WQ "WEST QUARRY" (XWSF, XWQT), state EQ with an
//   18-character name (XEQG, and XWSF again: a duplicate code), then a part
//   without states (XZQ1): a country with both;
// - NZ NORTH ZEQUORA, a country without states (NZNP, NZIF), its state line
//   with two blanks as state code;
// - HH HIDDENLAND, state HS (XHS1): the query tests take its state line out
//   after the build;
// - QQ, a country that "pays.txt" does not name (QQA1), without states;
// - OS OSTLAND, of one state LS "LONE  STAR STATE" with two inner blanks
//   (XLS1, and XLS2 in the query tests' list).
namespace fixture {

inline std::string station(const char* state, const char* name, const char* code, const char* latitude,
                           const char* longitude, const char* country) {
    return station_line(state, name, code, latitude, longitude, country) + "\n";
}

inline std::string zequora() {
    return "WEST QUARRY\nCD\n" + station("WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "ZQ") +
           station("WQ", "QUARRY TOWN", "XWQT", "41 30N", "104 58W", "ZQ") + "\nEASTERN QUARRY REG\nCD\n" +
           station("EQ", "EASTGATE", "XEQG", "40 01N", "100 00W", "ZQ") +
           station("EQ", "SECOND WELLSPRIN", "XWSF", "40 02N", "100 01W", "ZQ") + "\nZEQUORA\nCD\n" +
           station("  ", "CAPITAL FIELD", "XZQ1", "39 00N", "101 00W", "ZQ");
}

inline std::string north_zequora() {
    return "NORTH ZEQUORA\nCD\n" + station("  ", "NORTHPORT", "NZNP", "60 00N", "010 00E", "NZ") +
           station("  ", "ICEFIELD", "NZIF", "61 30S", "011 15E", "NZ");
}

inline std::string hiddenland() {
    return "HIDDEN STATE\nCD\n" + station("HS", "HIDDEN STRIP", "XHS1", "05 00N", "005 00E", "HH");
}

inline std::string nowhere() {
    return "NOWHERE\nCD\n" + station("  ", "NOWHERE STRIP", "QQA1", "00 00N", "000 00E", "QQ");
}

// with_second: XLS2 after XLS1.
inline std::string ostland(bool with_second) {
    std::string t = "LONE  STAR STATE\nCD\n" + station("LS", "LONE AIRFIELD", "XLS1", "10 00S", "020 00W", "OS");
    if (with_second) t += station("LS", "LONE SECOND", "XLS2", "10 30S", "020 30W", "OS");
    return t;
}

}  // namespace fixture

// The query tests' list: every section, OSTLAND's lines ending the file.
inline std::string query_fixture_stations() {
    return "! fixture of the search queries\n" + fixture::zequora() + "\n" + fixture::north_zequora() + "\n" +
           fixture::hiddenland() + "\n" + fixture::nowhere() + "\n" + fixture::ostland(true);
}

inline const char QUERY_FIXTURE_COUNTRIES[] = "ZEQUORA ZQ\nNORTH ZEQUORA NZ\nHIDDENLAND HH\nOSTLAND OS\n";

// The screen tests' list: without HIDDENLAND and XLS2, OSTLAND before QQ.
inline std::string screen_fixture_stations() {
    return "! fixture of the search screens\n" + fixture::zequora() + "\n" + fixture::north_zequora() + "\n" +
           fixture::ostland(false) + "\n" + fixture::nowhere() + "\n";
}

inline const char SCREEN_FIXTURE_COUNTRIES[] = "ZEQUORA ZQ\nNORTH ZEQUORA NZ\nOSTLAND OS\n";

// A name as a query left it: the name when found, "?" when not found, "!"
// when its file is missing.
inline std::string name_text(QueryStatus status, const std::string& name) {
    if (status == QUERY_FOUND) return name;
    return status == QUERY_NOT_FOUND ? "?" : "!";
}

// "SS:name(CODE CODE)" for a real state, "SS(CODE)" for the part of a
// country without states. Each airport's country must be the group's.
inline std::string describe(const StateGroup& group) {
    std::string text = group.state;
    if (group.in_state) text += ":" + name_text(group.name_status, group.name);
    text += "(";
    for (size_t i = 0; i < group.airports.size(); ++i) {
        if (i) text += " ";
        text += group.airports[i].code;
        EXPECT_STREQ(group.airports[i].country, group.country) << group.airports[i].code;
        EXPECT_STREQ(group.airports[i].state, group.state) << group.airports[i].code;
    }
    return text + ")";
}

// "CC:name SS:name(CODE ...) SS(CODE) =total"; the total must be the
// number of airports of its groups.
inline std::string describe(const CountryGroup& group) {
    std::string text = std::string(group.country) + ":" + name_text(group.name_status, group.name);
    int airports = 0;
    for (const StateGroup& state : group.states) {
        text += " " + describe(state);
        airports += static_cast<int>(state.airports.size());
        EXPECT_STREQ(state.country, group.country);
    }
    EXPECT_EQ(group.total, airports) << group.country;
    return text + " =" + std::to_string(group.total);
}

// The country groups of a listing joined by " / "; the listing's total
// must be the sum of theirs.
inline std::string describe(const AirportListing& listing) {
    std::string text;
    int sum = 0;
    for (const CountryGroup& country : listing.countries) {
        if (!text.empty()) text += " / ";
        text += describe(country);
        sum += country.total;
    }
    EXPECT_EQ(listing.total, sum);
    return text;
}

// A position text from its latitude and longitude parts of 7 characters
// (such as "041 07N" and "105 20W").
inline PositionText position_text(const char* latitude, const char* longitude) {
    PositionText text;
    std::memset(text.bytes, 0, sizeof text.bytes);
    std::memcpy(text.bytes, latitude, std::strlen(latitude) < 7 ? std::strlen(latitude) : 7);
    std::memcpy(text.bytes + 8, longitude, std::strlen(longitude) < 7 ? std::strlen(longitude) : 7);
    return text;
}

}  // namespace search_query_test
