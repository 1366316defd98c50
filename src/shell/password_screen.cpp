// The password screen and the first start (see password_screen.h).
#include "shell/password_screen.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "console/key_bytes.h"
#include "windows/window_layout.h"
#include "windows/windows.h"

#include <sodium.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* WINDOW_TITLE = "TARVELLIONDRASKOPEN";
constexpr const char* STATUS_HINT = "< F12 > - Quitter";
constexpr const char* PROMPT = "Entrez le mot de passe :";
constexpr const char* WRONG_PASSWORD = "MOT DE PASSE INCORRECT";
constexpr const char* NEW_PROMPT = "Nouveau mot de passe :";
constexpr const char* CONFIRM_PROMPT = "Confirmez le mot de passe :";
constexpr const char* RULE_HINT = "8 lettres ou chiffres";
constexpr const char* REFUSED_LENGTH = "IL FAUT 8 LETTRES OU CHIFFRES";
constexpr const char* REFUSED_DIFFERENT = "LES DEUX SAISIES DIFFERENT";
constexpr const char* SAVED = "Mot de passe enregistre";
// How long the first start shows that the new password was stored before the
// program goes on to the main menu.
constexpr int SAVED_PAUSE_MS = 1200;

constexpr int TYPED_MAX = 24;  // characters that can be typed (and echoed)
constexpr int ENTRY_ROW = 11;  // screen row of the stars

enum EntryEnd { ENTRY_ENTER, ENTRY_LEFT };

// One typed entry: the first 8 characters and how many were typed.
struct Entry {
    char stored[PASSWORD_LENGTH];  // the first characters typed, in their case
    int count;                     // characters typed, 0..24
};

void wipe(Entry& e) {
    sodium_memzero(e.stored, sizeof e.stored);
    e.count = 0;
}

// Drops the keys typed ahead, up to a paste: a pasted password is typed
// whole, each character through the rules of the entry.
void discard_typed_ahead() {
    while (console_key_waiting() && !console_key_pasted()) console_read_key();
}

