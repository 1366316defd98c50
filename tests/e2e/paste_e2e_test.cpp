// Pasting into the real program in a pseudo-terminal, as a terminal in
// bracketed paste mode sends it: the code field, the position mask and the
// password take the pasted characters as typed keys, each through their own
// rules, and a paste never presses Enter. Home and End in the full listing.
#include "search_e2e_support.h"

namespace {

using namespace search_e2e;
using e2e::bracketed_paste;

bool screen_has(const Terminal& t, const std::string& text) {
    for (int r = 1; r <= t.rows(); ++r)
        if (t.row_contains(r, text)) return true;
    return false;
}

TEST_F(SearchE2e, PasteIntoTheCodeField) {
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "the code field"));

    // Small letters as capitals; no answer before Enter.
    t_.send(bracketed_paste("egll"));
    ASSERT_TRUE(until(
        t_, [&] { return t_.text_at(65, 5, 4) == "EGLL"; }, "the pasted code"));
    EXPECT_FALSE(screen_has(t_, "Resultat pour"));
    EXPECT_EQ(t_.cursor_col(), 69);
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return screen_has(t_, "Resultat pour EGLL") && code_input_ready(t_); },
        "the answer for EGLL and a fresh field"));

    // A line copied whole: its blank, its line end and what goes past the
    // four cells type nothing.
    t_.send(bracketed_paste("lf pg\r\nXY"));
    ASSERT_TRUE(until(
        t_, [&] { return t_.text_at(65, 5, 4) == "LFPG"; }, "the pasted line"));
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_FALSE(screen_has(t_, "Resultat pour LFPG"));
    EXPECT_TRUE(screen_has(t_, "Resultat pour EGLL"));

    // Backspace after a paste, then a second paste finishes the code.
    t_.press(Key::Backspace);
    ASSERT_TRUE(until(
        t_, [&] { return t_.text_at(65, 5, 4) == "LFP "; }, "a cell erased"));
    t_.press(Key::Backspace);
    ASSERT_TRUE(until(
        t_, [&] { return t_.text_at(65, 5, 4) == "LF  "; }, "two cells erased"));
    t_.send(bracketed_paste("PO"));
    ASSERT_TRUE(until(
        t_, [&] { return t_.text_at(65, 5, 4) == "LFPO"; }, "the second paste"));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return screen_has(t_, "Resultat pour LFPO"); }, "the answer for LFPO"));
}

TEST_F(SearchE2e, PasteIntoThePositionMask) {
    struct Case {
        const char* name;
        std::string pasted;
        std::string cells;  // the 11 cells of the mask after it
        std::string title;  // of the answer after Enter
    };
    const Case cases[] = {
        {"with degree signs and quotes", "48\u00b051'N 002\u00b021'E", "4851N00221E", "Resultats pour 048 51N 002 21E"},
        // The mask's own rules: 9 is refused as the first digit, small
        // letters count, O stands for W.
        {"refused and folded keys", "9 48 51 n 002 21 o", "4851N00221W", "Resultats pour 048 51N 002 21W"},
    };
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(until(
            t_, [&] { return position_input_ready(t_); }, "an empty mask"));
        t_.send(bracketed_paste(c.pasted));
        auto cells = [&] {
            std::string s;
            for (int x : MASK_COLS) s += static_cast<char>(t_.char_at(x, 5));
            return s;
        };
        ASSERT_TRUE(until(
            t_, [&] { return cells() == c.cells; }, "the pasted position"))
            << cells();
        EXPECT_FALSE(t_.row_contains(9, c.title));  // nothing before Enter
        t_.send(e2e::ENTER);
        ASSERT_TRUE(until(
            t_, [&] { return t_.row_contains(9, c.title) && position_input_ready(t_); },
            "the answer and a fresh mask"));
    }
}

TEST_F(SearchE2e, HomeAndEndInTheFullListing) {
    const std::vector<Line> all = full_listing(data());
    ASSERT_TRUE(open_entry(t_, LISTING_ALL));
    ASSERT_TRUE(window_shows(t_, LISTING, "Listing de tous les aeroports", all, "the first page"));
    const size_t v = static_cast<size_t>(LISTING.bottom - LISTING.top - 2);
    ASSERT_GT(all.size(), 2 * v);
    const size_t furthest = all.size() - v;  // where Page Down stops

    t_.press(Key::End);
    ASSERT_TRUE(until(
        t_, [&] { return list_problems(t_, LISTING, all, furthest).empty(); }, "the last page"))
        << list_problems(t_, LISTING, all, furthest);
    EXPECT_TRUE(shows(t_, 34, LISTING.bottom - 2, all.back().text));
    const std::string at_end = t_.snapshot();
    for (Key k : {Key::End, Key::PageDown, Key::Down}) {
        t_.press(k);
        ASSERT_TRUE(t_.wait_input_consumed());
        EXPECT_TRUE(e2e::same_screen(at_end, t_.snapshot()));
    }

    t_.press(Key::Home);
    ASSERT_TRUE(until(
        t_, [&] { return list_problems(t_, LISTING, all, 0).empty(); }, "the first page again"))
        << list_problems(t_, LISTING, all, 0);
    const std::string at_top = t_.snapshot();
    t_.press(Key::Home);
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_TRUE(e2e::same_screen(at_top, t_.snapshot()));
    // The arrows go on from there.
    t_.press(Key::Down);
    ASSERT_TRUE(until(
        t_, [&] { return list_problems(t_, LISTING, all, 1).empty(); }, "one line on"));
}

class PastePasswordE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::use_test_password(dir_));
        ASSERT_TRUE(t_.start(e2e::program_path(), {}, dir_.path()));
        ASSERT_TRUE(t_.wait_until([&] { return e2e::password_window_shown(t_) && t_.cursor_col() == 29; },
                                  "the password window"));
    }
    int stars() const {
        int n = 0;
        for (int x = 29; x <= 59; ++x) n += t_.char_at(x, 11) == '*';
        return n;
    }
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_F(PastePasswordE2e, APastedPasswordLetsTheUserIn) {
    EXPECT_NE(t_.output().find(e2e::PASTE_MODE_ON), std::string::npos);
    // A wrong one first: pasted, its line end presses nothing.
    t_.send(bracketed_paste("Wrong123\n"));
    ASSERT_TRUE(until(
        t_, [&] { return stars() == 8; }, "eight stars"));
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_FALSE(t_.row_contains(9, "MOT DE PASSE INCORRECT"));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return t_.row_contains(9, "MOT DE PASSE INCORRECT") && stars() == 0; }, "the refusal"));
    t_.send(bracketed_paste(e2e::TEST_PASSWORD));
    ASSERT_TRUE(until(
        t_, [&] { return stars() == 8; }, "eight stars"));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return e2e::main_menu_shown(t_); }, "the main menu"));
    ASSERT_TRUE(e2e::quit_from_main_menu(t_));
    EXPECT_TRUE(t_.terminal_restored());
}

// The paste mode goes off on the ways out that the terminal layer restores:
// a paste left open does not keep the program from leaving either.
TEST_F(PastePasswordE2e, PasteModeIsClearedOnTheWaysOut) {
    t_.send("\x1b[200~Abc");  // a paste whose end never came
    ASSERT_TRUE(until(
        t_, [&] { return stars() == 3; }, "three stars"));
    t_.send(e2e::CTRL_C);
    const e2e::ExitResult end = t_.wait_exit();
    EXPECT_TRUE(end.ended) << end.describe();
    EXPECT_TRUE(t_.terminal_restored());
}

}  // namespace
