#include "windows_test_support.h"

#include <cstring>
#include <string>

namespace {

// Row y, columns l..r, as one string of characters.
std::string text_at(int y, int l, int r) { return headless_text(y, l, r); }

struct CenteredCase {
    const char* text;
    int left, right;
    int start;  // expected first column
};

TEST_F(WindowsTest, PrintCenteredPlacesWholeTextAndKeepsColours) {
    const CenteredCase cases[] = {
        {"< Entree > - Choisir ..", 2, 79, 29},   // 23 chars: 2 + 38 - 11
        {"123456789012345678901234", 2, 79, 28},  // 24 chars: 2 + 38 - 12
        {"ABC", 1, 80, 39},                       // 1 + 39 - 1
        {"", 10, 20, 15},
        {"ABCDEFGHIJKLMNOPQRST", 30, 40, 25},  // wider than the span: not cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        headless_start();
        print_centered(c.text, 14, 1, 5, c.left, c.right);
        const int len = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(text_at(5, c.start, c.start + len - 1), std::string(c.text));
        for (int x = c.start; x < c.start + len; ++x) EXPECT_EQ(headless_attr(x, 5), 0x1E) << x;
        if (c.start > 1) {
            EXPECT_EQ(headless_attr(c.start - 1, 5), 0x07);  // nothing before it
        }
        EXPECT_EQ(console_screen().attribute, 0x1E);
    }
}

TEST_F(WindowsTest, StatusBarBlanksRowTwentyFiveAndCentresTheHint) {
    print_centered("ancien texte qui deborde de la barre", 7, 4, 25, 1, 80);
    console_set_colors(0x7E);
    status_bar_show("123456789012345678901234");
    EXPECT_EQ(text_at(25, 1, 80), std::string(27, ' ') + "123456789012345678901234" + std::string(29, ' '));
    EXPECT_EQ(headless_attr(1, 25), 0x0E);  // blanked on black, foreground kept
    EXPECT_EQ(headless_attr(80, 25), 0x0E);
    EXPECT_EQ(headless_attr(28, 25), 0x0F);  // the hint: white on black
    EXPECT_EQ(headless_attr(51, 25), 0x0F);
    EXPECT_EQ(console_screen().attribute, 0x0F);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);
    EXPECT_EQ(text_at(24, 1, 80), std::string(80, ' '));  // row 24 untouched
}

struct TitleCase {
    const char* title;
    const char* framed;
};

TEST_F(WindowsTest, FramedTitleIsBarredAndCutToTheFrameWidth) {
    // Frame columns 10..20: n = 10.
    const TitleCase cases[] = {
        {"ABCDEFGHIJ", "|ABCDEFGHIJ|"},  // exactly n: kept whole, n + 2 characters
        {"ABCDEFGHIJK", "|ABCDEFGH|"},   // n + 1: first n - 2 characters, n in all
        {"Menu", "|Menu|"},
        {"", "||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        windows_reset();
        window_open(1, 10, 20, 4, 8, c.title, 0);
        EXPECT_EQ(window_slots[1].title, c.framed);
        const int len = static_cast<int>(std::strlen(c.framed));
        const int start = 10 + 5 - len / 2;
        EXPECT_EQ(text_at(4, start, start + len - 1), c.framed);
        EXPECT_EQ(headless_attr(start, 4), 0x78);
    }
}

TEST_F(WindowsTest, OpenDrawsFrameGlyphsAndRecordsTheInnerArea) {
    window_open(0, 15, 65, 8, 15, "", 0);
    const Window& w = window_slots[0];
    EXPECT_EQ(w.left, 16);
    EXPECT_EQ(w.right, 64);
    EXPECT_EQ(w.top, 9);
    EXPECT_EQ(w.bottom, 14);
    EXPECT_EQ(w.is_open, 1);
    EXPECT_EQ(w.right - w.left, 48);
    EXPECT_EQ(active_window, -1);  // not activated

    for (int x : {15, 65})
        for (int y : {8, 15}) EXPECT_EQ(headless_char(x, y), 254) << x << "," << y;
    for (int y = 9; y <= 14; ++y) {
        EXPECT_EQ(headless_char(15, y), 186) << y;
        EXPECT_EQ(headless_char(65, y), 186) << y;
    }
    for (int x = 16; x <= 64; ++x) {
        if (x < 39 || x > 40) {
            EXPECT_EQ(headless_char(x, 8), 205) << x;  // "||" at 15 + 25 - 1 = 39..40
        }
        EXPECT_EQ(headless_char(x, 15), 205) << x;
    }
    for (int y = 8; y <= 15; ++y)
        for (int x = 15; x <= 65; ++x) EXPECT_EQ(headless_attr(x, y), 0x78) << x << "," << y;
    for (int y = 9; y <= 14; ++y) EXPECT_EQ(text_at(y, 16, 64), std::string(49, ' '));
    // Nothing outside the frame, and the text colours are left set.
    EXPECT_EQ(headless_attr(14, 8), 0x37);  // the desktop the fixture left
    EXPECT_EQ(headless_attr(66, 15), 0x37);
    EXPECT_EQ(headless_attr(16, 16), 0x37);
    EXPECT_EQ(console_screen().attribute, 0x70);
}

TEST_F(WindowsTest, MainMenuLinesSitOnTheirRowsCentred) {
    open_main_menu(0);
    EXPECT_EQ(text_at(13, 37, 43), "Quitter");  // 16 + 1 + (48 - 7) / 2
    EXPECT_EQ(headless_char(36, 13), ' ');
    EXPECT_EQ(headless_attr(37, 13), 0x70);
    // "Creer fichiers aeroports/etats et index" has 39 characters: 16 + 1 + 4.
    EXPECT_EQ(text_at(10, 21, 59), "Creer fichiers aeroports/etats et index");
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);
    expect_list_invariants(0);
}

