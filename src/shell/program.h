// Start-up, the main loop and the way out: everything the program entry does
// once the console backend is installed.
#pragma once

// Reads commands and hands them to their handlers until enter_dispatch
// returns 0 ("Quitter").
void main_loop();
// The whole run: the password screen, then (when it accepts the password)
// the main menu and the main loop; at the end the console is left blank in
// COLORS_PLAIN (0x07) with the cursor at (1, 1). Returns the process exit status (0).
int program_run();
