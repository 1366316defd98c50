// Start-up, main loop and exit.
#include "shell/program.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "commands/commands.h"
#include "store/folder_access.h"
#include "shell/menus.h"
#include "shell/password_screen.h"
#include "windows/window_find.h"
#include "windows/window_layout.h"
#include "windows/windows.h"

namespace {

// The "Erreur" window under the main menu that tells, once, the files that
// the start's recovery left in place because they are not the user's own
// plain files ("fichier d'un autre utilisateur: aeroports.commit"). The
// program goes on with the files in place.
void show_strangers() {
    const std::vector<std::string> untold = folder_strangers_untold();
    if (untold.empty()) return;
    const int shown = untold.size() < 5 ? static_cast<int>(untold.size()) : 5;
    window_open(INPUT_SLOT, 10, 70, 17, 19 + shown, "Erreur", 0);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
    console_set_colors(COLORS_ERROR);  // as a run's errors
    for (int i = 0; i < shown; ++i) window_add_line(untold[i].c_str(), LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
    console_set_colors(COLORS_PLAIN);
    window_activate(MENU_SLOT);  // the keys act on the main menu again
}

}  // namespace

void main_loop() {
    for (;;) {
        // A long list's find takes "/", "n" and F3 there, and gives every
        // other key back once it has ended.
        switch (window_find_key(read_command_with(window_find_keys()))) {
            case CMD_ENTER:
                if (enter_dispatch() == 0) return;
                break;
            case CMD_TAB: window_next(); break;
            case CMD_F12: return_to_main_menu(); break;
            case CMD_UP: window_arrow(1); break;
            case CMD_DOWN: window_arrow(0); break;
            case CMD_PAGE_UP: window_page(1); break;
            case CMD_PAGE_DOWN: window_page(0); break;
            case CMD_HOME: window_home_end(1); break;
            case CMD_END: window_home_end(0); break;
            default: break;
        }
    }
}

int program_run() {
    install_search_screens();
    // The password guards the start; leaving it ends the run at once.
    if (password_screen() == PASSWORD_ACCEPTED) {
        // A creation run killed half-way: its files all old or all new
        // again before anything reads them (unless another process's run
        // holds the folder, which has done it).
        folder_recover_at_start();
        windows_reset();
        main_menu_show();
        show_strangers();
        main_loop();
    }
    // Both ways out leave a blank console in its usual colours.
    console_set_colors(COLORS_PLAIN);
    console_clear_all();
    return 0;
}
