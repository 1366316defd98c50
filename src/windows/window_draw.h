// Drawing helpers shared by the window files: the framed title, the frame
// glyphs and the placing rule of a line's text.
#pragma once

#include "windows/windows.h"

#include <string>

// Frame glyphs (console OEM code page).
constexpr int GLYPH_SIDE = 186;    // double vertical line
constexpr int GLYPH_EDGE = 205;    // double horizontal line
constexpr int GLYPH_CORNER = 254;  // small filled square

// The title as it sits on the top edge of a frame n = R - L columns wide:
// "|title|" when the title has at most n characters, else "|" + its first
// n - 2 characters + "|" (n characters).
std::string window_framed_title(const char* title, int n);

// Draws the frame glyphs in the current colours: sides (186) in columns L and
// R of rows T..B-1, edges (205) on rows T and B of columns L..R-1, then the
// corners (254) at (L,T), (L,B), (R,T), (R,B).
void window_draw_frame(int left, int right, int top, int bottom);

// The column where a line of the open slot w starts: the inner left column
// when not centred; when centred, left + 1 + (W - len) / 2 if len < W, else
// left + 1, with W = right - left.
int window_line_column(const Window& w, const WindowLine& line);

// Writes the line's text on screen row y from its column, in the current
// colours, within the W columns of the span: a tab moves to the console's
// next tab stop, and the columns it moves over count toward W; a character
// past the span is dropped, and a tab whose stop lies at or past the end of
// the span ends the line.
void window_write_line(const Window& w, const WindowLine& line, int y);
