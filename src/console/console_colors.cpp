// Attribute bytes as terminal colours (see console_colors.h).
#include "console/console_colors.h"

// Mask 0x0A keeps green and intensity in place while red and blue trade bits: 12 (1100) gives 8 |
// 0 | 1 = 9.
short curses_color_of(int c) { return static_cast<short>((c & 0x0A) | ((c & 1) << 2) | ((c & 4) >> 2)); }

TerminalColors terminal_colors_of(unsigned char attr, int colors) {
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    if (colors >= 16) return {curses_color_of(fg), curses_color_of(bg), false};
    return {curses_color_of(fg & 7), curses_color_of(bg & 7), (fg & 8) != 0};
}
