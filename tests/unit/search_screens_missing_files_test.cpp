// The search screens when their files are missing: the error window, the
// input again, F12, and names left blank or "non trouve".
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace search_test;

namespace {

void expect_missing_window(int slot, const char* text) {
    EXPECT_EQ(window_slots[slot].title, "|Erreur|");
    EXPECT_EQ(slot_lines(slot), (Lines{" ", text, "Passez d'abord par le menu de creation."}));
    EXPECT_TRUE(framed_at(17, 63, 12, 17));
}

TEST_F(SearchScreenTest, MissingAirportFileShowsTheErrorAndTheInputAgain) {
    std::filesystem::remove(AIRPORT_FILE);
    struct Case {
        int row;
        const char* keys;
        int slot;
    } cases[] = {
        {0, "XWSF", 2},
        {1, "ZQ", 2},
        {3, "4107N10520W", 2},
        {4, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        restart();
        choose(c.row);
        headless_type(c.keys);
        if (*c.keys) enter();
        at([&] {
            expect_missing_window(c.slot, "Fichier aeroports.txt ou index non trouve");
            if (c.row == 4) {
                EXPECT_EQ(active_window, 0);  // the listing hands the keys back to the menu
            } else {
                EXPECT_EQ(active_window, 1);  // the search's input window again, empty
                EXPECT_EQ(console_screen().cursor_visible, 1);
                EXPECT_EQ(window_slots[1].line_count, c.row == 3 ? 1 : 2);
            }
        });
        run();
    }
    // The state search: after both codes (the state file is there).
    restart();
    choose(2);
    headless_type("ZQ");
    enter();
    headless_type("WQ");
    enter();
    at([] {
        expect_missing_window(2, "Fichier aeroports.txt ou index non trouve");
        EXPECT_EQ(active_window, 1);
        EXPECT_EQ(slot_lines(1), (Lines{"Entrez le code pays:   "}));
        EXPECT_EQ(console_cursor_x(), 66);
        EXPECT_EQ(console_cursor_y(), 4);
    });
    run();
}

TEST_F(SearchScreenTest, MissingAirportFileAgainAndAgainThenF12LeavesEveryLevel) {
    std::filesystem::remove(AIRPORT_FILE);
    choose(0);
    for (int i = 0; i < 3; ++i) {
        headless_type("XWSF");
        enter();
    }
    f12();
    at([] {
        EXPECT_EQ(menu_level, 0);
        EXPECT_EQ(active_window, 0);
        EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
        for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0) << slot;
    });
    run();
    // Nothing was drawn over the main menu once its screens were left.
    EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(window_slots[slot].is_open, 0) << slot;
    EXPECT_EQ(headless_attr(40, 20) >> 4, 3);
}

TEST_F(SearchScreenTest, MissingStateFileInTheCodeSearch) {
    std::filesystem::remove(STATE_FILE);
    choose(0);
    headless_type("XWSF");
    enter();
    at([] {
        expect_missing_window(3, "Fichier etats.txt non trouve");
        EXPECT_EQ(active_window, 1);  // the search runs again under the error
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: ZEQUORA"}));
    });
    // TAB straight away: the first answer is finished, then a new pass.
    tab();
    at([] {
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: ZEQUORA", "Etat: non trouve (WQ)", "WELLSPRING FIELD",
                                        "Position: 41 07N 105 20W"}));
        expect_code_prompt();
    });
    run();
}

TEST_F(SearchScreenTest, AnAnswerGivenUnderAMissingFileWindowIsNotWrittenOver) {
    std::filesystem::remove(STATE_FILE);
    choose(0);
    headless_type("XWSF");
    enter();
    headless_type("NZNP");  // answered by the screen run again
    enter();
    tab();
    at([] {
        // The first query's screen, whose answer window was replaced,
        // writes nothing more: slot 2 holds the second answer alone, and
        // the error window went with the answer it lay over. (TAB made
        // slot 2 active; the error window's last TAB step then made the
        // menu active.)
        EXPECT_EQ(window_slots[2].title, "|Resultat pour NZNP|");
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: NORTH ZEQUORA", "NORTHPORT", "Position: 60 00N 010 00E"}));
        EXPECT_EQ(window_slots[3].is_open, 0);
        EXPECT_EQ(active_window, 0);
        EXPECT_EQ(row_text(14, 11, 29), "Pays: NORTH ZEQUORA");
    });
    run();
}

TEST_F(SearchScreenTest, MissingStateFileInTheListsShowsItsWindowAtTheHeadings) {
    std::filesystem::remove(STATE_FILE);
    choose(1);
    headless_type("OS");
    enter();
    at([] {
        expect_missing_window(3, "Fichier etats.txt non trouve");
        EXPECT_EQ(slot_lines(2), Lines{});  // the heading waits for the screen run again
        EXPECT_EQ(active_window, 1);
    });
    tab();
    at([] {
        EXPECT_EQ(slot_lines(2), (Lines{"Etat: non trouve (LS)", "LONE AIRFIELD    XLS1 10 00S 020 00W",
                                        "Total pour l'etat: 1", " ", "Total pour OSTLAND: 1"}));
    });
    run();

    restart();
    choose(4);
    at([] {
        // The listing is complete, every state heading filled with "non trouve".
        const Lines listing = slot_lines(1);
        ASSERT_EQ(listing.size(), 31u);
        EXPECT_EQ(listing[1], "Etat: non trouve (WQ)");
        EXPECT_EQ(listing[20], "Etat: non trouve (LS)");
        EXPECT_EQ(listing.back(), "Total tous pays: 9");
        expect_missing_window(3, "Fichier etats.txt non trouve");
        EXPECT_EQ(active_window, 0);
    });
    run();
}

TEST_F(SearchScreenTest, MissingCountryFileLeavesTheNamesBlank) {
    std::filesystem::remove(COUNTRY_FILE);
    choose(0);
    headless_type("NZNP");
    enter();
    at([] {
        // The marker's line feed never reaches the window.
        EXPECT_EQ(slot_lines(2)[1], "Pays:  ");
        EXPECT_EQ(row_text(14, 11, 17), "Pays:  ");
        EXPECT_EQ(row_text(15, 11, 14), "    ");
    });
    run();
    // The state search then says that the country has no state.
    restart();
    choose(2);
    headless_type("XY");  // in no file: with the country list missing, it "has no state"
    enter();
    at([] { EXPECT_EQ(slot_lines(2), (Lines{" ", "Le pays ne comporte aucun etat"})); });
    run();
}

}  // namespace
