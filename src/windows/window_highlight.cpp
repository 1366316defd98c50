// The menu highlight of the active window.
#include "windows/window_draw.h"
#include "windows/windows.h"

#include "console/console.h"
#include "commands/shell_state.h"

namespace {

// Finds the new line to highlight from the selected row s, or null when the
// highlight cannot move: the target row s + 1 (down) or s - 1 (up) must exist,
// and from it the first selectable line in the direction of travel is taken;
// the walk does not wrap around.
WindowLine* highlight_target(const Window& w, int direction, WindowLine** current) {
    const int s = w.selected_line;
    int target_row;
    if (direction == 0 && s < w.line_count)
        target_row = s + 1;
    else if (direction == 1 && s > 0)
        target_row = s - 1;
    else
        return nullptr;

    WindowLine* target = nullptr;
    for (WindowLine* line = w.first_line; line; line = line->next) {
        if (line->row == s) *current = line;
        if (line->row == target_row && !target) target = line;
    }
    for (WindowLine* line = target; line; line = direction == 0 ? line->next : line->prev)
        if (line->selectable) return line;
    return nullptr;
}

}  // namespace

void window_move_highlight(int direction) {
    const int a = active_window;
    if (a >= 0 && a < WINDOW_SLOTS && window_slots[a].is_open) {
        Window& w = window_slots[a];
        WindowLine* current = nullptr;
        if (WindowLine* next = highlight_target(w, direction, &current)) {
            if (current) {
                const int y = w.top + current->row;
                console_set_colors(COLORS_TEXT);
                console_blank_box(w.left, y, w.right, y);
                window_write_line(w, *current, y);
            }
            console_set_colors(COLORS_HIGHLIGHT);
            w.selected_line = next->row;
            window_write_line(w, *next, w.top + next->row);
            console_set_colors(COLORS_TEXT);
        }
    }
    // In the creation menu any move removes the result window of the last run.
    if (menu_level == 1 && window_slots[1].is_open) window_close(1);
}
