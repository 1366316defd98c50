// The searches by code and by position of the real program in a
// pseudo-terminal, on the sample data built once through the creation menu:
// answers, refused keys, TAB back into a search, the missing-files windows.
//
// Expected answers come from the built text files by passes of the tests'
// own (nearest airports, names), not from the program's code.
#include "search_e2e_support.h"

namespace {

using namespace search_e2e;

// ---------------------------------------------------------------------------
// Search by code.

struct CodeCase {
    const char* typed;  // as typed (lower case is shown in upper case)
    const char* code;
    int bottom;  // 0: unknown code
};

TEST_F(SearchE2e, ByCodeShowsEachAirportAndAsksAgain) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "empty code field"));
    const CodeCase cases[] = {{"KLAX", "KLAX", 19}, {"zzzz", "ZZZZ", 0}, {"kjfk", "KJFK", 19}, {"LFPG", "LFPG", 18}};
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(type_field(t_, c.typed, 65, 5));
        t_.send(e2e::ENTER);
        if (c.bottom == 0) {
            ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, std::string("Resultat pour ") + c.code,
                                     {{" ", true}, {"Aucun aeroport trouve", true}}, "no airport found"));
            EXPECT_TRUE(frame_drawn(t_, SMALL_ANSWER, false));
        } else {
            const std::string* line = d.airport(c.code);
            ASSERT_NE(line, nullptr);
            const Frame answer{10, 70, 12, c.bottom};
            ASSERT_TRUE(window_shows(t_, answer, std::string("Resultat pour ") + c.code, code_answer(d, *line),
                                     "the airport's answer"));
            EXPECT_TRUE(frame_drawn(t_, answer, false));
            EXPECT_EQ(t_.bg(72, c.bottom + 1), 3) << "an inactive window casts no shadow";
            EXPECT_EQ(t_.bg(40, c.bottom + 1), 3) << "nothing below the frame";
        }
        ASSERT_TRUE(until(
            t_, [&] { return code_input_ready(t_); }, "the input window again"));
    }
    // The last answer spelled out: rows 12 to 18, no state line.
    EXPECT_TRUE(t_.row_contains(12, "|Resultat pour LFPG|"));
    EXPECT_TRUE(shows(t_, 11, 14, "Pays: FRANCE"));
    EXPECT_TRUE(shows(t_, 33, 15, "CHARLES DE GAULL"));
    EXPECT_TRUE(shows(t_, 11, 16, "Position: 49 01N 002 33E"));
    EXPECT_EQ(t_.attr(11, 14), 0x70);
    EXPECT_EQ(t_.char_at(10, 12), CORNER);
    EXPECT_EQ(t_.char_at(70, 18), CORNER);
}

// Keys the code field refuses change nothing: Enter before four characters,
// a fifth character, punctuation, other function keys, Backspace when empty.
TEST_F(SearchE2e, ByCodeFieldTakesFourLettersOrDigitsOnly) {
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "empty code field"));
    auto unchanged_by = [&](const std::string& key) {
        const std::string before = t_.snapshot();
        t_.send(key);
        auto r = t_.wait_input_consumed();
        if (!r) return r;
        return e2e::same_screen(before, t_.snapshot());
    };
    EXPECT_TRUE(unchanged_by(e2e::key_bytes(Key::Backspace))) << "Backspace in an empty field";
    ASSERT_TRUE(type_field(t_, "LF", 65, 5));
    EXPECT_TRUE(unchanged_by(e2e::ENTER)) << "Enter with two characters";
    t_.send(e2e::key_bytes(Key::Backspace));
    ASSERT_TRUE(until(
        t_, [&] { return t_.char_at(66, 5) == ' ' && t_.cursor_col() == 66; }, "one erased"));
    ASSERT_TRUE(type_field(t_, "F", 66, 5));
    for (const std::string& key : {std::string("."), std::string("-"), e2e::key_bytes(Key::F1), std::string(e2e::ESC)})
        EXPECT_TRUE(unchanged_by(key)) << "key " << key;
    ASSERT_TRUE(type_field(t_, "p9", 67, 5));
    EXPECT_TRUE(shows(t_, 65, 5, "LFP9"));
    EXPECT_TRUE(unchanged_by("G")) << "a fifth character";
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, "Resultat pour LFP9", {{" ", true}, {"Aucun aeroport trouve", true}},
                             "no airport LFP9"));
}

