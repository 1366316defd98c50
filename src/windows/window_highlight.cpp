// The menu highlight of the active window.
#include "windows/window_draw.h"
#include "windows/windows.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "commands/shell_state.h"

namespace {

// Finds the row of the new line to highlight from the selected row s, or -1
// when the highlight cannot move: the target row s + 1 (down) or s - 1 (up)
// must exist, and from it the first selectable line in the direction of
// travel is taken; the walk does not wrap around.
int32_t highlight_target(int slot, const Window& w, int direction) {
    const int s = w.selected_line;
    int32_t target_row;
    if (direction == 0 && s < w.line_count)
        target_row = s + 1;
    else if (direction == 1 && s > 0)
        target_row = s - 1;
    else
        return -1;
    for (int32_t row = target_row; row >= 0 && row < w.line_count; row += direction == 0 ? 1 : -1)
        if (window_line(slot, row).selectable) return row;
    return -1;
}

}  // namespace

void window_move_highlight(int direction) {
    const int a = active_window;
    if (a >= 0 && a < WINDOW_SLOTS && window_slots[a].is_open) {
        Window& w = window_slots[a];
        const int32_t next = highlight_target(a, w, direction);
        if (next >= 0) {
            const WindowLine current = window_line(a, w.selected_line);
            if (current.text) {
                const int y = w.top + current.row;
                console_set_colors(COLORS_TEXT);
                console_blank_box(w.left, y, w.right, y);
                window_write_line(w, current, y);
            }
            console_set_colors(COLORS_HIGHLIGHT);
            w.selected_line = next;
            window_write_line(w, window_line(a, next), w.top + next);
            console_set_colors(COLORS_TEXT);
        }
    }
    // In the creation menu any move removes the result window of the last run.
    if (menu_level == MENU_CREATION && window_slots[1].is_open) window_close(1);
}
