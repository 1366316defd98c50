// Finding a text in a long list: "/" in a window whose list holds more lines
// than it shows opens a field on the status bar row, Enter finds the next
// line that holds the text (case ignored, going round to the first line),
// "n" and F3 the one after, Escape gives up.
//
// The find works in the active window when it is open, is not slot 0 (the
// menus, which never scroll) and its list holds more lines than its inner
// rows: the country and state lists, the full listing, any such window. It
// reads the lines through window_line_text and moves the window only
// through window_scroll_to, as a scroll key would; elsewhere "/", "n" and F3
// do nothing.
//
// Row 25 while a find is on:
//   "Chercher: " and the text typed (at most FIND_TEXT_MAX characters), the
//     cursor after it: the field;
//   "ligne N sur M" (N the line's place in the list, from 1, M the lines of
//     the list), with ", reprise au debut" when the find went round;
//   "Introuvable: TEXTE" when no line holds the text: the window unchanged.
// The line found is written in the highlight colours, as a menu's
// highlighted line. The status bar comes back as it was once the find ends:
// at any key but "/", "n" and F3, which then acts as it always does, or at
// Escape, which also brings the window back to where it was when the find
// began. Escape in the field gives up only that field: window and row 25 as
// they were before its "/".
#pragma once

#include "commands/commands.h"

// Characters the field holds at most.
constexpr int FIND_TEXT_MAX = 30;

// true when the find works in the active window (see above).
bool window_find_applies();

// The bytes the main loop's read_command_with should give codes for: "/"
// while the find applies, else null.
const char* window_find_keys();

// Hands a code the main loop read to the find. "/" (CMD_SLASH) opens the
// field and reads it until Enter or Escape; "N" and CMD_F3 find the next
// line with the last text; any other code first ends a find in progress.
// Returns the code left for the main loop to act on: CMD_NONE when the find
// took it, else code itself (F12 or TAB typed in the field end the find and
// come back this way).
CommandCode window_find_key(CommandCode code);

// The text last looked for, in capitals ("" before any): "n" and F3 look for it.
const char* window_find_text();