struct PlacingCase {
    const char* text;
    int centred;
    int column;         // where the text starts
    const char* shown;  // what appears there
};

TEST_F(WindowsTest, LinePlacingRuleCutsToTheTextSpan) {
    // Frame 10..21: inner 11..20, W = 9.
    const PlacingCase cases[] = {
        {"ABC", 0, 11, "ABC"},
        {"ABC", 1, 15, "ABC"},                 // 11 + 1 + 3
        {"ABCDEFGH", 1, 12, "ABCDEFGH"},       // len W - 1: 11 + 1 + 0
        {"ABCDEFGHI", 1, 12, "ABCDEFGHI"},     // len W: from left + 1, into the inner right column
        {"ABCDEFGHIJKL", 1, 12, "ABCDEFGHI"},  // longer: first W characters
        {"ABCDEFGHIJKL", 0, 11, "ABCDEFGHI"},  // not centred: never the inner right column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.centred ? " centred" : ""));
        windows_reset();
        window_open(2, 10, 21, 4, 8, "T", 0);
        window_add_line(c.text, c.centred, 0, 2);
        const int len = static_cast<int>(std::strlen(c.shown));
        EXPECT_EQ(text_at(5, c.column, c.column + len - 1), c.shown);
        std::string rest = text_at(5, 11, 20);
        rest.replace(static_cast<size_t>(c.column - 11), static_cast<size_t>(len), static_cast<size_t>(len), ' ');
        EXPECT_EQ(rest, std::string(10, ' '));
        EXPECT_EQ(headless_char(21, 5), 186);  // the frame is never overwritten
    }
}

TEST_F(WindowsTest, AddLineStoresCutsAndPrintsOnlyVisibleRows) {
    window_open(1, 10, 40, 4, 8, "Liste", 0);  // inner rows 5..7: rows 0..2 visible
    console_set_colors(0x74);                  // lines take the current colours
    const std::string long_text(100, 'x');
    window_add_line("un", 0, 0, 1);
    window_add_line(long_text.c_str(), 0, 0, 1);
    window_add_line("trois", 0, 1, 1);
    window_add_line("quatre", 0, 0, 1);  // row 3 > bottom - top: kept, not printed

    const Window& w = window_slots[1];
    EXPECT_EQ(w.line_count, 4);
    expect_list_invariants(1);
    EXPECT_EQ(w.scroll_offset, 0);
    EXPECT_EQ(std::strlen(window_line_text(1, 1)), 79u);
    EXPECT_EQ(window_line(1, 2).selectable, 1);
    EXPECT_EQ(text_at(5, 11, 12), "un");
    EXPECT_EQ(headless_attr(11, 5), 0x74);
    EXPECT_EQ(text_at(6, 11, 39), std::string(28, 'x') + " ");  // W = 39 - 11 = 28
    EXPECT_EQ(text_at(7, 11, 15), "trois");
    EXPECT_EQ(headless_char(11, 8), 205);  // bottom edge intact
    EXPECT_EQ(text_at(9, 11, 16), "      ");
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);
}

