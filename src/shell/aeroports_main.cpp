// The program entry: the terminal console, then the whole run.
#include "shell/program.h"

#include "commands/commands.h"
#include "console/console.h"
#include "shell/screen_saver.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#if __has_include("console/console_terminal.h")
#include "console/console_terminal.h"
#define AEROPORTS_HAVE_TERMINAL 1
#endif

namespace {

const char USAGE[] =
    "Usage : aeroports [OPTION]\n"
    "Annuaire d'aeroports en mode texte, sur les fichiers du dossier courant.\n"
    "Il faut un terminal qui place le curseur, d'au moins 80 colonnes sur 25 lignes.\n"
    "\n"
    "Options :\n"
    "  -h, --help          cette aide\n"
    "  -V, --version       la version\n"
    "\n"
    "Etat de sortie : 0 sortie par Quitter ou par l'ecran de mot de passe,\n"
    "1 terminal inutilisable ou erreur fatale d'un fichier index, 2 mauvais usage.\n";

bool is(const char* arg, const char* short_form, const char* long_form) {
    return std::strcmp(arg, short_form) == 0 || std::strcmp(arg, long_form) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The options, before anything takes the terminal.
    if (argc == 2 && is(argv[1], "-h", "--help")) return std::fputs(USAGE, stdout) < 0 || std::fflush(stdout) != 0;
    if (argc == 2 && is(argv[1], "-V", "--version")) {
        std::printf("aeroports (aeroports) %s\n", AEROPORTS_VERSION);
        return std::fflush(stdout) != 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "aeroports : argument inattendu : %s\n\n%s", argv[1], USAGE);
        return 2;
    }
    // Past a file size limit a write fails with EFBIG, which the file
    // builders report, instead of the signal ending the program outright
    // with the terminal left in its raw mode.
    std::signal(SIGXFSZ, SIG_IGN);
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
