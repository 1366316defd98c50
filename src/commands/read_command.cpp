// Keys into command codes, with the idle wait that starts the screen saver.
#include "commands/commands.h"

#include "console/console.h"
#include "console/key_bytes.h"
#include "text/ascii.h"

#include <cstring>

namespace {

// What an idle wait runs: the screen saver, once the shell has installed it.
void (*idle_action)() = nullptr;

}  // namespace

CommandCode command_for_byte(int byte) {
    switch (byte) {
        case KEY_BYTE_ESCAPE: return CMD_ESCAPE;
        case KEY_BYTE_BACKSPACE: return CMD_BACKSPACE;
        case KEY_BYTE_ENTER: return CMD_ENTER;
        case KEY_BYTE_TAB: return CMD_TAB;
        default: break;
    }
    if (byte >= '0' && byte <= '9') return byte;
    if (byte >= 'A' && byte <= 'Z') return byte;
    if (byte >= 'a' && byte <= 'z') return ascii_upper(static_cast<char>(byte));
    return CMD_NONE;
}

CommandCode command_for_extended(int prefix, int code) {
    if (prefix == KEY_PREFIX_FUNCTION) {
        if (code >= KEY_CODE_F1 && code <= KEY_CODE_F10) return CMD_F1 + (code - KEY_CODE_F1);  // F1..F10
        return CMD_NONE;
    }
    if (prefix != KEY_PREFIX_EXTENDED) return CMD_NONE;
    switch (code) {
        case KEY_CODE_F11: return CMD_F11;
        case KEY_CODE_F12: return CMD_F12;
        case KEY_CODE_UP: return CMD_UP;
        case KEY_CODE_DOWN: return CMD_DOWN;
        case KEY_CODE_LEFT: return CMD_LEFT;
        case KEY_CODE_RIGHT: return CMD_RIGHT;
        case KEY_CODE_PAGE_UP: return CMD_PAGE_UP;
        case KEY_CODE_PAGE_DOWN: return CMD_PAGE_DOWN;
        case KEY_CODE_HOME: return CMD_HOME;
        case KEY_CODE_END: return CMD_END;
        default: return CMD_NONE;
    }
}

void read_command_set_idle_action(void (*action)()) { idle_action = action; }

CommandCode read_command() { return read_command_with(nullptr); }

CommandCode read_command_with(const char* extra) {
    // Keys typed while the program was busy are lost; a paste is not: its
    // characters are read one by one, each through its reader's rules.
    while (console_key_waiting() && !console_key_pasted()) console_read_key();

    int idle = 0;
    while (!console_key_waiting()) {
        if (idle < READ_COMMAND_IDLE_POLLS) {
            ++idle;
        } else {
            console_show_cursor(0);
            if (idle_action) idle_action();
            idle = 1;
        }
        console_pause(10);
    }

    // A key without a code leads straight to the next key byte: no idle
    // count and no discard for that wait.
    for (;;) {
        int byte = console_read_key();
        CommandCode code = CMD_NONE;
        if (byte == KEY_PREFIX_FUNCTION || byte == KEY_PREFIX_EXTENDED)
            code = command_for_extended(byte, console_read_key());
        else
            code = command_for_byte(byte);
        // A byte asked for by the caller: never NUL, whose strchr match is
        // the terminator.
        if (code == CMD_NONE && extra && byte != '\0' && std::strchr(extra, byte)) code = byte;
        if (code != CMD_NONE) return code;
    }
}