bool letter_or_digit(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'); }

// The column where a centred line of slot 0 starts, as the window layer
// places it: the stars go under the first letter of the prompt.
int prompt_column(const char* prompt) {
    const Window& w = window_slots[MENU_SLOT];
    const int span = w.right - w.left;
    const int len = static_cast<int>(std::char_traits<char>::length(prompt));
    return len < span ? w.left + 1 + (span - len) / 2 : w.left + 1;
}

// Draws the whole screen: desktop, status bar, the window with its lines;
// the large cursor waits at the start of the entry. Without a prompt the
// window only shows the message, with the cursor hidden.
void draw_window(const char* message, const char* prompt, const char* hint) {
    window_close(MENU_SLOT);
    console_set_background(DESKTOP_BACKGROUND);
    console_blank_box(1, 1, 80, 25);
    console_set_colors(COLORS_TEXT);
    status_bar_show(STATUS_HINT);
    window_open(MENU_SLOT, 20, 60, 7, 14, WINDOW_TITLE, 1);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    window_add_line(message, LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    if (!prompt) {
        console_show_cursor(0);
        return;
    }
    window_add_line(prompt, LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    if (hint) {
        window_add_line(" ", LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
        window_add_line(hint, LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
    }
    console_show_cursor(1);
    console_move_cursor(prompt_column(prompt), ENTRY_ROW);
}

// The key loop of one entry. Keys typed ahead are discarded: those that came
// while the window was drawn, and after each key those that came with it or
// while it was read. The discard follows each key rather than preceding the
// next one so that the last echo reaches the screen only in the wait for the
// next key: a key typed once the star is seen is never lost. Nothing here
// counts idle time, so the screen saver never starts.
EntryEnd read_entry(Entry& e) {
    e.count = 0;
    discard_typed_ahead();
    for (;;) {
        const int b = console_read_key();
        // An extended key is read whole; the second byte of a 0-prefixed key
        // goes with the type-ahead.
        const int code = b == KEY_PREFIX_EXTENDED ? console_read_key() : -1;
        discard_typed_ahead();
        if (letter_or_digit(b)) {
            if (e.count < TYPED_MAX) {
                if (e.count < PASSWORD_LENGTH) e.stored[e.count] = static_cast<char>(b);
                console_write_char('*');
                ++e.count;
            }
        } else if (b == KEY_BYTE_BACKSPACE) {
            if (e.count > 0) {
                --e.count;
                const int x = console_cursor_x();
                const int y = console_cursor_y();
                console_blank_box(x - 1, y, x - 1, y);
            }
        } else if (b == KEY_BYTE_CTRL_E || (b == KEY_PREFIX_EXTENDED && code == KEY_CODE_F12)) {
            console_set_colors(COLORS_PLAIN);
            return ENTRY_LEFT;
        } else if (b == KEY_BYTE_ENTER) {
            return ENTRY_ENTER;
        }
        // Anything else is ignored.
    }
}

// Ends the process with status 1: the console left blank, the message shown
// on standard error once the terminal is restored.
[[noreturn]] void fatal(const std::string& message) {
    console_set_colors(COLORS_PLAIN);
    console_clear_all();
    console_echo_on_exit(message.c_str());
    std::exit(1);
}

// The last lines of every message about the setting. Each line stays under
// 80 columns, so that nothing wraps on the console.
std::string how_to_set(const PasswordPlace& place) {
    if (place.kind == PLACE_USER)
        return "Pour definir le mot de passe, lancez aeroports-motdepasse --utilisateur\n(il ecrit " + place.path +
               ").\n";
    return std::string(
               "Pour definir le mot de passe, lancez aeroports-motdepasse dans ce dossier\n"
               "(il ecrit ") +
           PASSWORD_SETTING_FILE + ").\n";
}

// The setting's file as an absolute path, for a message read after the run.
std::string full_path(const PasswordPlace& place) {
    if (place.kind == PLACE_USER || place.path.empty() || place.path[0] == '/') return place.path;
    char here[4096];
    return ::getcwd(here, sizeof here) ? std::string(here) + "/" + place.path : place.path;
}

// Where the first start's window says the new password went.
const char* saved_where(const PasswordPlace& place) {
    return place.kind == PLACE_USER ? "dans votre reglage personnel" : "dans le dossier des donnees";
}

}  // namespace

int password_prompt(const PasswordSetting& setting) {
    bool failed = false;
    for (;;) {
        draw_window(failed ? WRONG_PASSWORD : " ", PROMPT, nullptr);
        Entry e{};
        if (read_entry(e) == ENTRY_LEFT) {
            wipe(e);
            return PASSWORD_LEFT;
        }
        const int ok = e.count == PASSWORD_LENGTH && password_setting_matches(setting, e.stored, e.count);
        wipe(e);
        if (ok) return PASSWORD_ACCEPTED;
        failed = true;
    }
}

int password_first_start(const PasswordPlace& place, PasswordSetting* out) {
    const char* message = " ";
    for (;;) {
        draw_window(message, NEW_PROMPT, RULE_HINT);
        Entry first{};
        if (read_entry(first) == ENTRY_LEFT) {
            wipe(first);
            return PASSWORD_LEFT;
        }
        if (first.count != PASSWORD_LENGTH) {
            wipe(first);
            message = REFUSED_LENGTH;
            continue;
        }
        draw_window(" ", CONFIRM_PROMPT, RULE_HINT);
        Entry again{};
        const EntryEnd end = read_entry(again);
        const bool same = end == ENTRY_ENTER && again.count == PASSWORD_LENGTH &&
                          sodium_memcmp(first.stored, again.stored, PASSWORD_LENGTH) == 0;
        wipe(again);
        if (end == ENTRY_LEFT) {
            wipe(first);
            return PASSWORD_LEFT;
        }
        if (!same) {
            wipe(first);
            message = REFUSED_DIFFERENT;
            continue;
        }
        PasswordSetting setting{};
        const int made = password_setting_make(first.stored, &setting);
        wipe(first);
        if (!made) fatal("aeroports: impossible de calculer l'empreinte du mot de passe (memoire insuffisante ?).\n");
        std::string problem;
        if (!password_setting_store(place, setting, &problem))
            fatal("aeroports: impossible d'enregistrer le mot de passe dans " + place.path + " :\n  " + problem +
                  ".\n" + how_to_set(place));
        if (out) *out = setting;
        // Where, in full, once the program ends and the terminal is back.
        console_echo_on_exit(("aeroports: mot de passe enregistre dans " + full_path(place) + "\n").c_str());
        // The user has just typed it twice: in at once, once told it is kept.
        draw_window(SAVED, nullptr, nullptr);
        window_add_line(saved_where(place), LINE_CENTRED, LINE_PLAIN, MENU_SLOT);
        console_pause(SAVED_PAUSE_MS);
        return PASSWORD_ACCEPTED;
    }
}

int password_screen() {
    if (!password_crypto_ready()) fatal("aeroports: la bibliotheque libsodium ne peut pas etre initialisee.\n");
    PasswordSetting setting{};
    std::string problem;
    const PasswordPlace place = password_setting_locate(nullptr);
    const int status = password_setting_load(place, &setting, &problem);
    if (status == SETTING_MISSING) return password_first_start(password_new_setting_place(), nullptr);
    const std::string shown = place.kind == PLACE_USER ? place.path : PASSWORD_SETTING_FILE;
    if (status == SETTING_UNSAFE) {
        // As ssh does for a private key that others may change: refused,
        // with why and the command that mends it.
        const size_t cut = problem.find('\n');
        fatal("aeroports: le fichier de reglage " + shown + " n'est pas protege :\n  " + problem.substr(0, cut) +
              ".\nLe reglage est ignore : un autre utilisateur a pu y mettre son mot de passe.\n" +
              "Pour corriger : " + (cut == std::string::npos ? std::string() : problem.substr(cut + 1)) + "\n" +
              "Le fichier n'a pas ete modifie.\n");
    }
    if (status != SETTING_OK) {
        const char* what = status == SETTING_UNREADABLE ? "ne peut pas etre lu" : "est mal forme";
        fatal("aeroports: le fichier de reglage " + shown + " " + what + " :\n  " + problem +
              ".\nLe fichier n'a pas ete modifie.\n" + how_to_set(place));
    }
    return password_prompt(setting);
}
