#include "commands/shell_state.h"

int32_t menu_level = 0;
int32_t search_mode = -1;
