// Scrolling of the active window's list: redraw, one-line and page scrolls.
#include "windows/window_draw.h"
#include "windows/windows.h"

#include "console/console.h"
#include "console/console_palette.h"

#include <algorithm>

namespace {

// The active slot when it is open, else null.
Window* open_active_window() {
    const int a = active_window;
    if (a < 0 || a >= WINDOW_SLOTS || !window_slots[a].is_open) return nullptr;
    return &window_slots[a];
}

}  // namespace

void window_redraw(int32_t from) {
    Window* w = open_active_window();
    if (!w || from < 0 || from >= w->line_count) return;
    console_blank_box(w->left, w->top, w->right, w->bottom);
    for (int32_t y = w->top, at = from; y <= w->bottom && at < w->line_count; ++y, ++at)
        window_write_line(*w, window_line(active_window, at), y);
}

void window_scroll(int direction, int count) {
    Window* w = open_active_window();
    if (!w) return;
    const int page = w->bottom - w->top;
    // A negative count scrolls nothing.
    count = std::max(count, 0);
    if (direction == 0) {
        // The furthest forward position is line_count - V: the last V lines
        // fill the inner rows but the bottom one.
        if (w->scroll_offset >= w->line_count - page) return;
        // The list's end stops the move: a count larger than the lines left,
        // or a window of one inner row (V = 0), whose furthest position
        // line_count would name no line at all.
        w->scroll_offset += std::min(count, std::max(w->line_count - 1 - w->scroll_offset, 0));
        window_redraw(w->scroll_offset);
    } else if (direction == 1) {
        if (w->scroll_offset <= 0) return;
        w->scroll_offset = std::max(w->scroll_offset - count, 0);
        window_redraw(w->scroll_offset);
    }
}

void window_scroll_to(int32_t offset) {
    Window* w = open_active_window();
    if (!w || w->line_count == 0) return;
    const int page = w->bottom - w->top;
    offset = std::max(0, std::min(offset, w->line_count - page));
    w->scroll_offset = std::min(offset, w->line_count - 1);
    console_set_colors(COLORS_TEXT);
    window_redraw(w->scroll_offset);
}

void window_paint_line(int32_t index, int colors) {
    Window* w = open_active_window();
    if (!w || index < w->scroll_offset || index > w->scroll_offset + (w->bottom - w->top)) return;
    const WindowLine line = window_line(active_window, index);
    if (!line.text) return;
    const int y = w->top + (index - w->scroll_offset);
    console_set_colors(COLORS_TEXT);
    console_blank_box(w->left, y, w->right, y);
    console_set_colors(colors);
    window_write_line(*w, line, y);
    console_set_colors(COLORS_TEXT);
}

void window_arrow(int direction) {
    if (active_window == 0) {
        window_move_highlight(direction);
        return;
    }
    if (open_active_window()) window_scroll(direction, 1);
}

void window_home_end(int direction) {
    Window* w = open_active_window();
    if (!w || active_window == 0 || w->line_count == 0) return;  // menus do not scroll
    const int page = w->bottom - w->top;
    // The furthest forward position as window_scroll stops there: line_count
    // - V, or the last line in a window of one inner row (V = 0).
    const int32_t furthest = std::max(0, std::min(w->line_count - page, w->line_count - 1));
    const int32_t target = direction == 1 ? 0 : furthest;
    if (target == w->scroll_offset) return;
    window_scroll_to(target);
}

void window_page(int direction) {
    Window* w = open_active_window();
    if (!w || active_window == 0) return;  // menus do not page
    const int page = w->bottom - w->top;
    if (direction == 1)
        window_scroll(1, page);
    else if (direction == 0)
        window_scroll(0, std::min(page, w->line_count - w->scroll_offset - page));
}
