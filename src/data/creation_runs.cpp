// The three creation runs of the creation menu. Each shows a "Traitement"
// window in slot 1 while it works, then replaces it with a "Resultat" window
// that gives the index counts or the error. A run replaces all its files
// together at its end, or none of them (see run_files.h).
#include "data/creation.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_palette.h"
#include "data/builders.h"
#include "data/folder_access.h"
#include "data/output_file.h"
#include "data/run_files.h"
#include "index/index.h"
#include "windows/windows.h"

namespace {

// Frame of a window, columns left..right and rows top..bottom.
struct Frame {
    int left, right, top, bottom;
};

// Opens the progress window and makes sure it is on the screen before the
// work starts.
void show_progress(const Frame& f) {
    window_open(1, f.left, f.right, f.top, f.bottom, "Traitement", 0);
    window_add_line("En cours...", 1, 0, 1);
    console_present();
}

// How a run's files ended.
enum class RunFiles {
    replaced,     // all the new files in place
    unchanged,    // a file could not be read or written: the old files stay
    unfinished,   // decided, but not every file could be put in place yet
    busy,         // another process runs a creation in the folder: nothing done
    refused,      // the folder's lock file cannot be used: nothing done
    strangers,    // another user's file under a name the run writes: nothing replaced
};

// The frame of the "Erreur" window of a run that could not start.
constexpr Frame REFUSAL_FRAME = {38, 79, 2, 5};
// That of a run stopped by files not the user's own: a line a name.
constexpr Frame STRANGERS_FRAME = {20, 79, 2, 4};
constexpr size_t STRANGERS_SHOWN = 6;

// The names that stopped the last run (what folder_strangers or
// run_files_strangers told), for its window.
std::vector<std::string> stopped_by;

bool refusal(RunFiles how) { return how == RunFiles::busy || how == RunFiles::refused || how == RunFiles::strangers; }

// Closes the progress window and opens the result window in its place (the
// "Erreur" window when the run could not start).
void open_result(const Frame& f, RunFiles how) {
    window_close(1);
    if (refusal(how)) {
        Frame r = how == RunFiles::strangers ? STRANGERS_FRAME : REFUSAL_FRAME;
        if (how == RunFiles::strangers) r.bottom += static_cast<int>(std::min(stopped_by.size(), STRANGERS_SHOWN));
        window_open(1, r.left, r.right, r.top, r.bottom, "Erreur", 0);
        window_add_line(" ", 1, 0, 1);
        return;
    }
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

// A fatal index error during a run, turned into an exception so that the
// run can drop its files and the program go on.
struct RunFileError {};

[[noreturn]] void throw_run_error(int, long) { throw RunFileError{}; }

// Does a run's work with its files replaced together at the end. On a
// failure nothing is replaced, the temporary files are gone, and the screen
// is as it was before the work (the fatal error's message, written at the
// cursor, is taken back).
RunFiles run_work(const std::function<void()>& work) {
    // The folder's lock, exclusive for the whole run and released at its
    // end, whichever way it ends.
    FolderLockHold hold;
    switch (folder_write_begin(hold.lock)) {
        case FolderAccess::granted: break;
        case FolderAccess::busy: return RunFiles::busy;
        case FolderAccess::unusable: return RunFiles::refused;
        case FolderAccess::incoherent: return RunFiles::unchanged;
        case FolderAccess::strangers: stopped_by = folder_strangers(); return RunFiles::strangers;
    }
    std::vector<unsigned char> screen(2 * CONSOLE_WIDTH * CONSOLE_HEIGHT);
    console_save_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT, screen.data());
    const int cursor_x = console_cursor_x();
    const int cursor_y = console_cursor_y();
    const IndexFatalHook previous = index_set_fatal_hook(throw_run_error);
    RunFiles result = RunFiles::replaced;
    try {
        work();
        const int committed = run_files_commit();
        result = committed == 1 ? RunFiles::replaced : committed == 0 ? RunFiles::unchanged : RunFiles::unfinished;
        if (committed == 0 && !run_files_strangers().empty()) {
            stopped_by = run_files_strangers();
            result = RunFiles::strangers;
        }
    } catch (const RunFileError&) {
        run_files_abandon();
        console_restore_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT, screen.data());
        console_move_cursor(cursor_x, cursor_y);
        result = RunFiles::unchanged;
    }
    index_set_fatal_hook(previous);
    return result;
}

// The lines of a run whose files could not be written (a full disk, the
// file size limit, an I/O error): red on light grey, centred, then the
// colours of a failed creation.
void add_file_error(RunFiles how) {
    console_set_colors(COLORS_ERROR);
    if (how == RunFiles::strangers) {
        for (size_t i = 0; i < stopped_by.size() && i < STRANGERS_SHOWN; ++i)
            window_add_line(stopped_by[i].c_str(), 1, 0, 1);
        console_set_colors(COLORS_PLAIN);
        return;
    }
    if (how == RunFiles::busy || how == RunFiles::refused) {
        window_add_line(how == RunFiles::busy ? FOLDER_BUSY_TEXT : FOLDER_LOCK_UNUSABLE_TEXT, 1, 0, 1);
        console_set_colors(COLORS_PLAIN);
        return;
    }
    window_add_line("Erreur disque", 1, 0, 1);
    window_add_line(how == RunFiles::unfinished ? "termine au demarrage" : "fichiers inchanges", 1, 0, 1);
    console_set_colors(COLORS_PLAIN);
}

}  // namespace

void run_airport_creation() {
    show_progress({65, 79, 2, 6});
    int built = 0, codes = 0, states = 0, countries = 0;
    const RunFiles written = run_work([&] {
        built = build_airport_file(STATION_LIST_FILE);
        // The indexes are rebuilt whatever the file builder gave: a previous
        // "aeroports.txt" is indexed again when the station list is missing.
        // A new one still waits under its temporary name.
        const std::string text = built ? output_temp_name(AIRPORT_FILE) : std::string(AIRPORT_FILE);
        codes = build_code_index(text.c_str());
        states = build_airport_state_index(text.c_str());
        countries = build_airport_country_index(text.c_str());
    });
    open_result({50, 79, 2, 7}, written);
    if (written != RunFiles::replaced) {
        add_file_error(written);
    } else if (built) {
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
    int built = 0, states = 0;
    const RunFiles written = run_work([&] {
        built = build_state_file(STATION_LIST_FILE);
        const std::string text = built ? output_temp_name(STATE_FILE) : std::string(STATE_FILE);
        states = build_state_index(text.c_str());
    });
    open_result({53, 79, 2, 5}, written);
    if (written != RunFiles::replaced) {
        add_file_error(written);
    } else if (built) {
        window_add_line("Fichier cree", 0, 0, 1);
        add_count_line(states, "entrees d'index etats");
    } else {
        add_creation_error();
    }
}

void run_country_creation() {
    show_progress({60, 79, 2, 6});
    int countries = 0;
    const RunFiles written = run_work([&] { countries = build_country_index(COUNTRY_FILE); });
    open_result({48, 79, 2, 5}, written);
    if (written != RunFiles::replaced) {
        add_file_error(written);
    } else if (countries == -1) {
        window_add_line("Erreur: fichier introuvable", 0, 0, 1);
    } else {
        window_add_line("Fichier cree", 0, 0, 1);
        add_count_line(countries, "entrees d'index pays");
    }
}
