// What a console backend provides to the in-memory console, and what the
// backend may read of it. Only the console layer and its backends include this.
#pragma once

#include "console/console.h"

struct ConsoleCell {
    unsigned char ch;    // character byte (code page 437)
    unsigned char attr;  // attribute byte
};

struct ConsoleScreen {
    ConsoleCell cells[CONSOLE_HEIGHT][CONSOLE_WIDTH];  // [row - 1][column - 1]
    int attribute;                                     // current attribute, low 16 bits
    int cursor_x;                                      // 1-based column
    int cursor_y;                                      // 1-based row
    int cursor_visible;                                // 0 or 1
    int cursor_size;                                   // percent of the cell height, 1..100
};

struct ConsoleBackend {
    void (*present)();      // bring the display up to date with the model
    int (*key_waiting)();   // non-zero when a key byte can be read now
    int (*read_key)();      // next key byte, waiting for it
    void (*pause)(int ms);  // sleep, after presenting
    void (*shutdown)();     // restore the display at exit (may be null)
    int (*key_pasted)();    // non-zero when the key byte waiting comes from a paste (may be null)
};

// The in-memory console.
const ConsoleScreen& console_screen();
// Resets the console to its state at power-on: blanks in 0x07, cursor at
// (1, 1), visible, size 25, attribute 0x07.
void console_reset_screen();
// Installs the backend that shows the console and gives its keys. The first
// call also registers the exit handler that runs the backend's shutdown and
// then prints the text of console_echo_on_exit on standard error.
void console_set_backend(const ConsoleBackend* backend);
// The exit handler itself, for paths that leave without running atexit
// handlers (idempotent).
void console_run_exit_handler();
