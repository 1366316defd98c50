// Scrolling of the active window's list: redraw, one-line and page scrolls.
#include "windows/window_draw.h"
#include "windows/windows.h"

#include "console/console.h"

#include <algorithm>

namespace {

// The active slot when it is open, else null.
Window* open_active_window() {
    const int a = active_window;
    if (a < 0 || a >= WINDOW_SLOTS || !window_slots[a].is_open) return nullptr;
    return &window_slots[a];
}

}  // namespace

void window_redraw(WindowLine* line) {
    Window* w = open_active_window();
    if (!line || !w) return;
    console_blank_box(w->left, w->top, w->right, w->bottom);
    for (int y = w->top; y <= w->bottom && line; ++y, line = line->next) window_write_line(*w, *line, y);
}

void window_scroll(int direction, int count) {
    Window* w = open_active_window();
    if (!w) return;
    const int page = w->bottom - w->top;
    // A negative count would move scroll_offset against first_visible; it
    // scrolls nothing.
    count = std::max(count, 0);
    if (direction == 0) {
        // The furthest forward position is line_count - V: the last V lines
        // fill the inner rows but the bottom one.
        if (w->scroll_offset >= w->line_count - page) return;
        // scroll_offset follows the lines first_visible actually moved, so
        // that it always names first_visible's index. It differs from adding
        // count only when the list ends first: a count larger than the lines
        // left, or a window of one inner row (V = 0), whose furthest position
        // line_count would name no line at all.
        int moved = 0;
        for (; moved < count && w->first_visible && w->first_visible->next; ++moved)
            w->first_visible = w->first_visible->next;
        window_redraw(w->first_visible);
        w->scroll_offset = std::min(w->scroll_offset + moved, w->line_count);
    } else if (direction == 1) {
        if (w->scroll_offset <= 0) return;
        for (int i = 0; i < count && w->first_visible && w->first_visible->prev; ++i)
            w->first_visible = w->first_visible->prev;
        window_redraw(w->first_visible);
        w->scroll_offset = std::max(w->scroll_offset - count, 0);
    }
}

void window_scroll_to(int32_t offset) {
    Window* w = open_active_window();
    if (!w || !w->first_line) return;
    const int page = w->bottom - w->top;
    offset = std::max(0, std::min(offset, w->line_count - page));
    // Along the list from the line shown now: a find moves a page or a few
    // at a time, rarely across the whole list.
    for (; w->scroll_offset < offset && w->first_visible && w->first_visible->next; ++w->scroll_offset)
        w->first_visible = w->first_visible->next;
    for (; w->scroll_offset > offset && w->first_visible && w->first_visible->prev; --w->scroll_offset)
        w->first_visible = w->first_visible->prev;
    console_set_colors(COLORS_TEXT);
    window_redraw(w->first_visible);
}

void window_paint_line(int32_t index, int colors) {
    Window* w = open_active_window();
    if (!w || index < w->scroll_offset || index > w->scroll_offset + (w->bottom - w->top)) return;
    WindowLine* line = w->first_visible;
    for (int32_t i = w->scroll_offset; i < index && line; ++i) line = line->next;
    if (!line) return;
    const int y = w->top + (index - w->scroll_offset);
    console_set_colors(COLORS_TEXT);
    console_blank_box(w->left, y, w->right, y);
    console_set_colors(colors);
    window_write_line(*w, *line, y);
    console_set_colors(COLORS_TEXT);
}

void window_arrow(int direction) {
    if (active_window == 0) {
        window_move_highlight(direction);
        return;
    }
    if (open_active_window()) window_scroll(direction, 1);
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
