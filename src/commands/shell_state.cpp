/*
 * Defines the shared shell variables, starting at the main menu with no search screen.
 */
#include "commands/shell_state.h"

int32_t menu_level = MENU_MAIN;
int32_t search_mode = SEARCH_NONE;
