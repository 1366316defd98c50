// Text windows: four fixed slots with double-line frames, titles and shadows,
// each holding a list of lines with a menu highlight, scrolling and TAB
// switching; the status bar on row 25 and centred text.
//
// Screen use: row 1 banner, rows 2..24 windows, row 25 status bar. The
// desktop is blanks on DESKTOP_BACKGROUND (cyan); the colours are those of
// console/console_palette.h.
#pragma once

#include <cstdint>
#include <string>

constexpr int WINDOW_SLOTS = 4;

// One line of a slot's list as window_line gives it. The slot keeps its
// lines compactly (window_store.h): 9 bytes a line and its text, which lines
// of the same text share.
struct WindowLine {
    const char* text;   // NUL-terminated, at most 79 characters; null for no line
    int32_t row;        // 0-based position in the list
    int8_t centred;     // 1: centred in the inner area; 0: from the inner left column
    int8_t selectable;  // 1: the highlight may stop here
};

// One window slot. Bounds are those of the inner area (one inside the frame).
struct Window {
    int32_t left;           // inner left column; 0 while closed
    int32_t right;          // inner right column; 0 while closed
    int32_t top;            // inner top row; 0 while closed
    int32_t bottom;         // inner bottom row; 0 while closed
    std::string title;      // the framed title built by window_open
    int32_t selected_line;  // row of the highlighted line
    int32_t is_open;        // 1 while open
    int32_t line_count;     // lines in the list
    int32_t scroll_offset;  // index of the line shown on the inner top row
    int32_t changes;        // times the slot has been opened or closed
};

// The slot table and the active slot (-1 when none).
extern Window window_slots[WINDOW_SLOTS];
extern int32_t active_window;

// A search screen that TAB re-enters, by search mode (SEARCH_BY_CODE ..
// SEARCH_BY_POSITION). The shell installs them at start-up: screens[mode]
// for each of the SEARCH_MODES modes, read no further (the search menu's
// table goes on with the full listing, which is never re-entered); null
// installs none. A null entry does nothing.
using SearchScreen = void (*)();
void window_set_search_screens(const SearchScreen* screens);

// Draws an empty framed window (frame columns left..right, rows top..bottom)
// and marks the slot open; activate 1 also makes it the active window.
void window_open(int slot, int left, int right, int top, int bottom, const char* title, int activate);
// Appends a line to the slot's list and prints it if it falls within the inner rows.
void window_add_line(const char* text, int centred, int selectable, int slot);
// Clears the slot's area to the desktop and releases its lines.
void window_close(int slot);
// Closes all four slots and clears rows 2..24 to the desktop.
void windows_reset();
// Redraws frames, titles and shadows of all open slots, with this one active.
void window_activate(int slot);
// Moves the highlight of the active window: 0 down, 1 up.
void window_move_highlight(int direction);
// Writes a hint centred on row 25, white on black.
void status_bar_show(const char* text);
// Writes text centred between columns left and right of row, in the colours
// background * 16 + foreground, which stay set.
void print_centered(const char* text, int foreground, int background, int row, int left, int right);

// The text of the line at index (0-based, in list order) of the slot, or
// null when the slot holds no such line. The text stays valid while the slot
// stays open. Any line is read at once, in any order.
const char* window_line_text(int slot, int32_t index);
// The line at index of the slot, its text null when the slot holds no such
// line; the text as for window_line_text.
WindowLine window_line(int slot, int32_t index);

// Redraws the inner area of the active window from the line at index from
// on (nothing when it holds no such line).
void window_redraw(int32_t from);
// Scrolls the active window's list: 0 forward, 1 back, by count lines.
void window_scroll(int direction, int count);
// Scrolls the active window's list to show line offset on its inner top row,
// or the furthest forward position (line_count - V) when offset lies beyond
// it, and redraws the inner area.
void window_scroll_to(int32_t offset);
// Writes line index of the active window again on its inner row in colors,
// the rest of the row blank in the line colours: the highlight of a line
// (COLORS_HIGHLIGHT), or its plain look back (COLORS_TEXT). Nothing for a
// line not shown.
void window_paint_line(int32_t index, int colors);
// Arrow keys: highlight move in slot 0, one-line scroll elsewhere (0 down, 1 up).
void window_arrow(int direction);
// Page keys, except in slot 0 (0 Page Down, 1 Page Up).
void window_page(int direction);
// Home and End, except in slot 0: the active window's list to its first line
// (1, Home) or to the furthest forward position that Page Down reaches (0,
// End). Nothing is redrawn when the list is there already.
void window_home_end(int direction);
// TAB: activates the next window, or re-enters the last search screen.
void window_next();
// window_next as the last thing a search screen does before it leaves
// (returns): a re-entry of the search screen is then run by the loop that
// runs the screen, once it has returned, rather than inside this call. The screens
// shown are the same; the stack does not grow with each re-entry.
void window_next_leaving_screen();
// Runs the search screen of a search mode (SEARCH_BY_CODE ..
// SEARCH_BY_POSITION), then every re-entry that it left to this loop.
void window_run_search_screen(int mode);