// TAB, TAB, TAB after an answer: the answer window, the menu, then a fresh
// input window while the answer stays; a new code is answered. Then the
// airport file removed: the error window comes in slot 2 with its own lines
// only (not after the answer's), and the input window again, ready for the
// next code, as often as asked.
TEST_F(SearchE2e, ByCodeTabCyclesBackToAFreshInputAndTheAirportFileGoes) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "LFPG", 65, 5));
    t_.send(e2e::ENTER);
    const Frame fr{10, 70, 12, 18};
    const std::vector<Line> lfpg = code_answer(d, *d.airport("LFPG"));
    ASSERT_TRUE(window_shows(t_, fr, "Resultat pour LFPG", lfpg, "the LFPG answer"));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "input window"));

    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_, [&] { return frame_drawn(t_, fr, true) && frame_drawn(t_, INPUT, false); }, "the answer window active"));
    t_.send(e2e::TAB);
    const Frame menu{1, 31, 2, 10};
    ASSERT_TRUE(until(
        t_, [&] { return frame_drawn(t_, menu, true) && frame_drawn(t_, fr, false); }, "the search menu active"));
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_) && frame_drawn(t_, menu, false); }, "a fresh input window"));
    EXPECT_TRUE(list_problems(t_, fr, lfpg, 0).empty()) << "the answer stays: " << list_problems(t_, fr, lfpg, 0);

    ASSERT_TRUE(type_field(t_, "KLAX", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, {10, 70, 12, 19}, "Resultat pour KLAX", code_answer(d, *d.airport("KLAX")),
                             "the KLAX answer"));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "input window"));

    remove("aeroports.txt");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(type_field(t_, "LFPG", 65, 5));
        t_.send(e2e::ENTER);
        ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
        ASSERT_TRUE(until(
            t_, [&] { return code_input_ready(t_); }, "the input window again, ready"));
        EXPECT_TRUE(frame_drawn(t_, MISSING, false));
        EXPECT_TRUE(list_problems(t_, MISSING, MISSING_AIRPORTS, 0).empty())
            << list_problems(t_, MISSING, MISSING_AIRPORTS, 0);
    }
    t_.press(Key::F12);
    ASSERT_TRUE(until(
        t_, [&] { return e2e::main_menu_shown(t_); }, "main menu"));
    EXPECT_EQ(t_.screen_text().find("Erreur"), std::string::npos) << t_.screen_text();
}

// The state name of a US airport needs etats.txt: the error window comes in
// slot 3 over the answer, and the input window again. Then F12: the first
// query writes nothing more over the main menu; or TAB straight away: it
// finishes its answer with "non trouve" for the state and asks again; or a
// new code: its answer is whole, not cut by the error window's frame.
enum AfterStateError { F12_AFTER, TAB_AFTER, NEW_CODE_AFTER };

class SearchStateFileE2e : public SearchE2e, public ::testing::WithParamInterface<AfterStateError> {};

TEST_P(SearchStateFileE2e, ByCodeShowsTheErrorInSlot3) {
    const Data& d = data();
    remove("etats.txt");
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "KLAX", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_STATES, "the missing-files window"));
    ASSERT_TRUE(until(
        t_, [&] { return code_input_ready(t_); }, "the input window again, ready"));
    EXPECT_TRUE(frame_drawn(t_, MISSING, false));
    EXPECT_TRUE(shows(t_, 11, 14, "Pays: ")) << "the answer window under the error";
    switch (GetParam()) {
        case F12_AFTER: {
            t_.press(Key::F12);
            ASSERT_TRUE(until(
                t_, [&] { return e2e::main_menu_shown(t_); }, "main menu"));
            const std::string screen = t_.screen_text();
            for (const char* stray : {"Etat:", "LOS ANGELES", "Position:", "Pays:", "Resultat", "Erreur", "Entrez"})
                EXPECT_EQ(screen.find(stray), std::string::npos) << stray << " left over the main menu\n" << screen;
            EXPECT_EQ(t_.bg(40, 18), 3);
            EXPECT_EQ(t_.bg(40, 25), 3) << "no status bar on the main menu";
            break;
        }
        case TAB_AFTER:
            t_.send(e2e::TAB);
            // The cells of the answer left of the error window, and its name.
            ASSERT_TRUE(until(
                t_,
                [&] {
                    return shows(t_, 11, 14, "Pays: ") && shows(t_, 11, 15, "Etat: ") &&
                           t_.row_contains(16, "LOS ANGELES INTE") && shows(t_, 11, 17, "Positi") &&
                           code_input_ready(t_);
                },
                "the answer finished and the input window again"));
            EXPECT_TRUE(t_.row_contains(15, "trouve (CA)")) << t_.screen_text();
            break;
        case NEW_CODE_AFTER:
            ASSERT_TRUE(type_field(t_, "LFPG", 65, 5));
            t_.send(e2e::ENTER);
            ASSERT_TRUE(window_shows(t_, {10, 70, 12, 18}, "Resultat pour LFPG", code_answer(d, *d.airport("LFPG")),
                                     "the LFPG answer, whole"));
            break;
    }
}

const char* const AFTER_NAMES[] = {"then_F12", "then_TAB", "then_a_new_code"};

INSTANTIATE_TEST_SUITE_P(Search, SearchStateFileE2e, ::testing::Values(F12_AFTER, TAB_AFTER, NEW_CODE_AFTER),
                         [](const auto& info) { return std::string(AFTER_NAMES[info.param]); });

// ---------------------------------------------------------------------------
// Search by position.