// A long list, as the full listing makes: every line keeps its own text
// across the blocks that hold them, the same text next to itself is held
// once, and the slots keep their lines apart; a close and a new list start
// afresh.
TEST_F(WindowsTest, ManyLinesKeepTheirTextsAndRepeatedTextsAreHeldOnce) {
    constexpr int LINES = 20000;  // many blocks' worth of lines and texts
    auto text_of = [](int i) {
        if (i % 4 == 3) return std::string(" ");
        if (i % 4 == 2) return "Total pour l'etat: " + std::to_string(i % 7);
        return "  STATION " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '.');
    };
    for (int round = 0; round < 2; ++round) {
        window_open(1, 33, 78, 2, 23, "Listing", 1);
        window_open(2, 2, 30, 2, 10, "Autre", 0);
        for (int i = 0; i < LINES; ++i) {
            window_add_line(text_of(i).c_str(), i % 2, i % 3 == 0, 1);
            if (i % 1000 == 0) window_add_line(("autre " + std::to_string(i)).c_str(), 0, 0, 2);
        }
        const Window& w = window_slots[1];
        ASSERT_EQ(w.line_count, LINES);
        expect_list_invariants(1);
        // In any order, from the end as from the start.
        for (int k = 0; k < LINES; ++k) {
            const int i = k % 2 ? LINES - 1 - k / 2 : k / 2;
            const WindowLine line = window_line(1, i);
            ASSERT_NE(line.text, nullptr) << "line " << i;
            ASSERT_EQ(line.text, text_of(i)) << "line " << i;
            ASSERT_EQ(line.row, i);
            ASSERT_EQ(line.centred, i % 2) << "line " << i;
            ASSERT_EQ(line.selectable, i % 3 == 0 ? 1 : 0) << "line " << i;
        }
        // The blank separators four lines apart: one text.
        ASSERT_STREQ(window_line_text(1, 3), " ");
        EXPECT_EQ(window_line_text(1, 7), window_line_text(1, 3));
        for (int k = 0; k < window_slots[2].line_count; ++k)
            EXPECT_EQ(window_line_text(2, k), "autre " + std::to_string(k * 1000));
        EXPECT_EQ(window_slots[2].line_count, LINES / 1000);
        window_close(1);
        window_close(2);
        EXPECT_EQ(window_line_text(1, 0), nullptr);
    }
}

TEST_F(WindowsTest, CloseBlanksTheFrameKeepsTheShadowAndActiveWindow) {
    window_open(2, 10, 30, 5, 10, "Resultat", 1);
    window_add_line("ligne", 0, 0, 2);
    window_add_line("autre", 0, 1, 2);
    window_slots[2].selected_line = 1;
    window_slots[2].scroll_offset = 1;
    ASSERT_EQ(active_window, 2);
    ASSERT_EQ(headless_attr(31, 11) >> 4, 0);  // black shadow corner
    console_set_colors(0x7E);
    window_close(2);

    for (int y = 5; y <= 10; ++y)
        for (int x = 10; x <= 30; ++x) {
            EXPECT_EQ(headless_char(x, y), ' ') << x << "," << y;
            EXPECT_EQ(headless_attr(x, y), 0x3E) << x << "," << y;  // foreground kept
        }
    for (int x = 11; x <= 31; ++x) EXPECT_EQ(headless_attr(x, 11) >> 4, 0) << x;
    for (int y = 6; y <= 11; ++y) EXPECT_EQ(headless_attr(31, y) >> 4, 0) << y;
    EXPECT_EQ(active_window, 2);

    const Window& w = window_slots[2];
    EXPECT_EQ(w.is_open, 0);
    EXPECT_EQ(w.line_count + w.selected_line + w.scroll_offset, 0);
    EXPECT_EQ(w.left + w.right + w.top + w.bottom, 0);
    EXPECT_EQ(window_line_text(2, 0), nullptr);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);

    // Closing it again changes nothing.
    const auto before = screen_cells();
    console_move_cursor(40, 20);
    window_close(2);
    EXPECT_TRUE(same_screen(before, screen_cells()));
    EXPECT_EQ(console_cursor_x(), 40);
}

TEST_F(WindowsTest, ResetClosesEverySlotAndClearsOnlyTheWorkArea) {
    print_centered("BANNIERE", 15, 1, 1, 1, 80);
    status_bar_show("barre");
    window_open(0, 15, 65, 8, 15, "A", 1);
    window_open(3, 2, 78, 2, 22, "B", 1);
    window_add_line("x", 0, 0, 3);
    windows_reset();
    EXPECT_EQ(active_window, -1);
    for (int slot = 0; slot < WINDOW_SLOTS; ++slot) {
        EXPECT_EQ(window_slots[slot].is_open, 0);
        EXPECT_EQ(window_line_text(slot, 0), nullptr);
    }
    for (int y = 2; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(headless_char(x, y), ' ') << x << "," << y;
            ASSERT_EQ(headless_attr(x, y) >> 4, 3) << x << "," << y;
        }
    EXPECT_EQ(text_at(1, 36, 43), "BANNIERE");  // 1 + 39 - 4
    EXPECT_EQ(text_at(25, 38, 42), "barre");
}

