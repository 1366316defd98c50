// Names for the numbers that screens hand to the window slots: the slots by
// the use the screens make of them, the frame of a window, and the two flags
// of window_add_line.
#pragma once

#include "windows/windows.h"

// The slots by use. Slot 0 holds the password window and the menus; slot 1
// a creation run's windows, a search's input window and the full listing;
// slot 2 a search's answer or its error; slot 3 a missing-files window shown
// beside an answer.
constexpr int MENU_SLOT = 0;
constexpr int INPUT_SLOT = 1;
constexpr int ANSWER_SLOT = 2;
constexpr int MISSING_FILES_SLOT = 3;

// The flags of window_add_line: where the line starts, and whether the
// menu highlight may stop on it.
constexpr int LINE_FROM_LEFT = 0;   // from the inner left column
constexpr int LINE_CENTRED = 1;     // centred in the inner area
constexpr int LINE_PLAIN = 0;       // the highlight passes it by
constexpr int LINE_SELECTABLE = 1;  // the highlight may stop here

// A window's frame: columns left..right and rows top..bottom of the frame
// lines themselves, 1-based, as window_open takes them.
struct WindowFrame {
    int left, right, top, bottom;
};

// window_open on a named frame.
inline void window_open_frame(int slot, const WindowFrame& frame, const char* title, int activate) {
    window_open(slot, frame.left, frame.right, frame.top, frame.bottom, title, activate);
}
