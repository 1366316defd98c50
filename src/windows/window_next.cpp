// TAB: moving the active window through the open slots, and re-entering the
// last search screen from the search menu.
#include "windows/windows.h"

#include "console/console.h"
#include "shell/shell_state.h"

namespace {

// The search screens by search mode, installed by the shell.
SearchScreen search_screens[4] = {nullptr, nullptr, nullptr, nullptr};

}  // namespace

void window_set_search_screens(const SearchScreen screens[4]) {
    for (int i = 0; i < 4; ++i) search_screens[i] = screens ? screens[i] : nullptr;
}

void window_next() {
    if (menu_level == 1) return;  // the creation menu keeps its window
    console_show_cursor(0);
    const int a = active_window;
    if (a == 0) {
        if (!window_slots[1].is_open) {
            window_activate(0);
        } else if (search_mode >= 0 && search_mode <= 3) {
            // A fresh start of the last search: its input window is drawn again.
            window_close(1);
            if (SearchScreen screen = search_screens[search_mode]) screen();
        } else if (search_mode == -1) {
            window_activate(1);  // the full listing stays as it is
        }
    } else if (a == 1 || a == 2) {
        window_activate(window_slots[a + 1].is_open ? a + 1 : 0);
    } else {
        window_activate(0);
    }
}
