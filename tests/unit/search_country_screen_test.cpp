// The search by country on the headless console: the country's list with
// its states and totals, countries without states and unknown ones.
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

TEST_F(SearchScreenTest, CountryListGroupsStatesWithTheirTotals) {
    choose(1);
    headless_type("z1q");  // the digit is ignored
    enter();
    run();
    EXPECT_EQ(active_window, 2);
    EXPECT_EQ(window_slots[2].title, "|Liste pour ZEQUORA|");
    EXPECT_TRUE(framed_at(33, 78, 9, 23));
    Lines expected = ZEQUORA_GROUPS;
    expected.push_back("Total pour ZEQUORA: 5");
    EXPECT_EQ(slot_lines(2), expected);
    EXPECT_EQ(row_text(5, 66, 67), "ZQ");
}

TEST_F(SearchScreenTest, CountryListsWithoutStatesAndUnknownCountries) {
    // clang-format off
    struct Case {
        const char* code;
        const char* title;
        Lines lines;
    } cases[] = {
        {"NZ", "|Liste pour NORTH ZEQUORA|",
         {"NORTHPORT        NZNP 60 00N 010 00E", "ICEFIELD         NZIF 61 30S 011 15E", "Total pour NORTH ZEQUORA: 2"}},
        {"OS", "|Liste pour OSTLAND|",
         {"Etat: LONE (LS)", "LONE AIRFIELD    XLS1 10 00S 020 00W", "Total pour l'etat: 1", " ", "Total pour OSTLAND: 1"}},
        {"QQ", "|Liste pour  |", {"NOWHERE STRIP    QQA1 00 00N 000 00E", "Total pour  : 1"}},
        {"XY", "|Erreur|", {" ", "Pays non trouve"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        restart();
        choose(1);
        headless_type(c.code);
        enter();
        at([&] {
            EXPECT_EQ(window_slots[2].title, c.title);
            EXPECT_EQ(slot_lines(2), c.lines);
        });
        run();
    }
    // After "Pays non trouve" a new pass waits for a code, the error shown.
    restart();
    choose(1);
    headless_type("XY");
    enter();
    at([] {
        EXPECT_EQ(active_window, 1);
        EXPECT_TRUE(framed_at(20, 60, 12, 16));
        EXPECT_EQ(console_cursor_x(), 66);
        EXPECT_EQ(row_text(5, 66, 67), "  ");
    });
    run();
}

}  // namespace
