// The three creation runs of the creation menu. Each shows a "Traitement"
// window in slot 1 while it works, then replaces it with a "Resultat" window
// that gives the index counts or the error.
#include "data/creation.h"

#include <cstdio>

#include "console/console.h"
#include "data/builders.h"
#include "windows/windows.h"

namespace {

constexpr int COLORS_ERROR = 0x74;  // red on light grey
constexpr int COLORS_PLAIN = 0x07;  // light grey on black

// Frame of a window, columns left..right and rows top..bottom.
struct Frame {
    int left, right, top, bottom;
};

// Opens the progress window and makes sure it is on the screen before the
// work starts.
void show_progress(const Frame& f) {
    window_open(1, f.left, f.right, f.top, f.bottom, "Traitement", 0);
    window_add_line("En cours...", 1, 0, 1);
    console_pause(0);  // presents the display
}

// Closes the progress window and opens the result window in its place.
void open_result(const Frame& f) {
    window_close(1);
    window_open(1, f.left, f.right, f.top, f.bottom, "Resultat", 0);
}

// One left-aligned, non-selectable result line "<count> <text>".
void add_count_line(int count, const char* what) {
    char text[80];
    std::snprintf(text, sizeof text, "%d %s", count, what);
    window_add_line(text, 0, 0, 1);
}

// The failure lines of a file builder, red on light grey, centred.
void add_creation_error() {
    console_set_colors(COLORS_ERROR);
    window_add_line("Erreur de", 1, 0, 1);
    window_add_line("creation", 1, 0, 1);
    console_set_colors(COLORS_PLAIN);
}

}  // namespace

void run_airport_creation() {
    show_progress({65, 79, 2, 6});
    int built = build_airport_file(STATION_LIST_FILE);
    // The indexes are rebuilt whatever the file builder gave: a previous
    // "aeroports.txt" is indexed again when the station list is missing.
    int codes = build_code_index(AIRPORT_FILE);
    int states = build_airport_state_index(AIRPORT_FILE);
    int countries = build_airport_country_index(AIRPORT_FILE);
    open_result({50, 79, 2, 7});
    if (built) {
        window_add_line("Fichier cree", 0, 0, 1);
        add_count_line(codes, "entrees d'index OACI");
        add_count_line(states, "entrees d'index etats");
        add_count_line(countries, "entrees d'index pays");
    } else {
        add_creation_error();
    }
}

void run_state_creation() {
    show_progress({65, 79, 2, 6});
    int built = build_state_file(STATION_LIST_FILE);
    int states = build_state_index(STATE_FILE);
    open_result({53, 79, 2, 5});
    if (built) {
        window_add_line("Fichier cree", 0, 0, 1);
        add_count_line(states, "entrees d'index etats");
    } else {
        add_creation_error();
    }
}

void run_country_creation() {
    show_progress({60, 79, 2, 6});
    int countries = build_country_index(COUNTRY_FILE);
    open_result({48, 79, 2, 5});
    if (countries == -1) {
        window_add_line("Erreur: fichier introuvable", 0, 0, 1);
    } else {
        window_add_line("Fichier cree", 0, 0, 1);
        add_count_line(countries, "entrees d'index pays");
    }
}
