// The shell variables that the lower layers read (highlight, TAB, screen saver).
#pragma once

#include <cstdint>

// Which menu slot 0 holds: one of the MENU_ values.
extern int32_t menu_level;
// The search screen last entered from the search menu, which TAB re-enters:
// one of the SEARCH_ values.
extern int32_t search_mode;

// The values of menu_level.
constexpr int32_t MENU_MAIN = 0;      // the main menu
constexpr int32_t MENU_CREATION = 1;  // the creation menu
constexpr int32_t MENU_SEARCH = 2;    // the search menu

// The values of search_mode: none, or a screen that TAB re-enters. The
// full listing is never re-entered: choosing it sets SEARCH_NONE.
constexpr int32_t SEARCH_NONE = -1;
constexpr int32_t SEARCH_BY_CODE = 0;
constexpr int32_t SEARCH_BY_COUNTRY = 1;
constexpr int32_t SEARCH_BY_STATE = 2;
constexpr int32_t SEARCH_BY_POSITION = 3;
// The modes that name a screen run 0 .. SEARCH_MODES - 1.
constexpr int32_t SEARCH_MODES = 4;
