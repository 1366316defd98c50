// The windows of the three creation runs of the creation menu. Each shows a
// "Traitement" window in slot 1 while it works, then replaces it with a
// "Resultat" window that gives the index counts or the error. The run's work
// (lock, recovery, builders, commit) is creation_run's: a run replaces all
// its files together at its end, or none of them (see run_files.h).
#include "shell/creation_screens.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "console/console.h"
#include "console/console_palette.h"
#include "data/creation_work.h"
#include "windows/window_layout.h"
#include "windows/windows.h"

namespace {

// Opens the progress window and makes sure it is on the screen before the
// work starts.
void show_progress(const WindowFrame& f) {
    window_open_frame(INPUT_SLOT, f, "Traitement", 0);
    window_add_line("En cours...", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
    console_present();
}

// The frame of the "Erreur" window of a run that could not start.
constexpr WindowFrame REFUSAL_FRAME = {38, 79, 2, 5};
// That of a run whose lock file cannot be used: its text, then its mend.
constexpr WindowFrame LOCK_REFUSAL_FRAME = {20, 79, 2, 6};
// That of a run stopped by files not the user's own: a line a name.
constexpr WindowFrame STRANGERS_FRAME = {20, 79, 2, 4};
constexpr size_t STRANGERS_SHOWN = 6;
// The progress window of the airport and the state runs.
constexpr WindowFrame PROGRESS_FRAME = {65, 79, 2, 6};

// The texts that several result windows give.
const char* const FILES_UNCHANGED = "fichiers inchanges";
const char* const STATE_KEYS = "entrees d'index etats";
const char* const COUNTRY_KEYS = "entrees d'index pays";

bool refusal(CreationOutcome how) {
    return how == CreationOutcome::busy || how == CreationOutcome::taken || how == CreationOutcome::refused ||
           how == CreationOutcome::strangers;
}

// Does the run's work. On a run stopped by an index's fatal error the screen
// is put back as it was before the work (the error's message, written at the
// cursor, is taken back).
CreationResult run_on_screen(CreationSet set) {
    std::vector<unsigned char> screen(2 * CONSOLE_WIDTH * CONSOLE_HEIGHT);
    console_save_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT, screen.data());
    const int cursor_x = console_cursor_x();
    const int cursor_y = console_cursor_y();
    CreationOrder order;
    order.set = set;
    const CreationResult run = creation_run(order);
    if (run.stopped) {
        console_restore_box(1, 1, CONSOLE_WIDTH, CONSOLE_HEIGHT, screen.data());
        console_move_cursor(cursor_x, cursor_y);
    }
    return run;
}

// Closes the progress window and opens the result window in its place (the
// "Erreur" window when the run could not start).
void open_result(const WindowFrame& f, const CreationResult& run) {
    window_close(INPUT_SLOT);
    if (refusal(run.outcome)) {
        WindowFrame r = run.outcome == CreationOutcome::strangers ? STRANGERS_FRAME
                        : run.outcome == CreationOutcome::refused ? LOCK_REFUSAL_FRAME
                                                                  : REFUSAL_FRAME;
        if (run.outcome == CreationOutcome::strangers)
            r.bottom += static_cast<int>(std::min(run.strangers.size(), STRANGERS_SHOWN));
        window_open_frame(INPUT_SLOT, r, "Erreur", 0);
        window_add_line(" ", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        return;
    }
    window_open_frame(INPUT_SLOT, f, "Resultat", 0);
}

// The lines of a run whose files could not be written (a full disk, the
// file size limit, an I/O error): red on light grey, centred, then the
// colours of a failed creation.
void add_file_error(const CreationResult& run) {
    console_set_colors(COLORS_ERROR);
    if (run.outcome == CreationOutcome::strangers) {
        for (size_t i = 0; i < run.strangers.size() && i < STRANGERS_SHOWN; ++i)
            window_add_line(run.strangers[i].c_str(), LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_PLAIN);
        return;
    }
    if (run.outcome == CreationOutcome::busy || run.outcome == CreationOutcome::taken ||
        run.outcome == CreationOutcome::refused) {
        window_add_line(folder_lock_text(run.lock_status), LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        const std::string cause = folder_lock_cause(run.lock_status, run.lock_error);
        if (run.outcome == CreationOutcome::refused && !cause.empty())
            window_add_line(cause.c_str(), LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_PLAIN);
        return;
    }
    if (run.outcome == CreationOutcome::lock_lost) {
        window_add_line("Verrou remplace", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        window_add_line(FILES_UNCHANGED, LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_PLAIN);
        return;
    }
    window_add_line("Erreur disque", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
    window_add_line(run.outcome == CreationOutcome::unfinished ? "termine au demarrage" : FILES_UNCHANGED, LINE_CENTRED,
                    LINE_PLAIN, INPUT_SLOT);
    console_set_colors(COLORS_PLAIN);
}

// One count of a result window: "<count> <text>".
struct CountLine {
    int count;
    const char* what;
};

// The result lines of a text file's run: "Fichier cree" and its index counts,
// left-aligned and not selectable; or, when its builder failed, the failure
// lines, red on light grey, centred.
void add_built(int built, std::initializer_list<CountLine> counts) {
    if (!built) {
        console_set_colors(COLORS_ERROR);
        window_add_line("Erreur de", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        window_add_line("creation", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_PLAIN);
        return;
    }
    window_add_line("Fichier cree", LINE_FROM_LEFT, LINE_PLAIN, INPUT_SLOT);
    for (const CountLine& c : counts) {
        char text[80];
        std::snprintf(text, sizeof text, "%d %s", c.count, c.what);
        window_add_line(text, LINE_FROM_LEFT, LINE_PLAIN, INPUT_SLOT);
    }
}

// A run between its windows: the progress window while it works, then the
// result window, which holds the error of a run not replaced. true when the
// run replaced its files: its result lines are then the caller's.
bool run_in_windows(CreationSet set, const WindowFrame& progress, const WindowFrame& result, CreationResult& run) {
    show_progress(progress);
    run = run_on_screen(set);
    open_result(result, run);
    if (run.outcome == CreationOutcome::replaced) return true;
    add_file_error(run);
    return false;
}

}  // namespace

void run_airport_creation() {
    CreationResult run;
    if (!run_in_windows(CreationSet::airports, PROGRESS_FRAME, {50, 79, 2, 7}, run)) return;
    const CreationCounts& c = run.counts;
    add_built(c.airport_file,
              {{c.code_keys, "entrees d'index OACI"}, {c.state_keys, STATE_KEYS}, {c.country_keys, COUNTRY_KEYS}});
}

void run_state_creation() {
    CreationResult run;
    if (!run_in_windows(CreationSet::states, PROGRESS_FRAME, {53, 79, 2, 5}, run)) return;
    add_built(run.counts.state_file, {{run.counts.state_index, STATE_KEYS}});
}

void run_country_creation() {
    CreationResult run;
    if (!run_in_windows(CreationSet::countries, {60, 79, 2, 6}, {48, 79, 2, 5}, run)) return;
    if (run.counts.country_index == -1)
        window_add_line("Erreur: fichier introuvable", LINE_FROM_LEFT, LINE_PLAIN, INPUT_SLOT);
    else
        add_built(1, {{run.counts.country_index, COUNTRY_KEYS}});
}
