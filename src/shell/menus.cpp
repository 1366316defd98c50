// Main, creation and search menus, the Enter dispatcher and the F12 return.
#include "shell/menus.h"

#include <iterator>

#include "console/console.h"
#include "console/console_palette.h"
#include "shell/creation_screens.h"
#include "search/search_screens.h"
#include "commands/shell_state.h"
#include "windows/window_layout.h"

const char* const MAIN_MENU_BANNER = "Projet K9V               *** TARVELLIONDRASKOPEN ***     K.Orvane - M.Dusquel";

// Rows 0..4 of the search menu, in search_mode order for the first four.
const SearchScreen search_menu_screens[5] = {
    search_by_code, search_by_country, search_by_state, search_by_position, list_all_airports,
};

void install_search_screens() {
    window_set_search_screens(search_menu_screens);
    search_set_main_menu_return(return_to_main_menu);
}

namespace {

// One line of a menu: its label, whether the highlight stops on it, and what
// Enter on it does (null: nothing). The action returns what enter_dispatch
// returns; row is the line's own row.
struct MenuItem {
    const char* label;
    int selectable;
    int32_t (*action)(int32_t row);
};

// A menu of slot 0: its frame, title and lines, the row of each line its
// place in items.
struct Menu {
    WindowFrame frame;
    const char* title;
    const MenuItem* items;
    int32_t count;
};

// Opens the menu in slot 0, active, with all its lines (centred).
void menu_open(const Menu& menu) {
    window_open_frame(MENU_SLOT, menu.frame, menu.title, 1);
    for (int32_t row = 0; row < menu.count; ++row)
        window_add_line(menu.items[row].label, LINE_CENTRED, menu.items[row].selectable, MENU_SLOT);
}

// Enter on row of the menu: the line's action, or 1 (go on) for a row
// without one.
int32_t menu_enter(const Menu& menu, int32_t row) {
    if (row < 0 || row >= menu.count || !menu.items[row].action) return 1;
    return menu.items[row].action(row);
}

void back_to_main_menu() {
    menu_level = MENU_MAIN;
    windows_reset();
    search_mode = SEARCH_NONE;
    main_menu_show();
}

int32_t open_creation_menu(int32_t) {
    menu_level = MENU_CREATION;
    windows_reset();
    creation_menu_show();
    return 1;
}

int32_t open_search_menu(int32_t) {
    menu_level = MENU_SEARCH;
    windows_reset();
    search_mode = SEARCH_NONE;
    search_menu_show();
    return 1;
}

int32_t quit_program(int32_t) {
    console_set_colors(COLORS_PLAIN);
    return 0;
}

const MenuItem MAIN_MENU_ITEMS[] = {
    {" ", LINE_PLAIN, nullptr},
    {"Creer fichiers aeroports/etats et index", LINE_SELECTABLE, open_creation_menu},
    {"Recherche d'aeroports", LINE_SELECTABLE, open_search_menu},
    {" ", LINE_PLAIN, nullptr},
    {"Quitter", LINE_SELECTABLE, quit_program},
};
const Menu MAIN_MENU = {{15, 65, 8, 15}, "MENU PRINCIPAL", MAIN_MENU_ITEMS, std::size(MAIN_MENU_ITEMS)};

int32_t create_airports(int32_t) {
    run_airport_creation();
    return 1;
}

int32_t create_states(int32_t) {
    run_state_creation();
    return 1;
}

int32_t create_countries(int32_t) {
    run_country_creation();
    return 1;
}

// "Retour"; search_mode is already SEARCH_NONE at this level.
int32_t leave_creation_menu(int32_t) {
    menu_level = MENU_MAIN;
    windows_reset();
    main_menu_show();
    return 1;
}

const MenuItem CREATION_MENU_ITEMS[] = {
    {" ", LINE_PLAIN, nullptr},
    {"Creation du fichier aeroports", LINE_SELECTABLE, create_airports},
    {"Creation du fichier etats", LINE_SELECTABLE, create_states},
    {"Creation du fichier index des pays", LINE_SELECTABLE, create_countries},
    {" ", LINE_PLAIN, nullptr},
    {"Retour", LINE_SELECTABLE, leave_creation_menu},
};
const Menu CREATION_MENU = {
    {15, 65, 8, 16}, "Creation des index et fichiers de base", CREATION_MENU_ITEMS, std::size(CREATION_MENU_ITEMS)};

// The screen of row (search_menu_screens' order). search_mode is set before
// the screen runs, so that TAB can re-enter it; the full listing is never
// re-entered.
int32_t start_search(int32_t row) {
    search_mode = row < SEARCH_MODES ? row : SEARCH_NONE;
    if (row < SEARCH_MODES)
        window_run_search_screen(row);
    else if (search_menu_screens[row])
        search_menu_screens[row]();
    return 1;
}

int32_t leave_search_menu(int32_t) {
    back_to_main_menu();
    return 1;
}

const MenuItem SEARCH_MENU_ITEMS[] = {
    {"par code OACI", LINE_SELECTABLE, start_search},
    {"par pays", LINE_SELECTABLE, start_search},
    {"par etat", LINE_SELECTABLE, start_search},
    {"par position", LINE_SELECTABLE, start_search},
    {"lister tous les aeroports", LINE_SELECTABLE, start_search},
    {"", LINE_PLAIN, nullptr},
    {"retour", LINE_SELECTABLE, leave_search_menu},
};
const Menu SEARCH_MENU = {{1, 31, 2, 10}, "Recherche", SEARCH_MENU_ITEMS, std::size(SEARCH_MENU_ITEMS)};

// The highlighted row of the active window, or -1 when there is none.
int32_t active_selected_line() {
    if (active_window < 0 || active_window >= WINDOW_SLOTS) return -1;
    return window_slots[active_window].selected_line;
}

int32_t enter_main_menu() { return menu_enter(MAIN_MENU, active_selected_line()); }

int32_t enter_creation_menu() {
    window_close(INPUT_SLOT);  // the window of the previous run
    return menu_enter(CREATION_MENU, active_selected_line());
}

int32_t enter_search_menu() {
    if (active_window != MENU_SLOT) return 1;  // a search window is the current one
    window_close(INPUT_SLOT);
    window_close(ANSWER_SLOT);
    window_close(MISSING_FILES_SLOT);
    return menu_enter(SEARCH_MENU, window_slots[MENU_SLOT].selected_line);
}

}  // namespace

void main_menu_show() {
    console_set_background(DESKTOP_BACKGROUND);
    console_blank_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT);
    console_set_colors(COLORS_BAR);
    console_blank_box(1, 1, CONSOLE_WIDTH, 1);
    print_centered(MAIN_MENU_BANNER, attribute_foreground(COLORS_BAR), attribute_background(COLORS_BAR), 1, 1, 80);
    menu_open(MAIN_MENU);
    window_move_highlight(0);
    console_show_cursor(0);
}

void creation_menu_show() {
    status_bar_show("< F12 > - Menu principal");
    menu_open(CREATION_MENU);
    window_move_highlight(0);
}

void search_menu_show() {
    status_bar_show("<F12> - Menu Principal");
    console_set_colors(COLORS_TEXT);
    menu_open(SEARCH_MENU);
    // The first item is selectable itself: Down then Up lands the highlight on it.
    window_move_highlight(0);
    window_move_highlight(1);
}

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
