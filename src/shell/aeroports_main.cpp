// The program entry: the terminal console, then the whole run.
#include "shell/program.h"

#include "commands/commands.h"
#include "console/console.h"
#include "store/data_folder.h"
#include "shell/screen_saver.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#if __has_include("console/console_terminal.h")
#include "console/console_terminal.h"
#define AEROPORTS_HAVE_TERMINAL 1
#endif

namespace {

const char USAGE[] =
    "Usage : aeroports [OPTION]\n"
    "Annuaire d'aeroports en mode texte, sur les fichiers du dossier de donnees :\n"
    "celui de -C, sinon celui de la variable AEROPORTS_DONNEES, sinon le dossier courant.\n"
    "Il faut un terminal qui place le curseur, d'au moins 80 colonnes sur 25 lignes.\n"
    "\n"
    "Options :\n"
    "  -C DOSSIER          le dossier de donnees\n"
    "  -h, --help          cette aide\n"
    "  -V, --version       la version\n"
    "\n"
    "Etat de sortie : 0 sortie par Quitter ou par l'ecran de mot de passe,\n"
    "1 terminal inutilisable ou erreur fatale d'un fichier index, 2 mauvais usage,\n"
    "3 dossier de donnees introuvable.\n";

// A usage error: its own line, then where the whole usage is.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "aeroports : %s\nEssayez \u00ab aeroports --help \u00bb.\n", message.c_str());
    return 2;
}

bool is(const char* arg, const char* short_form, const char* long_form) {
    return std::strcmp(arg, short_form) == 0 || std::strcmp(arg, long_form) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The options, before anything takes the terminal. Help and version
    // stand alone beside a -C.
    const char* folder = nullptr;
    std::vector<const char*> others;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-C") == 0) {
            if (i + 1 >= argc) return usage_error("l'option -C attend un dossier");
            folder = argv[++i];
        } else if (std::strncmp(argv[i], "-C", 2) == 0) {
            folder = argv[i] + 2;
        } else {
            others.push_back(argv[i]);
        }
    }
    if (others.size() == 1 && is(others[0], "-h", "--help"))
        return std::fputs(USAGE, stdout) < 0 || std::fflush(stdout) != 0;
    if (others.size() == 1 && is(others[0], "-V", "--version")) {
        std::printf("aeroports (aeroports) %s\n", AEROPORTS_VERSION);
        return std::fflush(stdout) != 0;
    }
    if (!others.empty()) return usage_error(std::string("argument inattendu : ") + others[0]);
    // The data folder becomes the current one before anything reads a file:
    // the lock, the journal and every file of the set then follow.
    DataFolder data;
    std::string problem;
    if (!data_folder_enter(folder, data, problem)) {
        std::fprintf(stderr, "aeroports : %s\n", problem.c_str());
        return 3;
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
