// The search by code on the headless console: the field, the answers, the
// answer kept until the next code, F12 and TAB.
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <string>
#include <vector>

using namespace search_test;

namespace {

struct CodeCase {
    const char* name;
    const char* code;
    int left, right, bottom;  // the answer window's frame (top is row 12)
    Lines lines;
};

TEST_F(SearchScreenTest, CodeSearchAnswersThenAsksAgain) {
    // clang-format off
    const CodeCase cases[] = {
        {"in a state", "XWSF", 10, 70, 19,
         {" ", "Pays: ZEQUORA", "Etat: WEST QUARRY (WQ)", "WELLSPRING FIELD", "Position: 41 07N 105 20W"}},
        {"without states", "NZNP", 10, 70, 18, {" ", "Pays: NORTH ZEQUORA", "NORTHPORT", "Position: 60 00N 010 00E"}},
        {"18-character state name", "XEQG", 10, 70, 19,
         {" ", "Pays: ZEQUORA", "Etat: EASTERN QUARRY REG (EQ)", "EASTGATE", "Position: 40 01N 100 00W"}},
        {"state name with two inner blanks", "XLS1", 10, 70, 19,
         {" ", "Pays: OSTLAND", "Etat: LONE (LS)", "LONE AIRFIELD", "Position: 10 00S 020 00W"}},
        {"country not in pays.idx", "QQA1", 10, 70, 18, {" ", "Pays:  ", "NOWHERE STRIP", "Position: 00 00N 000 00E"}},
        {"unknown code", "ZZZZ", 20, 60, 16, {" ", "Aucun aeroport trouve"}},
        {"code typed in lower case", "xzq1", 10, 70, 18,
         {" ", "Pays: ZEQUORA", "CAPITAL FIELD", "Position: 39 00N 101 00W"}},
    };
    // clang-format on
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        choose(0);
        headless_type(c.code);
        enter();
        at([&] {
            std::string upper = c.code;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(window_slots[2].title, "|Resultat pour " + upper + "|");
            EXPECT_EQ(slot_lines(2), c.lines);
            EXPECT_TRUE(framed_at(c.left, c.right, 12, c.bottom));
            // The next code is asked for at once, the answer left on screen.
            expect_code_prompt();
            EXPECT_EQ(row_text(5, 65, 68), "    ");
            if (c.lines.size() > 2) {
                EXPECT_EQ(row_text(14, 11, 10 + static_cast<int>(c.lines[1].size())), c.lines[1]);
            }
        });
        run();
    }
}

TEST_F(SearchScreenTest, CodeFieldTakesFourLettersOrDigitsAndBackspace) {
    choose(0);
    headless_type("ab");
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "AB  ");
        EXPECT_EQ(headless_attr(65, 5), 0x8E);
        EXPECT_EQ(console_cursor_x(), 67);
    });
    backspace();
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "A   ");
        EXPECT_EQ(headless_attr(66, 5), 0x8E);
        EXPECT_EQ(console_cursor_x(), 66);
    });
    backspace();
    backspace();  // nothing left to erase
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "    ");
        EXPECT_EQ(console_cursor_x(), 65);
    });
    // Punctuation, arrows and F1 are ignored; Enter on two characters does
    // nothing; a fifth character is not taken.
    headless_type("X1.");
    headless_key({0, 59});
    down();
    enter();
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "X1  ");
        EXPECT_EQ(window_slots[2].is_open, 0);
    });
    headless_type("Z9Q");
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "X1Z9");
        EXPECT_EQ(console_cursor_x(), 69);
    });
    enter();
    at([] { EXPECT_EQ(window_slots[2].title, "|Resultat pour X1Z9|"); });
    run();
}

TEST_F(SearchScreenTest, TheAnswerStaysUntilTheNextCodeIsComplete) {
    choose(0);
    headless_type("XWSF");
    enter();
    headless_type("NZN");
    at([] {
        EXPECT_EQ(window_slots[2].title, "|Resultat pour XWSF|");
        EXPECT_EQ(row_text(16, 33, 48), "WELLSPRING FIELD");
    });
    headless_type("P");
    enter();
    at([] {
        EXPECT_EQ(window_slots[2].title, "|Resultat pour NZNP|");
        // The longer window of the first answer went with it.
        EXPECT_EQ(headless_char(10, 19), ' ');
        EXPECT_EQ(headless_attr(10, 19) >> 4, 3);
    });
    run();
}

TEST_F(SearchScreenTest, F12AndTabLeaveTheCodeField) {
    choose(0);
    headless_type("XW");
    f12();
    at([] {
        EXPECT_EQ(menu_level, 0);
        EXPECT_EQ(window_slots[0].title, "|MENU PRINCIPAL|");
        EXPECT_EQ(window_slots[1].is_open, 0);
        EXPECT_EQ(console_screen().cursor_visible, 0);
    });
    run();

    // TAB cycle after an answer: slot 2, the menu, then a fresh input
    // window, with the answer still there.
    restart();
    choose(0);
    headless_type("XWSF");
    enter();
    tab();
    at([] { EXPECT_EQ(active_window, 2); });
    tab();
    at([] { EXPECT_EQ(active_window, 0); });
    tab();
    at([] {
        expect_code_prompt();
        EXPECT_EQ(window_slots[2].title, "|Resultat pour XWSF|");
    });
    headless_type("NZ");
    at([] {
        EXPECT_EQ(row_text(5, 65, 68), "NZ  ");
        EXPECT_EQ(console_cursor_x(), 67);
    });
    run();
}

}  // namespace
