// TAB: moving the active window through the open slots, and re-entering the
// last search screen from the search menu.
#include "windows/windows.h"

#include "console/console.h"
#include "commands/shell_state.h"

namespace {

// The search screens by search mode, installed by the shell.
SearchScreen search_screens[SEARCH_MODES] = {};

// Screens running under window_run_search_screen, and the re-entry that a
// screen's last window_next left to the innermost of them (-1 none).
int running_screens = 0;
int pending_reentry = -1;
// Set while window_next_leaving_screen runs.
bool last_step_of_screen = false;

bool valid_mode(int mode) { return mode >= 0 && mode < SEARCH_MODES; }

}  // namespace

void window_run_search_screen(int mode) {
    ++running_screens;
    for (int next = mode; valid_mode(next);) {
        pending_reentry = -1;
        if (SearchScreen screen = search_screens[next]) screen();
        next = pending_reentry;
    }
    pending_reentry = -1;
    --running_screens;
}

void window_next_leaving_screen() {
    last_step_of_screen = true;
    window_next();
    last_step_of_screen = false;
}

void window_set_search_screens(const SearchScreen* screens) {
    for (int i = 0; i < SEARCH_MODES; ++i) search_screens[i] = screens ? screens[i] : nullptr;
}

void window_next() {
    const bool defer = last_step_of_screen;
    last_step_of_screen = false;
    if (menu_level == MENU_CREATION) return;  // the creation menu keeps its window
    console_show_cursor(0);
    const int a = active_window;
    if (a == 0) {
        if (!window_slots[1].is_open) {
            window_activate(0);
        } else if (valid_mode(search_mode)) {
            // A fresh start of the last search: its input window is drawn again.
            window_close(1);
            if (defer && running_screens > 0) {
                pending_reentry = search_mode;
            } else {
                window_run_search_screen(search_mode);
            }
        } else if (search_mode == SEARCH_NONE) {
            window_activate(1);  // the full listing stays as it is
        }
    } else if (a == 1 || a == 2) {
        window_activate(window_slots[a + 1].is_open ? a + 1 : 0);
    } else {
        window_activate(0);
    }
}
