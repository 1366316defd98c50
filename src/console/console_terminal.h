// The terminal console backend: shows the in-memory console on the terminal
// through ncursesw and gives the terminal's keys as console key bytes.
#pragma once

// Takes over the terminal for the rest of the run and installs the terminal
// backend: alternate screen, keys unechoed and unbuffered (Ctrl+C, Ctrl+Z and
// Ctrl+\ keep their signals, Ctrl+S and Ctrl+Q are plain keys), the
// program's own handlers for the ending, stopping and crash signals, and an
// exit handler that leaves the terminal as it was found. Prints a message and
// ends the process with status 1 when the terminal cannot be used.
//
// From then on:
//  - the display is brought up to date at every wait (key poll, key read,
//    pause), sending only the cells that changed;
//  - SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program at its next wait
//    with status 128 + the signal number, through exit(); a second one before
//    that wait restores the terminal and ends it at once;
//  - an end of input or a read error on the terminal (hang-up) ends the
//    program with status 128 + SIGHUP;
//  - a terminal smaller than 80x25 shows a message with the size needed and
//    the size found, and holds the keys until it is large enough again; then
//    the whole screen is drawn again;
//  - after a stop (Ctrl+Z) and `fg` the whole screen is drawn again.
void console_terminal_start();
