// Main, creation and search menus, the Enter dispatcher and the F12 return.
#include "shell/menus.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "shell/creation_screens.h"
#include "search/search_screens.h"
#include "commands/shell_state.h"
#include "windows/window_layout.h"

const char* const MAIN_MENU_BANNER =
    "Projet K9V               *** TARVELLIONDRASKOPEN ***     K.Orvane - M.Dusquel";

// Rows 0..4 of the search menu, in search_mode order for the first four.
const SearchScreen search_menu_screens[5] = {
    search_by_code, search_by_country, search_by_state, search_by_position, list_all_airports,
};

void install_search_screens() {
    window_set_search_screens(search_menu_screens);
    search_set_main_menu_return(return_to_main_menu);
}

void main_menu_show() {
    console_set_background(DESKTOP_BACKGROUND);
    console_blank_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT);
    console_set_colors(COLORS_BAR);
    console_blank_box(1, 1, CONSOLE_WIDTH, 1);
    print_centered(MAIN_MENU_BANNER, attribute_foreground(COLORS_BAR), attribute_background(COLORS_BAR), 1, 1, 80);
    window_open(0, 15, 65, 8, 15, "MENU PRINCIPAL", 1);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    window_add_line("Creer fichiers aeroports/etats et index", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("Recherche d'aeroports", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    window_add_line("Quitter", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_move_highlight(0);
    console_show_cursor(0);
}

void creation_menu_show() {
    status_bar_show("< F12 > - Menu principal");
    window_open(0, 15, 65, 8, 16, "Creation des index et fichiers de base", 1);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    window_add_line("Creation du fichier aeroports", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("Creation du fichier etats", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("Creation du fichier index des pays", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    window_add_line("Retour", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_move_highlight(0);
}

void search_menu_show() {
    status_bar_show("<F12> - Menu Principal");
    console_set_colors(COLORS_TEXT);
    window_open(0, 1, 31, 2, 10, "Recherche", 1);
    window_add_line("par code OACI", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("par pays", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("par etat", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("par position", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("lister tous les aeroports", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    window_add_line("", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    window_add_line("retour", LINE_CENTRED, LINE_SELECTABLE, MENU_SLOT);
    // The first item is selectable itself: Down then Up lands the highlight on it.
    window_move_highlight(0);
    window_move_highlight(1);
}

namespace {

// The highlighted row of the active window, or -1 when there is none.
int32_t active_selected_line() {
    if (active_window < 0 || active_window >= WINDOW_SLOTS) return -1;
    return window_slots[active_window].selected_line;
}

void back_to_main_menu() {
    menu_level = MENU_MAIN;
    windows_reset();
    search_mode = SEARCH_NONE;
    main_menu_show();
}

int32_t enter_main_menu() {
    switch (active_selected_line()) {
        case 1:
            menu_level = MENU_CREATION;
            windows_reset();
            creation_menu_show();
            break;
        case 2:
            menu_level = MENU_SEARCH;
            windows_reset();
            search_mode = SEARCH_NONE;
            search_menu_show();
            break;
        case 4:
            console_set_colors(COLORS_PLAIN);
            return 0;
        default:
            break;
    }
    return 1;
}

int32_t enter_creation_menu() {
    window_close(INPUT_SLOT);  // the window of the previous run
    switch (active_selected_line()) {
        case 1: run_airport_creation(); break;
        case 2: run_state_creation(); break;
        case 3: run_country_creation(); break;
        case 5:  // "Retour"; search_mode is already SEARCH_NONE at this level
            menu_level = MENU_MAIN;
            windows_reset();
            main_menu_show();
            break;
        default: break;
    }
    return 1;
}

int32_t enter_search_menu() {
    if (active_window != 0) return 1;  // a search window is the current one
    window_close(INPUT_SLOT);
    window_close(ANSWER_SLOT);
    window_close(MISSING_FILES_SLOT);
    int32_t row = window_slots[0].selected_line;
    if (row >= 0 && row <= 4) {
        // Set before the screen runs, so that TAB can re-enter it; the full
        // listing is never re-entered.
        search_mode = row < SEARCH_MODES ? row : SEARCH_NONE;
        if (row < SEARCH_MODES)
            window_run_search_screen(row);
        else if (search_menu_screens[row])
            search_menu_screens[row]();
    } else if (row == 6) {
        back_to_main_menu();
    }
    return 1;
}

}  // namespace

int32_t enter_dispatch() {
    switch (menu_level) {
        case MENU_MAIN: return enter_main_menu();
        case MENU_CREATION: return enter_creation_menu();
        case MENU_SEARCH: return enter_search_menu();
        default: return 1;
    }
}

int32_t return_to_main_menu() {
    if (menu_level != MENU_MAIN) back_to_main_menu();
    return 1;
}
