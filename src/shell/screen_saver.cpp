// The screen saver (see screen_saver.h).
#include "shell/screen_saver.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "commands/shell_state.h"
#include "windows/windows.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr int SPLASH_LEFT = 26;   // first column of the splash area
constexpr int SPLASH_RIGHT = 53;  // last column: the zero byte, a blank
constexpr int SPLASH_TOP = 10;    // screen row of splash_rows[0]
constexpr int SPLASH_BOTTOM = 12;
constexpr int STEP_MS = 60;

// The three splash rows, 27 characters and the zero byte each.
constexpr char splash_rows[3][28] = {
    "    TARVELLIONDRASKOPEN    ",
    "        PROJET K9V         ",
    "PAR K. ORVANE ET M. DUSQUEL",
};
static_assert(sizeof splash_rows[0] == SPLASH_RIGHT - SPLASH_LEFT + 1, "one byte per splash column");

}  // namespace

void screen_saver() {
    // The whole screen, 2 bytes a cell; it lives only while the saver runs.
    unsigned char copy[2 * CONSOLE_WIDTH * CONSOLE_HEIGHT];
    console_save_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT, copy);
    const int cursor_x = console_cursor_x();
    const int cursor_y = console_cursor_y();
    console_show_cursor(0);
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    while (!console_key_waiting()) {
        const int c = std::rand() % 80;
        const int r = std::rand() % 23;
        const int x = c + 1;
        const int y = r + 2;  // rows 1 and 25 are never painted
        console_move_cursor(x, y);
        if (y >= SPLASH_TOP && y <= SPLASH_BOTTOM && x >= SPLASH_LEFT && x <= SPLASH_RIGHT) {
            console_set_colors(COLORS_SPLASH);
            console_write_char(static_cast<unsigned char>(splash_rows[y - SPLASH_TOP][x - SPLASH_LEFT]));
        } else {
            console_set_background(std::rand() % SAVER_BACKGROUNDS);
            console_write_char(' ');
        }
        console_pause(STEP_MS);
    }

    // A search window is active: typing goes on in the input field colours.
    if (menu_level == MENU_SEARCH && active_window != 0) {
        console_set_colors(COLORS_FIELD);
        console_show_cursor(1);
    }
    console_restore_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT, copy);
    console_move_cursor(cursor_x, cursor_y);
    while (console_key_waiting()) console_read_key();
}
