// The shell variables that the lower layers read (highlight, TAB, screen saver).
#pragma once

#include <cstdint>

// Which menu slot 0 holds: 0 main menu, 1 creation menu, 2 search menu.
extern int32_t menu_level;
// The search screen last entered from the search menu, which TAB re-enters:
// -1 none, 0 by code, 1 by country, 2 by state, 3 by position.
extern int32_t search_mode;
