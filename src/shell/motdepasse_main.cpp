// aeroports-motdepasse: sets the password of aeroports, writing the setting
// file "aeroports.conf" in the current directory.
//
// On a terminal it asks for the password twice without echo; otherwise it
// reads one line from standard input. Exit status: 0 stored, 2 refused (not
// exactly 8 letters or digits, or a confirmation that differs, or arguments),
// 1 when the setting cannot be computed or written.
#include "shell/password_setting.h"

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* PROGRAM = "aeroports-motdepasse";

// The version comes from project(... VERSION ...) in CMakeLists.txt alone.
#ifndef AEROPORTS_VERSION
#error "AEROPORTS_VERSION is set by CMakeLists.txt"
#endif
constexpr size_t LINE_ROOM = 64;  // bytes kept of a typed line; longer ones are refused anyway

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

// One line of standard input, without its end; at most LINE_ROOM - 1 bytes are
// kept, *length counts them all. Returns false at end of input with nothing read.
bool read_line(char* line, size_t* length) {
    size_t n = 0;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t r = read(STDIN_FILENO, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        any = true;
        if (c == '\n') break;
        if (n < LINE_ROOM - 1) line[n] = c;
        ++n;
    }
    if (n > 0 && n < LINE_ROOM && line[n - 1] == '\r') --n;
    *length = n;
    return any;
}

// Asks on the terminal without echo.
bool ask_quietly(const char* prompt, char* line, size_t* length) {
    say(prompt);
    struct termios quiet = saved_termios;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) echo_off = 1;
    const bool got = read_line(line, length);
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

int run() {
    char first[LINE_ROOM] = {};
    char again[LINE_ROOM] = {};
    size_t first_len = 0;
    size_t again_len = 0;
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_termios) == 0;
    if (terminal) {
        install_handlers();
        ask_quietly("Nouveau mot de passe (8 lettres ou chiffres) : ", first, &first_len);
        if (valid(first, first_len)) ask_quietly("Confirmez le mot de passe : ", again, &again_len);
    } else {
        read_line(first, &first_len);
    }

    int status = 0;
    if (!valid(first, first_len)) {
        status = refuse("le mot de passe doit compter exactement 8 lettres ou chiffres (A-Z, a-z, 0-9).");
    } else if (terminal && (again_len != first_len || sodium_memcmp(first, again, PASSWORD_LENGTH) != 0)) {
        status = refuse("les deux saisies different.");
    } else {
        PasswordSetting setting{};
        std::string problem;
        if (!password_setting_make(first, &setting)) {
            say("aeroports-motdepasse : impossible de calculer l'empreinte du mot de passe (memoire insuffisante ?).\n");
            status = 1;
        } else if (!password_setting_write(PASSWORD_SETTING_FILE, setting, &problem)) {
            const std::string text = std::string(PROGRAM) + " : impossible d'ecrire " + PASSWORD_SETTING_FILE +
                                     " : " + problem + ".\n";
            say(text.c_str());
            status = 1;
        } else {
            const std::string text = std::string("Mot de passe enregistre dans ") + PASSWORD_SETTING_FILE + ".\n";
            say(text.c_str());
        }
    }
    sodium_memzero(first, sizeof first);
    sodium_memzero(again, sizeof again);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (aeroports) %s\n", PROGRAM, AEROPORTS_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc > 1) {
        // Asked for, the usage goes to standard output; after a wrong
        // argument, to standard error with status 2.
        const bool help = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0);
        const char* usage =
            "Usage : aeroports-motdepasse\n"
            "  Definit le mot de passe d'aeroports dans aeroports.conf (dossier courant).\n"
            "  Sur un terminal, le mot de passe est demande deux fois sans echo ;\n"
            "  sinon il est lu sur une ligne de l'entree standard.\n"
            "  Le mot de passe compte exactement 8 lettres ou chiffres.\n"
            "  --version affiche la version.\n";
        if (!help) {
            say(usage);
            return 2;
        }
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!password_crypto_ready()) {
        say("aeroports-motdepasse : la bibliotheque libsodium ne peut pas etre initialisee.\n");
        return 1;
    }
    return run();
}
