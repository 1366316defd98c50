// Name files edited after their indexes were built: a name is taken only
// from a line that carries the code asked for, so a stored offset that now
// falls on another country's or state's line (or inside one) gives "not
// found" for that name, in the queries, the listings and the screens,
// instead of the name of whatever stands there now.
#include "search_screens_support.h"

#include "queries/listings.h"
#include "queries/nearest.h"
#include "queries/state_country_names.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

using Lines = std::vector<std::string>;

// pays.txt with a line put in front after pays.idx was built: every stored
// offset now lands on the line before its own, or inside one.
//   0 ISLANDS FR | 11 ZEQUORA ZQ | 22 NORTH ZEQUORA NZ | 39 OSTLAND OS
// ZQ was at 0 (ISLANDS FR), NZ at 11 (ZEQUORA ZQ), OS at 28 (inside the NZ
// line: "ZEQUORA NZ").
const char* const PAYS_WITH_A_LINE_IN_FRONT = "ISLANDS FR\nZEQUORA ZQ\nNORTH ZEQUORA NZ\nOSTLAND OS\n";

// etats.txt with its first two lines (WQ and EQ of ZQ, both 25 bytes)
// swapped after etats.idx was built.
std::string states_with_two_lines_swapped() {
    Lines lines = file_lines(STATE_FILE);
    EXPECT_GE(lines.size(), 2u);
    std::swap(lines[0], lines[1]);
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
}

class EditedNameFiles : public SearchScreenTest {};

TEST_F(EditedNameFiles, AnOffsetThatFallsOnAnotherCodesLineGivesNotFound) {
    struct CountryCase {
        const char* pays;  // pays.txt as edited
        const char* code;
        QueryStatus status;
        const char* name;
    };
    const CountryCase countries[] = {
        {PAYS_WITH_A_LINE_IN_FRONT, "ZQ", QUERY_NOT_FOUND, ""},  // the line of FR
        {PAYS_WITH_A_LINE_IN_FRONT, "NZ", QUERY_NOT_FOUND, ""},  // the line of ZQ
        {PAYS_WITH_A_LINE_IN_FRONT, "OS", QUERY_NOT_FOUND, ""},  // the tail of the line of NZ
        // A name changed in place, its code and length kept: the new name.
        {"ZEKUORA ZQ\nNORTH ZEQUORA NZ\nOSTLAND OS\n", "ZQ", QUERY_FOUND, "ZEKUORA"},
        // Cut short: the offset lies past the end.
        {"ZEQUORA ZQ\n", "OS", QUERY_NOT_FOUND, ""},
    };
    for (const CountryCase& c : countries) {
        SCOPED_TRACE(std::string(c.code) + " in " + c.pays);
        write_whole_file(COUNTRY_FILE, c.pays);
        std::string name = "before";
        EXPECT_EQ(query_country_name(c.code, name), c.status);
        EXPECT_EQ(name, c.name);
    }

    std::string unedited;
    ASSERT_EQ(query_state_name("WQ", "ZQ", unedited), QUERY_FOUND);
    ASSERT_EQ(unedited, "WEST QUARRY");
    write_whole_file(STATE_FILE, states_with_two_lines_swapped());
    struct StateCase {
        const char* state;
        const char* country;
        QueryStatus status;
        const char* name;
    };
    const StateCase states[] = {
        {"WQ", "ZQ", QUERY_NOT_FOUND, ""},           // the line of EQ now
        {"EQ", "ZQ", QUERY_NOT_FOUND, ""},           // the line of WQ now
        {"  ", "NZ", QUERY_FOUND, "NORTH ZEQUORA"},  // still at its offset
        {"LS", "OS", QUERY_FOUND, "LONE"},
    };
    for (const StateCase& c : states) {
        SCOPED_TRACE(std::string(c.country) + c.state);
        std::string name = "before";
        EXPECT_EQ(query_state_name(c.state, c.country, name), c.status);
        EXPECT_EQ(name, c.name);
    }

    // The listings read the names through files held open: the same checks.
    write_whole_file(COUNTRY_FILE, PAYS_WITH_A_LINE_IN_FRONT);
    CountryGroup group;
    ASSERT_EQ(query_country_airports("ZQ", group), QUERY_FOUND);
    EXPECT_EQ(search_query_test::describe(group), "ZQ:? WQ:?(XWSF XWQT) EQ:?(XEQG XWSF) ZQ(XZQ1) =5");
    AirportListing listing;
    ASSERT_EQ(query_all_airports(listing), QUERY_FOUND);
    for (const CountryGroup& country : listing.countries)
        EXPECT_NE(country.name_status, QUERY_FOUND) << country.country << " named " << country.name;
}

TEST_F(EditedNameFiles, TheScreensShowTheNamesAsNotFound) {
    write_whole_file(COUNTRY_FILE, PAYS_WITH_A_LINE_IN_FRONT);
    write_whole_file(STATE_FILE, states_with_two_lines_swapped());
    choose(0);
    headless_type("XWSF");
    enter();
    at([] {
        EXPECT_EQ(slot_lines(2),
                  (Lines{" ", "Pays:  ", "Etat: non trouve (WQ)", "WELLSPRING FIELD", "Position: 41 07N 105 20W"}));
    });
    run();

    restart();
    choose(1);
    headless_type("ZQ");
    enter();
    at([] {
        const Lines lines = slot_lines(2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Etat: non trouve (WQ)");
        EXPECT_EQ(lines.back(), "Total pour  : 5");
        for (const std::string& l : lines) EXPECT_EQ(l.find("ISLANDS"), std::string::npos) << l;
    });
    run();
}

}  // namespace
