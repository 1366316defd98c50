// The headless console backend: the whole program runs without a terminal.
// Keys come from a script, pauses advance a virtual clock at once, and the
// cells are read back through console_screen().
//
// A scripted key (one byte, or the bytes of an extended key) arrives a delay
// after the previous key was read (after the script was started, for the
// first), measured on the virtual clock. So a key scripted with the default
// delay of 10 ms is not yet waiting when a reader discards its type-ahead, and
// arrives at its first pause, as a key typed by a person would.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

// Thrown when the program waits for a key, the script is empty and the idle
// limit of virtual time (10 minutes) has passed since the last key.
struct HeadlessInputExhausted : std::runtime_error {
    HeadlessInputExhausted() : std::runtime_error("headless console: no more scripted keys") {}
};

// Installs the headless backend, resets the console to its power-on state,
// empties the key script and sets the virtual clock to 0.
void headless_start();
// Appends one key: its bytes arrive together, delay_ms after the previous key was read.
void headless_key(std::initializer_list<int> bytes, int delay_ms = 10);
// Appends one key per character of text.
void headless_type(const std::string& text, int delay_ms = 10);
// Appends one key that arrives exactly at virtual time at_ms (or when the
// previous key has been read, if later).
void headless_key_at(long long at_ms, std::initializer_list<int> bytes);
// Appends the keys that a terminal's bytes give, decoded as the terminal
// backend decodes them (key_decode, with the bindings of no terminfo entry):
// the first delay_ms after the previous key was read, the others each as
// soon as the one before has been read, as a burst of bytes arrives. Keys of
// a bracketed paste are marked pasted (console_key_pasted). An unfinished
// sequence at the end is decoded as timed out; whether the bytes end inside
// a paste carries over to the next call (until headless_start).
void headless_terminal_bytes(const std::string& bytes, int delay_ms = 10);
// Appends a checkpoint: check runs once every key scripted before it has been
// read, as soon as the program next looks for a key (before it pauses or
// changes anything), so a test can look at the screen in the middle of a
// script. It may script more keys.
void headless_checkpoint(std::function<void()> check);
// Keys of the script not read yet (counting an extended key as one).
int headless_keys_pending();
// The virtual clock in milliseconds.
long long headless_clock_ms();
// Number of calls of console_pause so far.
long long headless_pause_count();

// The character byte and attribute of a cell.
unsigned char headless_char(int x, int y);
unsigned char headless_attr(int x, int y);
// The characters of columns left..right of a row, as a string.
std::string headless_text(int row, int left = 1, int right = 80);
