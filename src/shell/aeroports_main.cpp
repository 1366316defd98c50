// The program entry: the terminal console, then the whole run.
#include "shell/program.h"

#include "commands/commands.h"
#include "console/console.h"
#include "shell/screen_saver.h"

#include <exception>
#include <string>

#if __has_include("console/console_terminal.h")
#include "console/console_terminal.h"
#define AEROPORTS_HAVE_TERMINAL 1
#endif

int main() {
#ifdef AEROPORTS_HAVE_TERMINAL
    console_terminal_start();
#endif
    read_command_set_idle_action(screen_saver);
    try {
        return program_run();
    } catch (const std::exception& e) {
        // Leave through the normal way out, so that the terminal is restored,
        // and say what went wrong once it is.
        console_echo_on_exit((std::string("aeroports: erreur interne : ") + e.what() + "\n").c_str());
        return 1;
    }
}
