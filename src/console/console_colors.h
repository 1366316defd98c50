// From a console attribute byte to terminal colours.
//
// The console numbers its colours with bit 0 blue, bit 1 green, bit 2 red
// (and bit 3 intensity); curses numbers them with bit 0 red and bit 2 blue.
// So a console colour becomes a curses colour with the red and blue bits
// swapped: console 1 (blue) is COLOR_BLUE (4), console 4 (red) is COLOR_RED
// (1), console 6 (brown) is COLOR_YELLOW (3), console 14 (yellow) is 11.
//
// With 16 colours or more, colours 8..15 are the bright colours and every
// attribute has its own pair of colours. With fewer, a bright foreground is
// drawn in its dark colour in bold, and a bright background in its dark
// colour (so 0x8E, yellow on dark grey, shows bold yellow on black).
#pragma once

struct TerminalColors {
    short foreground;  // curses colour number
    short background;  // curses colour number
    bool bold;         // draw in bold (bright foreground without 16 colours)
};

// The curses colour number (0..15) of console colour c (0..15).
short curses_color_of(int c);

// The colours for attribute attr on a terminal with `colors` colours.
TerminalColors terminal_colors_of(unsigned char attr, int colors);