// Whether the shadow cells of a frame L..R x T..B have the given background;
// cells for which skip(x, y) holds are not looked at.
template <typename Skip>
void expect_shadow(int l, int r, int t, int b, int background, Skip skip) {
    for (int x = l + 1; x <= r + 1; ++x)
        if (!skip(x, b + 1)) {
            EXPECT_EQ(headless_attr(x, b + 1) >> 4, background) << x;
        }
    for (int y = t + 1; y <= b + 1; ++y)
        if (!skip(r + 1, y)) {
            EXPECT_EQ(headless_attr(r + 1, y) >> 4, background) << y;
        }
}
void expect_shadow(int l, int r, int t, int b, int background) {
    expect_shadow(l, r, t, b, background, [](int, int) { return false; });
}

TEST_F(WindowsTest, ActivateDrawsTheActiveLookAndTheOthersInactive) {
    window_open(0, 15, 65, 8, 15, "Menu", 0);
    window_open(1, 30, 75, 12, 20, "Saisie", 0);  // overlaps slot 0
    console_show_cursor(1);
    console_move_cursor(50, 22);

    window_activate(0);
    EXPECT_EQ(active_window, 0);
    // Slot 1's frame is drawn after slot 0's shadow and covers it; inside
    // slot 1 the black shadow stays, since interiors are not redrawn.
    auto on_slot1_frame = [](int x, int y) {
        return ((x == 30 || x == 75) && y >= 12 && y <= 20) || ((y == 12 || y == 20) && x >= 30 && x <= 75);
    };
    expect_shadow(15, 65, 8, 15, 0, on_slot1_frame);
    EXPECT_EQ(headless_attr(40, 16), 0x00);  // inside slot 1
    expect_shadow(30, 75, 12, 20, 3);
    EXPECT_EQ(headless_attr(15, 8), 0x7F);
    EXPECT_EQ(headless_attr(15, 10), 0x7F);
    EXPECT_EQ(headless_attr(30, 12), 0x78);
    // Slot 1 is drawn after slot 0, over it: its frame stays on top.
    EXPECT_EQ(headless_char(30, 15), 186);
    EXPECT_EQ(headless_attr(30, 15), 0x78);
    EXPECT_EQ(text_at(8, 37, 42), "|Menu|");
    EXPECT_EQ(headless_attr(37, 8), 0x7F);   // title: 15 on 7
    EXPECT_EQ(headless_attr(50, 12), 0x78);  // inactive title: 8 on 7
    EXPECT_EQ(console_screen().cursor_visible, 0);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 1);
    EXPECT_EQ(console_screen().attribute, 0x70);

    window_activate(1);
    EXPECT_EQ(active_window, 1);
    expect_shadow(30, 75, 12, 20, 0);
    EXPECT_EQ(headless_attr(30, 12), 0x7F);
    EXPECT_EQ(headless_attr(15, 8), 0x78);
    EXPECT_EQ(headless_attr(66, 9) >> 4, 3);  // slot 0's old black shadow is gone
}

TEST_F(WindowsTest, ActivateOnAClosedSlotLeavesNoActiveWindow) {
    window_open(0, 15, 65, 8, 15, "Menu", 1);
    window_open(2, 5, 25, 3, 6, "Res", 1);
    ASSERT_EQ(active_window, 2);
    window_activate(1);
    EXPECT_EQ(active_window, -1);
    for (int y = 2; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_NE(headless_attr(x, y) >> 4, 0) << x << "," << y;
    EXPECT_EQ(headless_attr(15, 8), 0x78);
    EXPECT_EQ(headless_attr(5, 3), 0x78);
    EXPECT_EQ(console_screen().attribute, 0x70);
}

// Lines and titles may hold text from the data files: every control byte
// but the tab is drawn as its glyph and stays in its cell, so that no name
// can move the cursor out of its window or overwrite its frame.
TEST_F(WindowsTest, ControlBytesOfALineOrATitleAreDrawnAsGlyphs) {
    const char text[] =
        "A\rB\bC\aD\x1b"
        "E\x7f\xff";
    window_open(1, 20, 60, 10, 14, text, 0);
    window_add_line(text, 0, 0, 1);
    const unsigned char want[] = {'A', 13, 'B', 8, 'C', 7, 'D', 27, 'E', 127, 255};
    for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(headless_char(21 + static_cast<int>(i), 11), want[i]) << i;
    EXPECT_EQ(headless_char(20, 11), 186) << "the left side of the frame";
    EXPECT_EQ(headless_char(1, 11), ' ') << "nothing written at column 1";
    // The title: "|" and the text and "|", centred on the top edge.
    const std::string top = text_at(10, 21, 59);
    EXPECT_NE(top.find("|" + std::string(reinterpret_cast<const char*>(want), sizeof want) + "|"), std::string::npos);
    EXPECT_EQ(headless_char(20, 10), 254) << "the frame's corner";
}

}  // namespace
