// aeroports-motdepasse: sets the password of aeroports, writing its setting
// where the program reads it (see password_setting.h): the data folder's
// "aeroports.conf" when it is the user's own, else the user's own setting,
// and for a first setting where the program's first start would put it;
// --dossier-donnees or --utilisateur chooses.
//
// On a terminal it asks for the password twice without echo; otherwise it
// reads one line from standard input. Exit status: 0 stored (and for --help
// and --version), 2 refused (not exactly 8 letters or digits, a line too
// long, a confirmation that differs, or arguments), 1 when the setting
// cannot be computed or written.
#include "store/data_folder.h"
#include "password/password_setting.h"

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* PROGRAM = "aeroports-motdepasse";
constexpr size_t LINE_ROOM = 64;  // bytes of a line read at most, its end included; longer ones are refused

const char USAGE[] =
    "Usage : aeroports-motdepasse [OPTION]\n"
    "Definit le mot de passe d'aeroports, la ou aeroports le lit : aeroports.conf\n"
    "du dossier de donnees s'il est a vous, sinon votre reglage personnel\n"
    "($XDG_CONFIG_HOME/aeroports/aeroports.conf, ~/.config/aeroports/aeroports.conf\n"
    "par defaut) ; un premier mot de passe va dans le dossier de donnees s'il est a\n"
    "vous et modifiable, sinon dans votre reglage personnel.\n"
    "Sur un terminal, le mot de passe est demande deux fois sans echo ;\n"
    "sinon il est lu sur une ligne de l'entree standard.\n"
    "Le mot de passe compte exactement 8 lettres ou chiffres.\n"
    "\n"
    "Options :\n"
    "  -C DOSSIER          le dossier de donnees (sinon AEROPORTS_DONNEES,\n"
    "                      sinon le dossier courant)\n"
    "  --dossier-donnees   ecrit aeroports.conf du dossier de donnees\n"
    "  --utilisateur       ecrit votre reglage personnel\n"
    "  -h, --help          cette aide\n"
    "  -V, --version       la version\n"
    "\n"
    "Etat de sortie : 0 enregistre, 1 ecriture impossible, 2 refuse,\n"
    "3 dossier de donnees introuvable.\n";

// The terminal settings to put back, and whether echo is off now. Read by the
// signal handler, so only plain data.
struct termios saved_termios;
volatile sig_atomic_t echo_off = 0;

const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void restore_echo() {
    if (echo_off) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        echo_off = 0;
    }
}

// Puts the echo back, then lets the signal do what it does by default. Only
// async-signal-safe calls.
void on_signal(int sig) {
    const bool was_off = echo_off != 0;
    restore_echo();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Back here only after a stop (SIGTSTP) and a continue: echo off again.
    struct sigaction again {};
    again.sa_handler = on_signal;
    sigemptyset(&again.sa_mask);
    sigaction(sig, &again, nullptr);
    if (was_off) {
        struct termios quiet = saved_termios;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) echo_off = 1;
    }
}

void install_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : handled_signals) sigaction(sig, &sa, nullptr);
}

void say(const char* text) {
    const size_t n = std::strlen(text);
    ssize_t ignored = write(STDERR_FILENO, text, n);
    (void)ignored;
}

// One line of standard input, without its end, into line (LINE_ROOM bytes).
// Reading stops after LINE_ROOM - 1 bytes without a line end: the rest of a
// longer line, or of an input that has no line end at all (/dev/zero), is
// never read, and *too_long says so. Returns false at end of input with
// nothing read.
bool read_line(char* line, size_t* length, bool* too_long) {
    size_t n = 0;
    bool any = false;
    *too_long = false;
    for (;;) {
        char c;
        const ssize_t r = read(STDIN_FILENO, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        any = true;
        if (c == '\n') break;
        if (n == LINE_ROOM - 1) {
            *too_long = true;
            break;
        }
        line[n++] = c;
    }
    if (n > 0 && line[n - 1] == '\r') --n;
    *length = n;
    return any;
}

// Drops what is left of a line typed on the terminal, so that the shell
// never reads it as a command.
void drop_typed_rest() { tcflush(STDIN_FILENO, TCIFLUSH); }

// Asks on the terminal without echo.
bool ask_quietly(const char* prompt, char* line, size_t* length, bool* too_long) {
    say(prompt);
    struct termios quiet = saved_termios;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) echo_off = 1;
    const bool got = read_line(line, length, too_long);
    if (*too_long) drop_typed_rest();
    restore_echo();
    say("\n");
    return got;
}

int refuse(const char* why) {
    std::string text = std::string(PROGRAM) + " : refuse : " + why + "\nRien n'a ete modifie.\n";
    say(text.c_str());
    return 2;
}

bool valid(const char* line, size_t length) {
    return length == PASSWORD_LENGTH && password_text_valid(line, static_cast<int>(length));
}

