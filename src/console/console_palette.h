// The program's palette: every colour that a screen uses, named by its role.
//
// An attribute byte holds a background colour in its high four bits and a
// foreground colour in its low four (console.h); a colour is 0..15, bit 0
// blue, bit 1 green, bit 2 red, bit 3 bright. The screens set colours only
// through the names below, so that a role changes here, in one place.
//
//   role                 attribute  look
//   COLORS_PLAIN         0x07       light grey on black: the console at power-on and at exit
//   COLORS_BAR           0x0F       white on black: the banner (row 1), the status bar (row 25)
//   COLORS_SPLASH        0x0F       white on black: the screen saver's splash text
//   COLORS_NEW_WINDOW    0x78       dark grey on light grey: a new window's interior, an inactive frame and title
//   COLORS_ACTIVE        0x7F       white on light grey: the active window's frame and title
//   COLORS_TEXT          0x70       black on light grey: the lines of a window
//   COLORS_HIGHLIGHT     0x73       cyan on light grey: the highlighted line
//   COLORS_ERROR         0x74       red on light grey: the lines that tell of a failure
//   COLORS_FIELD         0x8E       yellow on dark grey: the input fields of the search screens
//
// and, as background colours alone: DESKTOP_BACKGROUND (cyan, behind the
// windows), SHADOW_BACKGROUND (black, the active window's shadow) and the
// screen saver's SAVER_BACKGROUNDS (the eight dark colours, 0..7).
#pragma once

// The sixteen console colours.
enum ConsoleColor : int {
    CONSOLE_BLACK = 0,
    CONSOLE_BLUE = 1,
    CONSOLE_GREEN = 2,
    CONSOLE_CYAN = 3,
    CONSOLE_RED = 4,
    CONSOLE_MAGENTA = 5,
    CONSOLE_BROWN = 6,
    CONSOLE_LIGHT_GREY = 7,
    CONSOLE_DARK_GREY = 8,
    CONSOLE_LIGHT_BLUE = 9,
    CONSOLE_LIGHT_GREEN = 10,
    CONSOLE_LIGHT_CYAN = 11,
    CONSOLE_LIGHT_RED = 12,
    CONSOLE_LIGHT_MAGENTA = 13,
    CONSOLE_YELLOW = 14,
    CONSOLE_WHITE = 15,
};

// The attribute of foreground on background, and the two colours of one.
constexpr int console_attribute(int foreground, int background) { return background * 16 + foreground; }
constexpr int attribute_foreground(int attribute) { return attribute & 0x0F; }
constexpr int attribute_background(int attribute) { return (attribute >> 4) & 0x0F; }

// The roles (see the table above).
constexpr int COLORS_PLAIN = console_attribute(CONSOLE_LIGHT_GREY, CONSOLE_BLACK);
constexpr int COLORS_BAR = console_attribute(CONSOLE_WHITE, CONSOLE_BLACK);
constexpr int COLORS_SPLASH = console_attribute(CONSOLE_WHITE, CONSOLE_BLACK);
constexpr int COLORS_NEW_WINDOW = console_attribute(CONSOLE_DARK_GREY, CONSOLE_LIGHT_GREY);
constexpr int COLORS_ACTIVE = console_attribute(CONSOLE_WHITE, CONSOLE_LIGHT_GREY);
constexpr int COLORS_TEXT = console_attribute(CONSOLE_BLACK, CONSOLE_LIGHT_GREY);
constexpr int COLORS_HIGHLIGHT = console_attribute(CONSOLE_CYAN, CONSOLE_LIGHT_GREY);
constexpr int COLORS_ERROR = console_attribute(CONSOLE_RED, CONSOLE_LIGHT_GREY);
constexpr int COLORS_FIELD = console_attribute(CONSOLE_YELLOW, CONSOLE_DARK_GREY);

constexpr int DESKTOP_BACKGROUND = CONSOLE_CYAN;
constexpr int SHADOW_BACKGROUND = CONSOLE_BLACK;
// The saver paints a cell in a background drawn at random below this.
constexpr int SAVER_BACKGROUNDS = 8;

static_assert(COLORS_PLAIN == 0x07 && COLORS_BAR == 0x0F && COLORS_NEW_WINDOW == 0x78 && COLORS_ACTIVE == 0x7F &&
                  COLORS_TEXT == 0x70 && COLORS_HIGHLIGHT == 0x73 && COLORS_ERROR == 0x74 && COLORS_FIELD == 0x8E,
              "the attributes of the table above");
