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
