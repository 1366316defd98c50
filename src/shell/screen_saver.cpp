#include "shell/screen_saver.h"

// Placeholder until the screen saver lands: returns at once.
void screen_saver() {}