int run(const PasswordPlace& place, const std::string& shown) {
    char first[LINE_ROOM] = {};
    char again[LINE_ROOM] = {};
    size_t first_len = 0;
    size_t again_len = 0;
    bool too_long = false;
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_termios) == 0;
    if (terminal) {
        install_handlers();
        ask_quietly("Nouveau mot de passe (8 lettres ou chiffres) : ", first, &first_len, &too_long);
        if (!too_long && valid(first, first_len))
            ask_quietly("Confirmez le mot de passe : ", again, &again_len, &too_long);
    } else {
        read_line(first, &first_len, &too_long);
    }

    int status = 0;
    if (too_long) {
        status = refuse("ligne trop longue : le mot de passe compte exactement 8 lettres ou chiffres (A-Z, a-z, 0-9).");
    } else if (!valid(first, first_len)) {
        status = refuse("le mot de passe doit compter exactement 8 lettres ou chiffres (A-Z, a-z, 0-9).");
    } else if (terminal && (again_len != first_len || sodium_memcmp(first, again, PASSWORD_LENGTH) != 0)) {
        status = refuse("les deux saisies different.");
    } else {
        PasswordSetting setting{};
        std::string problem;
        // The setting in place is replaced, never read; one that others
        // could change is said to be so once the new one is in.
        struct stat old_file;
        std::string exposure;
        if (lstat(place.path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
            exposure = password_setting_exposure(old_file.st_mode, old_file.st_nlink, place.path.c_str(), nullptr);
        if (!password_setting_make(first, &setting)) {
            say("aeroports-motdepasse : impossible de calculer l'empreinte du mot de passe (memoire insuffisante ?).\n");
            status = 1;
        } else if (!password_setting_store(place, setting, &problem)) {
            const std::string text = std::string(PROGRAM) + " : impossible d'ecrire " + shown + " : " + problem + ".\n";
            say(text.c_str());
            status = 1;
        } else {
            std::string text = "Mot de passe enregistre dans " + shown + ".\n";
            if (!exposure.empty())
                text += "L'ancien " + shown + " n'etait pas protege :\n  " + exposure +
                        ".\nLe nouveau est un fichier neuf, modifiable par vous seul (droits 0600).\n";
            // The data folder's own file is read first: this one waits behind it.
            if (place.kind == PLACE_USER && password_setting_locate(nullptr).kind == PLACE_DATA_FOLDER)
                text += std::string("Attention : aeroports lit d'abord ") + PASSWORD_SETTING_FILE +
                        " du dossier de donnees, qui est a vous.\n";
            say(text.c_str());
        }
    }
    sodium_memzero(first, sizeof first);
    sodium_memzero(again, sizeof again);
    return status;
}

// Writes text whole on standard output; false when it cannot (a closed pipe).
bool print(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A usage error: its own line, then where the whole usage is.
int usage_error(const std::string& message) {
    say((std::string(PROGRAM) + " : " + message + "\nEssayez \u00ab " + PROGRAM + " --help \u00bb.\n").c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))
        return print(USAGE) ? 0 : 1;
    if (argc == 2 && (std::strcmp(argv[1], "-V") == 0 || std::strcmp(argv[1], "--version") == 0))
        return print((std::string(PROGRAM) + " (aeroports) " + AEROPORTS_VERSION + "\n").c_str()) ? 0 : 1;
    const char* folder = nullptr;
    int chosen = -1;  // the place asked for, or -1
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-C") {
            if (i + 1 >= argc) return usage_error("l'option -C attend un dossier");
            folder = argv[++i];
        } else if (arg.rfind("-C", 0) == 0 && arg.size() > 2) {
            folder = argv[i] + 2;
        } else if (arg == "--dossier-donnees" || arg == "--utilisateur") {
            const int kind = arg == "--utilisateur" ? PLACE_USER : PLACE_DATA_FOLDER;
            if (chosen >= 0 && chosen != kind) return usage_error("--dossier-donnees et --utilisateur s'excluent");
            chosen = kind;
        } else {
            return usage_error("argument inattendu : " + arg);
        }
    }
    DataFolder data;
    std::string problem;
    if (!data_folder_enter(folder, data, problem)) {
        say((std::string(PROGRAM) + " : " + problem + "\n").c_str());
        return 3;
    }
    if (!password_crypto_ready()) {
        say("aeroports-motdepasse : la bibliotheque libsodium ne peut pas etre initialisee.\n");
        return 1;
    }
    // Where aeroports reads it; a first one where its first start puts it.
    PasswordPlace place;
    if (chosen >= 0) {
        place = password_place(static_cast<PasswordPlaceKind>(chosen));
    } else {
        place = password_setting_locate(nullptr);
        struct stat st;
        if (place.kind == PLACE_USER && (place.path.empty() || lstat(place.path.c_str(), &st) != 0))
            place = password_new_setting_place();
    }
    if (place.path.empty()) {
        say("aeroports-motdepasse : aucun dossier personnel connu (HOME) : rien n'a ete modifie.\n");
        return 1;
    }
    std::string shown = place.path;
    if (place.kind == PLACE_DATA_FOLDER && !data.name.empty()) shown += " (dossier " + data.name + ")";
    return run(place, shown);
}
