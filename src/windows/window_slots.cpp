// The four window slots: opening with frame and title, appending lines,
// closing, resetting, activating; the status bar and centred text.
#include "windows/window_draw.h"
#include "windows/window_store.h"
#include "windows/windows.h"

#include "console/console.h"
#include "console/console_palette.h"

#include <cstdlib>
#include <cstring>
#include <new>

Window window_slots[WINDOW_SLOTS];
int32_t active_window = -1;

namespace {

bool valid_slot(int slot) { return slot >= 0 && slot < WINDOW_SLOTS; }

// The console's tab stop after column x: columns 9, 17, 25, ...
int next_tab_stop(int x) { return ((x - 1) / 8 + 1) * 8 + 1; }

// Writes one byte of a line or a title. A line or a title may hold text
// from the data files: its bytes are drawn as their glyphs, except the tab,
// which moves to its tab stop (the position search's own result line holds
// one), so that no byte of a file moves the cursor out of its window.
void write_text_byte(unsigned char byte) {
    if (byte == '\t')
        console_write_char(byte);
    else
        console_write_glyph(byte);
}

// Writes one glyph at (x, y).
void put_glyph(int x, int y, int glyph) {
    console_move_cursor(x, y);
    console_write_char(glyph);
}

}  // namespace

std::string window_framed_title(const char* title, int n) {
    const std::string text = title ? title : "";
    const size_t kept = static_cast<long>(text.size()) <= n ? text.size() : static_cast<size_t>(n > 2 ? n - 2 : 0);
    std::string framed;
    framed.reserve(kept + 2);
    framed.append(1, '|').append(text, 0, kept).append(1, '|');
    return framed;
}

void window_draw_frame(int left, int right, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        put_glyph(left, y, GLYPH_SIDE);
        put_glyph(right, y, GLYPH_SIDE);
    }
    for (int x = left; x < right; ++x) {
        put_glyph(x, top, GLYPH_EDGE);
        put_glyph(x, bottom, GLYPH_EDGE);
    }
    put_glyph(left, top, GLYPH_CORNER);
    put_glyph(left, bottom, GLYPH_CORNER);
    put_glyph(right, top, GLYPH_CORNER);
    put_glyph(right, bottom, GLYPH_CORNER);
}

int window_line_column(const Window& w, const WindowLine& line) {
    if (!line.centred) return w.left;
    const int span = w.right - w.left;
    const int len = static_cast<int>(std::strlen(line.text));
    return len < span ? w.left + 1 + (span - len) / 2 : w.left + 1;
}

void window_write_line(const Window& w, const WindowLine& line, int y) {
    const int start = window_line_column(w, line);
    const int end = start + (w.right - w.left);  // the first column past the span
    console_move_cursor(start, y);
    for (const char* c = line.text; *c != '\0'; ++c) {
        const int x = console_cursor_x();
        if (*c == '\t') {
            // The columns a tab moves over belong to the span too; a tab
            // whose stop lies at or past its end ends the line.
            if (next_tab_stop(x) >= end) break;
        } else if (x >= end) {
            break;
        }
        write_text_byte(static_cast<unsigned char>(*c));
    }
}

WindowLine window_line(int slot, int32_t index) {
    if (!valid_slot(slot) || index < 0 || index >= window_slots[slot].line_count)
        return WindowLine{nullptr, index, 0, 0};
    return window_store_line(slot, index);
}

const char* window_line_text(int slot, int32_t index) { return window_line(slot, index).text; }

void print_centered(const char* text, int foreground, int background, int row, int left, int right) {
    const char* t = text ? text : "";
    const int len = static_cast<int>(std::strlen(t));
    console_set_colors(console_attribute(foreground, background));
    console_move_cursor(left + (right - left) / 2 - len / 2, row);
    for (const char* c = t; *c != '\0'; ++c) write_text_byte(static_cast<unsigned char>(*c));
}

