// The search by OACI code: a code typed in slot 1, the airport shown in
// slot 2, and the next code asked for, until F12 or TAB.
#include "search/search_screen_support.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "queries/airport_text.h"
#include "windows/windows.h"

namespace {

// Shows the airport of line in slot 2. false when a missing-files window
// asks the screen to leave.
bool show_airport(const std::string& line, const std::string& title) {
    AirportLine airport;
    airport_line_parse(line.data(), static_cast<int>(line.size()), airport);
    const bool in_state = airport_in_state(airport);
    window_open_frame(ANSWER_SLOT, search_code_answer_frame(in_state), title.c_str(), 0);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
    window_add_line(search_country_line(country_name_shown(lookup_country_name(airport.country))).c_str(),
                    LINE_FROM_LEFT, LINE_PLAIN, ANSWER_SLOT);
    if (in_state) {
        bool leave = false;
        const std::string state = state_name_shown(lookup_state_name(airport.state, airport.country, leave));
        if (leave) return false;
        window_add_line(search_state_line(state, airport.state).c_str(), LINE_FROM_LEFT, LINE_PLAIN, ANSWER_SLOT);
    }
    window_add_line(airport_name(airport).c_str(), LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
    window_add_line(("Position: " + airport_position(airport)).c_str(), LINE_FROM_LEFT, LINE_PLAIN, ANSWER_SLOT);
    return true;
}

}  // namespace

void search_by_code() {
    for (;;) {
        status_bar_show(SEARCH_STATUS_BAR);
        window_open_frame(INPUT_SLOT, SEARCH_INPUT_FRAME, "Recherche par OACI", 1);
        window_add_line(" ", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        window_add_line("Entrez le code OACI:     ", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_FIELD);
        console_blank_box(65, 5, 68, 5);
        console_move_cursor(65, 5);
        console_show_cursor(1);

        char code[5];
        if (read_field(code, 4, FIELD_LETTERS_AND_DIGITS, false) != FIELD_ENTER) return;

        const ScreenQueryLock lock(ANSWER_SLOT);
        if (!lock.ok) continue;
        close_answer_windows();
        const std::string title = format_text("Resultat pour %s", code);
        bool leave = false;
        const LookupResult found = lookup_airport_by_code(code, leave);
        if (found.status == QUERY_NOT_FOUND) {
            window_open_frame(ANSWER_SLOT, SEARCH_SHORT_ANSWER_FRAME, title.c_str(), 0);
            window_add_line(" ", LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
            window_add_line("Aucun aeroport trouve", LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
        } else if (found.status == QUERY_FILE_MISSING) {
            // The missing-files window has run this screen again, and it
            // has been left.
            return;
        } else if (!show_airport(found.text, title)) {
            return;
        }
        window_close(INPUT_SLOT);
    }
}
