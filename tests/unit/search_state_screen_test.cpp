// The search by state on the headless console: the country, then the state,
// then its list; the refusals; ESC in the country field.
#include "search_screens_support.h"

#include "queries/state_country_names.h"
#include "search/search_screens.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

TEST_F(SearchScreenTest, StateSearchAsksTheStateThenLists) {
    choose(2);
    headless_type("ZQ");
    enter();
    at([] {
        EXPECT_EQ(row_text(4, 45, 64), "Entrez le code pays:");
        EXPECT_EQ(row_text(4, 66, 67), "ZQ");
        EXPECT_EQ(row_text(5, 50, 62), "Pays: ZEQUORA");
        EXPECT_EQ(row_text(6, 45, 64), "Entrez le code etat:");
        EXPECT_EQ(console_cursor_x(), 66);
        EXPECT_EQ(console_cursor_y(), 6);
        EXPECT_EQ(console_screen().cursor_visible, 1);
        EXPECT_EQ(headless_attr(66, 6), 0x8E);
        EXPECT_EQ(headless_attr(67, 6), 0x8E);
    });
    escape();  // ignored in the state field
    headless_type("e4q");
    backspace();
    headless_type("Q");
    enter();
    run();
    EXPECT_EQ(active_window, 2);
    EXPECT_EQ(window_slots[2].title, "|Liste pour EASTERN QUARRY REG|");
    const Lines expected = {"EASTGATE         XEQG 40 01N 100 00W", "SECOND WELLSPRIN XWSF 40 02N 100 01W",
                            "Total pour l'etat: 2"};
    EXPECT_EQ(slot_lines(2), expected);
    EXPECT_EQ(row_text(6, 66, 67), "EQ");
}

TEST_F(SearchScreenTest, StateSearchRefusals) {
    struct Case {
        const char* country;
        const char* state;  // null: refused at the country
        const char* message;
    } cases[] = {
        {"NZ", nullptr, "Le pays ne comporte aucun etat"},
        {"QQ", nullptr, "Pays non trouve"},
        {"XY", nullptr, "Pays non trouve"},
        {"ZQ", "XX", "Etat non trouve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + (c.state ? c.state : ""));
        restart();
        choose(2);
        headless_type(c.country);
        enter();
        if (c.state) {
            headless_type(c.state);
            enter();
        }
        at([&] {
            EXPECT_EQ(window_slots[2].title, "|Erreur|");
            EXPECT_EQ(slot_lines(2), (Lines{" ", c.message}));
            EXPECT_TRUE(framed_at(20, 60, 12, 16));
            // A new pass: the country field again, empty.
            EXPECT_EQ(active_window, 1);
            EXPECT_EQ(slot_lines(1), (Lines{"Entrez le code pays:   "}));
            EXPECT_EQ(console_cursor_x(), 66);
            EXPECT_EQ(console_cursor_y(), 4);
        });
        run();
    }
}

// A country whose name is blank is still a country of the list: refused for
// having no state, never taken for a code the list lacks.
TEST_F(SearchScreenTest, StateSearchTellsABlankCountryNameFromAnUnknownCode) {
    build_fixture(search_query_test::screen_fixture_stations(),
                  std::string(search_query_test::SCREEN_FIXTURE_COUNTRIES) + "  BL\n");
    std::string name;
    ASSERT_EQ(query_country_name("BL", name), QUERY_FOUND);
    ASSERT_EQ(name.find_first_not_of(' '), std::string::npos) << "[" << name << "]";
    restart();
    choose(2);
    headless_type("BL");
    enter();
    at([] { EXPECT_EQ(slot_lines(2), (Lines{" ", "Le pays ne comporte aucun etat"})); });
    run();
}

TEST_F(SearchScreenTest, EscapeInTheCountryFieldLeavesTheScreenAsItIs) {
    choose(2);
    headless_type("Z");
    escape();
    headless_type("Q");  // the main loop takes no letters
    at([] {
        // Back in the main loop: the window stays, with the letter typed.
        EXPECT_EQ(window_slots[1].is_open, 1);
        EXPECT_EQ(active_window, 1);
        EXPECT_EQ(row_text(4, 66, 67), "Z ");
    });
    run();
}

}  // namespace
