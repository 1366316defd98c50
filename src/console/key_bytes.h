// The console key bytes: what console_read_key gives for each key, as a PC
// console gives them (key_decoder.h makes them from a terminal's bytes).
//
// A plain key is one byte: a printable character, or one of the control
// bytes below. A function, arrow or paging key is two bytes, a prefix and a
// code:
//
//   F1..F10   KEY_PREFIX_FUNCTION (0), then KEY_CODE_F1..KEY_CODE_F10 (59..68)
//   the rest  KEY_PREFIX_EXTENDED (224), then its code: F11 133, F12 134,
//             Home 71, Up 72, Page Up 73, Left 75, Right 77, End 79,
//             Down 80, Page Down 81, Insert 82, Delete 83
//
// The names are spelled KEY_BYTE_, KEY_PREFIX_ and KEY_CODE_ so that they
// stay clear of the KEY_ macros of <curses.h>.
#pragma once

// Control bytes of plain keys.
constexpr unsigned char KEY_BYTE_CTRL_E = 5;  // Ctrl+E: leaves the password screen
constexpr unsigned char KEY_BYTE_BACKSPACE = 8;
constexpr unsigned char KEY_BYTE_TAB = 9;
constexpr unsigned char KEY_BYTE_ENTER = 13;
constexpr unsigned char KEY_BYTE_ESCAPE = 27;

// Printable keys that do more than type themselves: the find of a long list.
constexpr unsigned char KEY_BYTE_SLASH = '/';  // opens the find's field
constexpr unsigned char KEY_BYTE_N = 'n';      // the next line found (read as 'N', as every letter)

// The prefix bytes of the two-byte keys.
constexpr unsigned char KEY_PREFIX_FUNCTION = 0;    // before F1..F10
constexpr unsigned char KEY_PREFIX_EXTENDED = 224;  // before every other two-byte key

// Codes after KEY_PREFIX_FUNCTION.
constexpr unsigned char KEY_CODE_F1 = 59;
constexpr unsigned char KEY_CODE_F2 = 60;
constexpr unsigned char KEY_CODE_F3 = 61;  // the find's next line, as "n"
constexpr unsigned char KEY_CODE_F4 = 62;
constexpr unsigned char KEY_CODE_F5 = 63;
constexpr unsigned char KEY_CODE_F6 = 64;
constexpr unsigned char KEY_CODE_F7 = 65;
constexpr unsigned char KEY_CODE_F8 = 66;
constexpr unsigned char KEY_CODE_F9 = 67;
constexpr unsigned char KEY_CODE_F10 = 68;

// Codes after KEY_PREFIX_EXTENDED.
constexpr unsigned char KEY_CODE_F11 = 133;
constexpr unsigned char KEY_CODE_F12 = 134;
constexpr unsigned char KEY_CODE_HOME = 71;
constexpr unsigned char KEY_CODE_UP = 72;
constexpr unsigned char KEY_CODE_PAGE_UP = 73;
constexpr unsigned char KEY_CODE_LEFT = 75;
constexpr unsigned char KEY_CODE_RIGHT = 77;
constexpr unsigned char KEY_CODE_END = 79;
constexpr unsigned char KEY_CODE_DOWN = 80;
constexpr unsigned char KEY_CODE_PAGE_DOWN = 81;
constexpr unsigned char KEY_CODE_INSERT = 82;
constexpr unsigned char KEY_CODE_DELETE = 83;