void status_bar_show(const char* text) {
    console_set_background(attribute_background(COLORS_BAR));
    console_blank_box(1, 25, 80, 25);
    print_centered(text, attribute_foreground(COLORS_BAR), attribute_background(COLORS_BAR), 25, 2, 79);
    console_move_cursor(1, 1);
}

void window_open(int slot, int left, int right, int top, int bottom, const char* title, int activate) {
    if (!valid_slot(slot)) return;
    Window& w = window_slots[slot];
    console_set_colors(COLORS_NEW_WINDOW);
    console_blank_box(left, top, right, bottom);
    w.left = left + 1;
    w.right = right - 1;
    w.top = top + 1;
    w.bottom = bottom - 1;
    window_draw_frame(left, right, top, bottom);
    w.title = window_framed_title(title, right - left);
    print_centered(w.title.c_str(), attribute_foreground(COLORS_NEW_WINDOW), attribute_background(COLORS_NEW_WINDOW),
                   top, left, right);
    console_set_colors(COLORS_TEXT);
    w.is_open = 1;
    ++w.changes;
    if (activate) window_activate(slot);
}

void window_add_line(const char* text, int centred, int selectable, int slot) {
    if (!valid_slot(slot)) return;
    Window& w = window_slots[slot];
    // No memory for the line: it is dropped, and the list stays as it was.
    if (window_store_add(slot, text, centred, selectable)) {
        const int32_t row = w.line_count++;
        // A closed slot has no area: its lines are kept but not printed.
        if (w.is_open && row <= w.bottom - w.top) window_write_line(w, window_line(slot, row), w.top + row);
    }
    console_move_cursor(1, 1);
}

void window_close(int slot) {
    if (!valid_slot(slot)) return;
    Window& w = window_slots[slot];
    if (!w.is_open) return;
    w.scroll_offset = 0;
    w.line_count = 0;
    w.selected_line = 0;
    w.is_open = 0;
    // The frame rectangle only: the shadow cells right of and below it stay.
    console_set_background(DESKTOP_BACKGROUND);
    console_blank_box(w.left - 1, w.top - 1, w.right + 1, w.bottom + 1);
    w.left = w.right = w.top = w.bottom = 0;
    window_store_release(slot);
    ++w.changes;
    w.title.clear();
    console_move_cursor(1, 1);
}

void windows_reset() {
    active_window = -1;
    for (int slot = 0; slot < WINDOW_SLOTS; ++slot) window_close(slot);
    console_set_background(DESKTOP_BACKGROUND);
    console_blank_box(1, 2, 80, 24);
}

void window_activate(int slot) {
    console_show_cursor(0);
    // In slot order, so that later slots are drawn over earlier ones.
    for (int i = 0; i < WINDOW_SLOTS; ++i) {
        const Window& w = window_slots[i];
        if (!w.is_open) continue;
        const bool active = i == slot;
        // The shadow, one cell right of and below the frame: black for the
        // active window, desktop-coloured for the others.
        console_set_background(active ? SHADOW_BACKGROUND : DESKTOP_BACKGROUND);
        console_blank_box(w.left, w.bottom + 2, w.right + 2, w.bottom + 2);
        console_blank_box(w.right + 2, w.top, w.right + 2, w.bottom + 2);
        const int frame = active ? COLORS_ACTIVE : COLORS_NEW_WINDOW;
        console_set_colors(frame);
        const int left = w.left - 1, right = w.right + 1, top = w.top - 1, bottom = w.bottom + 1;
        window_draw_frame(left, right, top, bottom);
        print_centered(w.title.c_str(), attribute_foreground(frame), attribute_background(frame), top, left, right);
    }
    if (valid_slot(slot) && window_slots[slot].is_open) {
        console_show_cursor(0);
        console_move_cursor(1, 1);
        active_window = slot;
    } else {
        active_window = -1;
    }
    console_set_colors(COLORS_TEXT);
}
