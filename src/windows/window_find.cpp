// The find of a long list: its field on the status bar row, the search
// through the lines of the active window, the line found shown and
// highlighted, and the status bar given back.
#include "windows/window_find.h"

#include "windows/window_draw.h"
#include "windows/windows.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "text/ascii.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int STATUS_ROW = 25;
constexpr int FIELD_COLUMN = 2;  // where "Chercher: " starts
constexpr const char* FIELD_LABEL = "Chercher: ";
// What the field takes besides the letters and digits.
constexpr const char* FIELD_PUNCTUATION = " -/.'";
constexpr CommandCode CODE_NEXT = CMD_N;  // "n", which read_command folds to "N"

// Row 25, saved to be written back.
struct StatusRow {
    unsigned char cells[2 * CONSOLE_WIDTH];
};

// The find in progress, if any, and the last text looked for.
struct FindState {
    std::string text;          // the last text looked for, in capitals
    bool shown = false;        // a find is on: its line or message shows, the status bar is saved
    int slot = -1;             // the window the find works in
    int32_t changes = 0;       // that slot's changes when it began: another list ends it
    int32_t start_offset = 0;  // the window's scroll_offset when it began
    int32_t current = -1;      // the line found last, highlighted; -1 none
    StatusRow status_bar;      // row 25 as it was when the find began
};
FindState find;

void save_status_row(StatusRow& row) { console_save_box(1, STATUS_ROW, CONSOLE_WIDTH, STATUS_ROW, row.cells); }
void restore_status_row(const StatusRow& row) {
    console_restore_box(1, STATUS_ROW, CONSOLE_WIDTH, STATUS_ROW, row.cells);
}

// Colours and cursor as a list window leaves them, after each step of a find.
void settle_console() {
    console_set_colors(COLORS_TEXT);
    console_show_cursor(0);
    console_move_cursor(1, 1);
}

bool find_window_is_active() {
    return find.slot == active_window && find.slot >= 0 && find.slot < WINDOW_SLOTS &&
           window_slots[find.slot].is_open && window_slots[find.slot].changes == find.changes;
}

// true when line holds text (in capitals), ASCII letters compared without
// regard to case.
bool holds(const char* line, const std::string& text) {
    const size_t n = text.size();
    if (n == 0) return true;
    const char first = text[0];
    for (const char* at = line; *at != '\0'; ++at) {
        if (ascii_upper(*at) != first) continue;
        size_t i = 1;
        while (i < n && at[i] != '\0' && ascii_upper(at[i]) == text[i]) ++i;
        if (i == n) return true;
        if (at[i] == '\0') return false;  // the rest of the line is shorter than the text
    }
    return false;
}

// The first line from index from on, going round past the last line to the
// first, that holds text; -1 when none does. wrapped tells whether it lies
// before from (the find went round).
int32_t next_line_holding(int slot, int32_t from, const std::string& text, bool& wrapped) {
    const int32_t count = window_slots[slot].line_count;
    if (from < 0 || from > count) from = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = from + i < count ? from + i : from + i - count;
        const char* line = window_line_text(slot, index);
        if (line && holds(line, text)) {
            wrapped = index < from;
            return index;
        }
    }
    return -1;
}

// Starts a find in the active window: nothing changed yet.
void begin_find(const StatusRow& status_bar) {
    find.shown = true;
    find.slot = active_window;
    find.changes = window_slots[active_window].changes;
    find.start_offset = window_slots[active_window].scroll_offset;
    find.current = -1;
    find.status_bar = status_bar;
}

// Finds the next line with the find's text, after the line found last (from
// the top line shown when none), and shows it or says there is none.
void find_next() {
    Window& w = window_slots[find.slot];
    const int32_t from = find.current >= 0 ? find.current + 1 : w.scroll_offset;
    bool wrapped = false;
    const int32_t found = next_line_holding(find.slot, from, find.text, wrapped);
    char message[96];
    if (found < 0) {
        std::snprintf(message, sizeof message, "Introuvable: %s", find.text.c_str());
    } else {
        const int page = w.bottom - w.top;
        if (found < w.scroll_offset || found > w.scroll_offset + page) {
            window_scroll_to(found);  // the redraw takes the previous highlight away
        } else if (find.current >= 0 && find.current != found) {
            window_paint_line(find.current, COLORS_TEXT);
        }
        window_paint_line(found, COLORS_HIGHLIGHT);
        find.current = found;
        std::snprintf(message, sizeof message, "ligne %d sur %d%s", static_cast<int>(found) + 1,
                      static_cast<int>(w.line_count), wrapped ? ", reprise au debut" : "");
    }
    status_bar_show(message);
    settle_console();
}