// Paris (no states), Los Angeles airport itself (a state: the tab line), and
// the second of two lines that share one code: the line the scan measured is
// shown. Then the airport file removed: the error window takes slot 2 with
// its own lines, not after the answer's.
TEST_F(SearchE2e, ByPositionShowsTheThreeNearestWithTheirDistances) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    ASSERT_TRUE(until(
        t_, [&] { return position_input_ready(t_); }, "empty mask"));
    for (const std::string pos : {"48 51N 002 21E", "33 57N 118 24W", "43 18N 045 47E"}) {
        SCOPED_TRACE(pos);
        const std::vector<Near> near = nearest_three(d, pos);
        ASSERT_EQ(near.size(), 3u);
        ASSERT_TRUE(
            type_into(t_, pos.substr(0, 2) + pos.substr(3, 3) + pos.substr(7, 3) + pos.substr(11, 3), MASK_COLS));
        t_.send(e2e::ENTER);
        const std::string title = "Resultats pour 0" + pos.substr(0, 6) + " " + pos.substr(7);
        ASSERT_TRUE(window_shows(t_, LIST, title, position_answer(d, near), "the three nearest"));
        EXPECT_TRUE(frame_drawn(t_, LIST, false));
        // The state part of a "Pays: ...<tab>Etat: ..." line stops at the
        // line's span: the inner right column and the frame stay as they are.
        for (int row = LIST.top + 1; row < LIST.bottom; ++row) {
            EXPECT_TRUE(t_.char_at(77, row) == ' ' && t_.bg(77, row) == 7 && t_.char_at(78, row) == VERTICAL &&
                        t_.bg(79, row) == 3)
                << "row " << row;
        }
        ASSERT_TRUE(until(
            t_, [&] { return position_input_ready(t_); }, "the mask again, empty"));
        EXPECT_TRUE(pos[0] != '3' || shows(t_, 34, 11, "Pays: UNITED STATES    Etat: CALIFORNIA (CA"));
    }
    EXPECT_TRUE(shows(t_, 34, 13, "Position: 43 18N 045 47E Distance:    0 km"));
    EXPECT_TRUE(t_.row_contains(12, "KHANKALA AIR BAS"));

    remove("aeroports.txt");
    ASSERT_TRUE(type_into(t_, "3357N11824W", MASK_COLS));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
    ASSERT_TRUE(until(
        t_, [&] { return position_input_ready(t_); }, "the mask again"));
}

// The mask takes only what each place allows, skips the fixed symbols both
// ways, and takes "O" for "W".
TEST_F(SearchE2e, ByPositionMaskTakesOnlyWhatEachPlaceAllows) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    ASSERT_TRUE(until(
        t_, [&] { return position_input_ready(t_); }, "empty mask"));
    // Each step: the key, the cell it must fill (0: refused), the cursor after.
    struct Step {
        std::string key;
        int col;
        char shown;
        int cursor;
    };
    const std::string bs = e2e::key_bytes(Key::Backspace);
    // clang-format off
    const Step steps[] = {
        {"9", 0, 0, 46},  {"4", 46, '4', 47}, {"8", 47, '8', 50}, {"6", 0, 0, 50},   {"5", 50, '5', 51},
        {"1", 51, '1', 53}, {"E", 0, 0, 53},  {"N", 53, 'N', 57}, {bs, 53, ' ', 53}, {"s", 53, 'S', 57},
        {"2", 0, 0, 57},  {"1", 57, '1', 58}, {"8", 0, 0, 58},   {"7", 58, '7', 59}, {"9", 59, '9', 62},
        {bs, 59, ' ', 59}, {"9", 59, '9', 62}, {"5", 62, '5', 63}, {"9", 63, '9', 65}, {"N", 0, 0, 65},
        {"o", 65, 'W', 66}, {bs, 65, ' ', 65}, {"O", 65, 'W', 66}, {"1", 0, 0, 66},
    };
    // clang-format on
    for (const Step& st : steps) {
        SCOPED_TRACE("key " + st.key + " towards column " + std::to_string(st.col));
        const std::string before = t_.snapshot();
        t_.send(st.key);
        if (st.col == 0) {
            ASSERT_TRUE(t_.wait_input_consumed());
            EXPECT_TRUE(e2e::same_screen(before, t_.snapshot()));
        } else {
            ASSERT_TRUE(until(
                t_,
                [&] {
                    return t_.char_at(st.col, 5) == static_cast<uint32_t>(st.shown) && t_.cursor_col() == st.cursor &&
                           t_.cursor_row() == 5;
                },
                "the mask cell"));
            EXPECT_EQ(t_.bg(st.col, 5), 8) << "field colours";
        }
    }
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Resultats pour 048 51S 179 59W",
                             position_answer(d, nearest_three(d, "48 51S 179 59W")), "the answer"));
    EXPECT_EQ(t_.char_at(48, 5), 0xB0u) << "degree sign";
}

}  // namespace
