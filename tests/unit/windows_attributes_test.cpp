// The colours the window operations leave and write, given the colours that
// were current before; and saving and restoring the cells a window covers.
#include "windows_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct AttributeCase {
    const char* name;
    int before;  // current attribute before the operation
    std::function<void()> run;
    int cell_x, cell_y, cell_attr;  // a cell the operation wrote, and its attribute
    int after;                      // current attribute afterwards
};

TEST_F(WindowsTest, OperationsKeepTheForegroundWhereTheyOnlySetABackground) {
    const std::vector<AttributeCase> cases = {
        // Blanking to the desktop keeps the foreground nibble.
        {"close, 0x7E", 0x7E, [] { window_close(2); }, 10, 5, 0x3E, 0x3E},
        {"close, 0x0F", 0x0F, [] { window_close(2); }, 30, 10, 0x3F, 0x3F},
        {"close, 0x8E", 0x8E, [] { window_close(2); }, 20, 7, 0x3E, 0x3E},
        {"reset, 0x74", 0x74, [] { windows_reset(); }, 1, 24, 0x34, 0x34},
        {"reset, 0x70", 0x70, [] { windows_reset(); }, 80, 2, 0x30, 0x30},
        // The status bar: the row blanked on black with the foreground kept,
        // the hint white on black, which stays set.
        {"status, 0x7E", 0x7E, [] { status_bar_show("aide"); }, 1, 25, 0x0E, 0x0F},
        {"status, 0x34", 0x34, [] { status_bar_show("aide"); }, 80, 25, 0x04, 0x0F},
        // A fresh window is 0x78 inside and leaves 0x70 whatever came before.
        {"open, 0x8E", 0x8E, [] { window_open(1, 40, 60, 14, 18, "N", 0); }, 50, 16, 0x78, 0x70},
        // Shadows: a background over the foreground current at that moment,
        // which for the first slot drawn is the caller's and for the next
        // ones that of the title drawn before (8 inactive, 15 active).
        {"activate 0, 0x8E", 0x8E, [] { window_activate(0); }, 61, 24, 0x0E, 0x70},
        {"activate 0, 0x4C", 0x4C, [] { window_activate(0); }, 80, 21, 0x0C, 0x70},
        {"activate 0, slot 2 after", 0x4C, [] { window_activate(0); }, 31, 11, 0x3F, 0x70},
        {"activate 2, 0x8E", 0x8E, [] { window_activate(2); }, 15, 11, 0x08, 0x70},
        {"activate 2, slot 0 first", 0x8E, [] { window_activate(2); }, 61, 24, 0x3E, 0x70},
        // Centred text sets both nibbles: background * 16 + foreground.
        {"centred 14 on 1", 0x70, [] { print_centered("X", 14, 1, 20, 1, 80); }, 40, 20, 0x1E, 0x1E},
        {"centred 15 on 7", 0x00, [] { print_centered("X", 15, 7, 20, 1, 80); }, 40, 20, 0x7F, 0x7F},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        windows_reset();
        window_open(0, 60, 79, 20, 23, "A", 0);
        window_open(2, 10, 30, 5, 10, "B", 0);  // its shadow: row 11, column 31
        console_set_colors(c.before);
        c.run();
        EXPECT_EQ(headless_attr(c.cell_x, c.cell_y), c.cell_attr);
        EXPECT_EQ(console_screen().attribute, c.after);
    }
}

TEST_F(WindowsTest, SavingWhatAWindowWillCoverGivesItBackExactly) {
    // A screen with every kind of cell: desktop, banner, a menu, an input
    // field in 0x8E, a status bar.
    print_centered("BANNIERE", 15, 0, 1, 1, 80);
    open_main_menu(1);
    window_move_highlight(0);
    console_set_colors(0x8E);
    console_blank_box(30, 20, 45, 20);
    console_move_cursor(31, 20);
    console_write_text("LFPG");
    status_bar_show("< F12 > - Menu principal");

    struct Box {
        int left, top, right, bottom;
    };
    const Box boxes[] = {
        {1, 1, 80, 25},    // the whole screen: 4000 bytes
        {10, 6, 70, 21},   // over the menu and the field, shadow included
        {37, 13, 37, 13},  // one cell: 2 bytes
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(std::to_string(b.left) + "," + std::to_string(b.top) + "-" + std::to_string(b.right) + "," +
                     std::to_string(b.bottom));
        const auto before = screen_cells();
        std::vector<unsigned char> box(static_cast<size_t>(2 * (b.right - b.left + 1) * (b.bottom - b.top + 1)) + 2,
                                       0xAA);
        ASSERT_NE(console_save_box(b.left, b.top, b.right, b.bottom, box.data()), 0);
        EXPECT_EQ(box[box.size() - 1], 0xAA);  // nothing past 2 * w * h bytes
        EXPECT_EQ(box[box.size() - 2], 0xAA);
        // Character then attribute, row by row: the top-left cell first.
        EXPECT_EQ(box[0], headless_char(b.left, b.top));
        EXPECT_EQ(box[1], headless_attr(b.left, b.top));

        window_open(3, b.left, b.right < b.left + 1 ? b.left + 1 : b.right, b.top,
                    b.bottom < b.top + 1 ? b.top + 1 : b.bottom, "Par-dessus", 1);
        window_add_line("texte", 1, 0, 3);
        window_close(3);
        window_activate(0);
        console_restore_box(b.left, b.top, b.right, b.bottom, box.data());
        // The one-cell case also drew outside its box: compare the box only.
        const auto after = screen_cells();
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x) {
                const size_t i = static_cast<size_t>((y - 1) * 80 + (x - 1));
                ASSERT_EQ(after[i].ch, before[i].ch) << x << "," << y;
                ASSERT_EQ(after[i].attr, before[i].attr) << x << "," << y;
            }
        EXPECT_EQ(headless_attr(31, 20), 0x8E);
        // Put the whole screen back for the next box.
        if (b.left != 1) {
            std::vector<unsigned char> all(4000);
            for (int y = 1; y <= 25; ++y)
                for (int x = 1; x <= 80; ++x) {
                    const size_t i = static_cast<size_t>((y - 1) * 80 + (x - 1));
                    all[2 * i] = before[i].ch;
                    all[2 * i + 1] = before[i].attr;
                }
            console_restore_box(1, 1, 80, 25, all.data());
        }
    }
}

}  // namespace
