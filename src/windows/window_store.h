// Where the lines of a slot live. A slot's list may hold every airport of a
// large file (the full listing), so a line takes 9 bytes beside its text: a
// pointer to the text and a byte of flags, in chunks of 4096 lines; the
// texts are cut from blocks of 64 KiB that the slot owns, with no allocation
// of their own, and a text met lately (the blank separator, a total, the
// heading of a state that comes back) is shared with the line that first
// held it rather than copied again. A line is found by its index at once.
#pragma once

#include <cstdint>

#include "windows/windows.h"

// Appends a line to slot's store with a copy of text (at most 79
// characters, the rest cut); false when no memory is left for it.
bool window_store_add(int slot, const char* text, int centred, int selectable);
// The line at index, which must be below the number of lines added since the
// last release.
WindowLine window_store_line(int slot, int32_t index);
// Releases every line of slot at once.
void window_store_release(int slot);
