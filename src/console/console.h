// The console layer: a screen of 80 columns by 25 rows of character cells with
// colour attributes, a cursor, and raw keyboard input.
//
// The console itself (cells, current attribute, cursor) lives in memory; a
// backend shows it on a terminal (console_terminal.cpp) or serves the tests
// (console_headless.cpp). Every operation below acts on the in-memory console
// exactly as a console would, whatever the backend.
//
// Coordinates are 1-based: column 1..80, row 1..25, (1, 1) top left.
// Attribute byte: low nibble foreground, high nibble background; bit 0 blue,
// bit 1 green, bit 2 red, bit 3 intensity (bits 4..7 the same for the
// background).
//
// Box buffer: a saved rectangle, 2 bytes per cell (character, then attribute),
// row by row from the top, left to right within a row; 2 * w * h bytes.
#pragma once

#include <cstdint>

constexpr int CONSOLE_WIDTH = 80;
constexpr int CONSOLE_HEIGHT = 25;

// Cursor to column x, row y.
void console_move_cursor(int x, int y);
// The cursor's column, 1-based.
int console_cursor_x();
// The cursor's row, 1-based.
int console_cursor_y();
// Current attribute := attribute (its low 16 bits are kept; cells take the low 8).
void console_set_colors(int attribute);
// Current attribute := (b << 4) | (current & 0x0F): the foreground stays.
void console_set_background(int b);
// Blanks every cell of the rectangle (both corners included) in the current
// attribute, then moves the cursor to (left, top). Cells outside the screen
// are left alone.
void console_blank_box(int left, int top, int right, int bottom);
// Blanks the whole screen in the current attribute; cursor to (1, 1).
void console_clear_all();
// 0: hidden (size 90); 1: visible, size 90; 2: visible, size 1; other: visible, size 90.
void console_show_cursor(int mode);
// Copies the rectangle's cells into box (2 * w * h bytes). Non-zero on success.
int console_save_box(int left, int top, int right, int bottom, unsigned char* box);
// Writes the cells of box back into the rectangle.
void console_restore_box(int left, int top, int right, int bottom, const unsigned char* box);

// Character output at the cursor, in the current attribute. After a byte the
// cursor moves one column right (after column 80 to column 1 of the next row;
// past row 25 the screen scrolls up one row). Control bytes behave as a
// console's processed output: 10 to column 1 of the next row, 13 to column 1,
// 9 to the next tab stop (columns 9, 17, 25, ...), 8 one column left, 7 nothing.
void console_write_char(int byte);
// Writes the byte as its glyph, whatever it is (a control byte too), and
// moves the cursor as after any other byte: text from data files is shown
// this way, so that none of its bytes moves the cursor.
void console_write_glyph(int byte);
// Writes every byte of a NUL-terminated text at the cursor.
void console_write_text(const char* text);
// Formatted output at the cursor, as printf to standard output would; returns
// the number of bytes written.
int console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Non-zero when at least one key byte waits to be read; consumes nothing.
// An extended key arrives as a prefix byte (0 or 224) and a code; after the
// prefix has been read the code is already waiting.
int console_key_waiting();
// Non-zero when the key byte that console_key_waiting reports comes from a
// paste (the terminal's bracketed paste: each pasted character a key of its
// own, see key_decoder.h); 0 for a typed key, and when no key waits. A
// reader that discards the keys typed ahead keeps these: a paste is one
// deliberate input, to be taken whole.
int console_key_pasted();
// Waits for and returns the next key byte, 0..255, without echo.
int console_read_key();
// Pauses for ms milliseconds (the platform's Sleep); the display is brought up
// to date first.
void console_pause(int ms);
// Brings the display up to date with the console now, without waiting: what
// was drawn shows before a long piece of work starts. (Reading a key and
// pausing do it too.)
void console_present();

// A text to print again on standard error once the terminal has been
// restored at exit (used by fatal errors, whose message must stay readable).
void console_echo_on_exit(const char* text);
