// Command codes: what read_command returns for one key, and the reader itself.
//
// Key bytes are those of console_read_key (console/key_bytes.h): a plain
// key is one byte; an extended key is a prefix byte (0 or 224) followed by a
// code byte. The comment beside each code gives its key bytes.
#pragma once

#include <cstdint>

#include "console/key_bytes.h"

using CommandCode = int32_t;

constexpr CommandCode CMD_ESCAPE = 900;      // 27
constexpr CommandCode CMD_BACKSPACE = 999;   // 8
constexpr CommandCode CMD_ENTER = 1000;      // 13
constexpr CommandCode CMD_TAB = 1001;        // 9
constexpr CommandCode CMD_F1 = 1200;         // 0, 59
constexpr CommandCode CMD_F2 = 1201;         // 0, 60
constexpr CommandCode CMD_F3 = 1202;         // 0, 61
constexpr CommandCode CMD_F4 = 1203;         // 0, 62
constexpr CommandCode CMD_F5 = 1204;         // 0, 63
constexpr CommandCode CMD_F6 = 1205;         // 0, 64
constexpr CommandCode CMD_F7 = 1206;         // 0, 65
constexpr CommandCode CMD_F8 = 1207;         // 0, 66
constexpr CommandCode CMD_F9 = 1208;         // 0, 67
constexpr CommandCode CMD_F10 = 1209;        // 0, 68
constexpr CommandCode CMD_F11 = 1210;        // 224, 133
constexpr CommandCode CMD_F12 = 1211;        // 224, 134
constexpr CommandCode CMD_UP = 1230;         // 224, 72
constexpr CommandCode CMD_DOWN = 1231;       // 224, 80
constexpr CommandCode CMD_LEFT = 1232;       // 224, 75
constexpr CommandCode CMD_RIGHT = 1233;      // 224, 77
constexpr CommandCode CMD_PAGE_UP = 1240;    // 224, 73
constexpr CommandCode CMD_PAGE_DOWN = 1241;  // 224, 81
constexpr CommandCode CMD_HOME = 1242;       // 224, 71
constexpr CommandCode CMD_END = 1243;        // 224, 79

// The slash, which read_command_with gives when it is asked for it (the find
// of a long list): its character code, as digits and letters have theirs.
constexpr CommandCode CMD_SLASH = KEY_BYTE_SLASH;
// The code of "n" (and "N"): a letter's code is its capital. The find of a
// long list takes it for its next line.
constexpr CommandCode CMD_N = 'N';

// Marks a key that has no code and is skipped.
constexpr CommandCode CMD_NONE = -1;

// Idle polls of 10 ms that read_command counts before it runs the screen saver.
constexpr int READ_COMMAND_IDLE_POLLS = 4001;

// The code of a plain key byte (not a prefix), or CMD_NONE. Digits and
// capitals map to themselves, small letters to capitals.
CommandCode command_for_byte(int byte);
// The code of an extended key (prefix 0 or 224, then code), or CMD_NONE.
CommandCode command_for_extended(int prefix, int code);

// Discards the keys typed ahead (a paste's characters excepted, see
// console_key_pasted), then waits for a key that has a code and returns it. After 4001 idle polls of 10 ms it hides the cursor and runs the
// screen saver, and goes on waiting.
CommandCode read_command();
// read_command that also gives a code for each byte of extra, printable
// bytes that have none of their own (the blank, punctuation): the byte
// itself. Null or "" reads as read_command does. Every other key keeps its
// code, or is skipped as read_command skips it.
CommandCode read_command_with(const char* extra);

// The function read_command runs when the keyboard has been idle: the shell
// installs the screen saver at start-up; null runs nothing.
void read_command_set_idle_action(void (*action)());