// Ends the find in progress: the line found back to its plain look, with
// back_to_start the window where it was when the find began, and the
// status bar as it was.
void end_find(bool back_to_start) {
    if (!find.shown) return;
    find.shown = false;
    if (find_window_is_active()) {
        if (find.current >= 0) window_paint_line(find.current, COLORS_TEXT);
        if (back_to_start && window_slots[find.slot].scroll_offset != find.start_offset)
            window_scroll_to(find.start_offset);
    }
    find.current = -1;
    restore_status_row(find.status_bar);
    settle_console();
}

bool field_takes(CommandCode code) {
    return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
           (code > 0 && code < 128 && std::strchr(FIELD_PUNCTUATION, static_cast<int>(code)));
}

// Reads the field on row 25 into typed. Returns the key that ended it:
// CMD_ENTER (with at least one character), CMD_ESCAPE, CMD_F12 or CMD_TAB.
CommandCode read_field(std::string& typed) {
    console_set_colors(COLORS_BAR);
    console_blank_box(1, STATUS_ROW, CONSOLE_WIDTH, STATUS_ROW);
    console_move_cursor(FIELD_COLUMN, STATUS_ROW);
    console_write_text(FIELD_LABEL);
    console_show_cursor(1);
    for (;;) {
        const CommandCode code = read_command_with(FIELD_PUNCTUATION);
        if (code == CMD_ESCAPE || code == CMD_F12 || code == CMD_TAB) return code;
        if (code == CMD_ENTER) {
            if (!typed.empty()) return code;
        } else if (code == CMD_BACKSPACE) {
            if (!typed.empty()) {
                typed.pop_back();
                const int x = console_cursor_x();
                console_blank_box(x - 1, STATUS_ROW, x - 1, STATUS_ROW);  // the cursor goes onto it
            }
        } else if (field_takes(code) && typed.size() < static_cast<size_t>(FIND_TEXT_MAX)) {
            typed.push_back(static_cast<char>(code));
            console_write_char(static_cast<int>(code));
        }
    }
}

// "/": the field, then the find of what it holds.
CommandCode open_field() {
    StatusRow before;  // row 25 before this "/": a status bar, or a find's message
    save_status_row(before);
    const bool was_on = find.shown;
    std::string typed;
    const CommandCode end = read_field(typed);
    if (end == CMD_ENTER) {
        if (!was_on) begin_find(before);
        find.text = typed;
        find_next();
        return CMD_NONE;
    }
    // Given up: row 25 as before the "/"; the window has not moved.
    restore_status_row(before);
    settle_console();
    if (end == CMD_ESCAPE) return CMD_NONE;
    end_find(false);  // F12 and TAB then act as everywhere
    return end;
}

}  // namespace

bool window_find_applies() {
    const int a = active_window;
    if (a <= 0 || a >= WINDOW_SLOTS) return false;
    const Window& w = window_slots[a];
    return w.is_open && w.line_count > w.bottom - w.top + 1;
}

const char* window_find_keys() { return window_find_applies() ? "/" : nullptr; }

const char* window_find_text() { return find.text.c_str(); }

CommandCode window_find_key(CommandCode code) {
    // The list the find worked in has gone (closed, or another in its slot):
    // nothing of it is left to give back but row 25, which was redrawn too.
    if (find.shown && !find_window_is_active()) {
        find.shown = false;
        find.current = -1;
    }
    if (window_find_applies()) {
        if (code == CMD_SLASH) return open_field();
        if (code == CODE_NEXT || code == CMD_F3) {
            if (!find.text.empty()) {
                if (!find.shown) {
                    StatusRow now;
                    save_status_row(now);
                    begin_find(now);
                }
                find_next();
            }
            return CMD_NONE;
        }
    }
    // Escape ends the find with the window where it was when the find began;
    // every other key keeps the window where the find left it, and acts.
    end_find(code == CMD_ESCAPE);
    return code;
}
