// The three menus drawn in slot 0 (main, creation, search), the Enter
// dispatcher that acts on their highlighted line, and the F12 return.
#pragma once

#include <cstdint>

#include "windows/windows.h"

// The banner on row 1 (77 characters).
extern const char* const MAIN_MENU_BANNER;

// Draws the whole main-menu screen: desktop, banner, menu, highlight on row 1.
void main_menu_show();
// Draws the creation menu with its status bar and highlights row 1.
void creation_menu_show();
// Draws the search menu with its status bar and highlights row 0.
void search_menu_show();
// Enter: acts on the highlighted line of the current menu. 0 ends the program
// ("Quitter"), 1 goes on.
int32_t enter_dispatch();
// F12: back to the main menu from any level (nothing at level 0). Always 1.
int32_t return_to_main_menu();

// The screens of the search menu's rows 0..4: by code, by country, by state,
// by position, full listing.
extern const SearchScreen search_menu_screens[5];
// Gives the window layer the screens that TAB re-enters (the first
// SEARCH_MODES rows),
// and the search screens their F12 return.
void install_search_screens();
