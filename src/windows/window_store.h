// Where the lines of a slot live: the WindowLine records and their texts are
// cut from blocks of 64 KiB that the slot owns, rather than allocated one by
// one, and a text met a moment before (the blank separator, a total, the
// heading of a state that comes back) is shared with the line that first
// held it rather than copied again. A line so takes its 32 bytes and the
// bytes of its text, whatever the number of lines: a listing of every
// airport stays within a small multiple of the airport file.
#pragma once

#include "windows/windows.h"

// A new line of slot with a copy of text (at most 79 characters, the rest
// cut) and every other field zero; null when no memory is left for it.
WindowLine* window_store_line(int slot, const char* text);
// Releases every line of slot at once.
void window_store_release(int slot);
