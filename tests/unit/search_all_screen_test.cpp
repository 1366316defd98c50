// The listing of every airport on the headless console: every country
// grouped, scrolled to its end and back, and an empty file's total.
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

void check_listing();

TEST_F(SearchScreenTest, ListingGroupsEveryCountryAndScrolls) {
    choose(4);
    at([] { check_listing(); });
    run();
}

void check_listing() {
    EXPECT_EQ(search_mode, -1);
    EXPECT_EQ(active_window, 1);
    EXPECT_EQ(window_slots[1].title, "|Listing de tous les aeroports|");
    EXPECT_TRUE(framed_at(33, 78, 2, 23));
    Lines expected = {"Pays: ZEQUORA"};
    expected.insert(expected.end(), ZEQUORA_GROUPS.begin(), ZEQUORA_GROUPS.end());
    expected.insert(expected.end(), {
                                        "Total pour le pays: 5",
                                        " ",
                                        "Pays: NORTH ZEQUORA",
                                        "NORTHPORT        NZNP 60 00N 010 00E",
                                        "ICEFIELD         NZIF 61 30S 011 15E",
                                        "Total pour le pays: 2",
                                        " ",
                                        "Pays: OSTLAND",
                                        "Etat: LONE (LS)",
                                        "LONE AIRFIELD    XLS1 10 00S 020 00W",
                                        "Total pour l'etat: 1",
                                        " ",
                                        "Total pour le pays: 1",
                                        " ",
                                        "Pays:  ",
                                        "NOWHERE STRIP    QQA1 00 00N 000 00E",
                                        "Total pour le pays: 1",
                                        " ",
                                        "Total tous pays: 9",
                                    });
    EXPECT_EQ(slot_lines(1), expected);
    EXPECT_EQ(row_text(3, 50, 62), "Pays: ZEQUORA");
}

TEST_F(SearchScreenTest, ListingScrollsToItsEndAndBack) {
    choose(4);
    // Page Down to the end shows the total on the row above the last; Page
    // Up comes back to the top.
    page_down();
    page_down();
    at([] {
        EXPECT_EQ(window_slots[1].scroll_offset, 12);
        EXPECT_EQ(row_text(21, 34, 51), "Total tous pays: 9");
        EXPECT_EQ(row_text(22, 34, 77), std::string(44, ' '));
    });
    up();
    at([] { EXPECT_EQ(window_slots[1].scroll_offset, 11); });
    page_up();
    page_up();
    at([] {
        EXPECT_EQ(window_slots[1].scroll_offset, 0);
        EXPECT_EQ(row_text(3, 50, 62), "Pays: ZEQUORA");
    });
    // TAB goes to the menu and back to the listing, never restarting it.
    tab();
    at([] { EXPECT_EQ(active_window, 0); });
    tab();
    at([] {
        EXPECT_EQ(active_window, 1);
        EXPECT_EQ(window_slots[1].line_count, 31);
    });
    run();
}

TEST_F(SearchScreenTest, ListingOfAnEmptyFileGivesItsTotal) {
    build_fixture("! nothing\n");
    choose(4);
    run();
    EXPECT_EQ(slot_lines(1), (Lines{"Total tous pays: 0"}));
}

}  // namespace
