// The program entry: the terminal console, then the whole run.
#include "shell/program.h"

#if __has_include("console/console_terminal.h")
#include "console/console_terminal.h"
#define AEROPORTS_HAVE_TERMINAL 1
#endif

int main() {
#ifdef AEROPORTS_HAVE_TERMINAL
    console_terminal_start();
#endif
    return program_run();
}
