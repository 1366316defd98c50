// The search by state: a country code, then (when the country has states)
// a state code, and the state's airports listed in slot 2 with their total.
#include "search/search_screen_support.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "store/file_set.h"
#include "data/text_lines.h"
#include "queries/airport_text.h"
#include "queries/lookups.h"
#include "windows/windows.h"

// Asks for a country and a state, then lists that state's airports in the answer window. Each pass
// of the loop rebuilds the input window: a refused query starts another pass, while a finished
// answer, a leaving key or a missing-files window returns. The folder is locked separately for the
// country check and for the listing, never while a field waits for keys.
void search_by_state() {
    for (;;) {
        status_bar_show(SEARCH_STATUS_BAR);
        window_open_frame(INPUT_SLOT, SEARCH_INPUT_FRAME, "Recherche par etat", 1);
        window_add_line(SEARCH_COUNTRY_PROMPT, LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_show_cursor(1);
        console_set_colors(COLORS_FIELD);
        console_blank_box(66, 4, 67, 4);
        console_move_cursor(66, 4);

        char country[3];
        // Escape leaves from this field only; the state field passes false and ignores it.
        const FieldEnd country_end = read_field(country, 2, FIELD_LETTERS, true);
        if (country_end != FIELD_ENTER) return;

        {
            // The block ends this lock before the state field is read, so a user who pauses there
            // does not hold up a creation run.
            const ScreenQueryLock lock(ANSWER_SLOT);
            if (!lock.ok) continue;
            if (!country_has_states(country)) {
                // country_has_states is false both for an unknown code and for a country without
                // states; the lookup's status chooses between the two messages.
                refuse_query(lookup_country_name(country).status == QUERY_NOT_FOUND ? SEARCH_COUNTRY_NOT_FOUND
                                                                                    : "Le pays ne comporte aucun etat");
                continue;
            }
            // read_field left the field colours in force, and the country line must not be drawn
            // in them.
            console_set_colors(COLORS_TEXT);
            window_add_line(search_country_line(country_name_shown(lookup_country_name(country))).c_str(), LINE_CENTRED,
                            LINE_PLAIN, INPUT_SLOT);
        }
        window_add_line("Entrez le code etat:   ", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_FIELD);
        // The country prompt is on row 4, and two lines have been added since, so this field is on
        // row 6.
        console_blank_box(66, 6, 67, 6);

        char state[3];
        if (read_field(state, 2, FIELD_LETTERS, false) != FIELD_ENTER) return;

        const ScreenQueryLock lock(ANSWER_SLOT);
        if (!lock.ok) continue;
        if (!text_file_exists(AIRPORT_FILE)) {
            window_close(ANSWER_SLOT);
            show_missing_files(ANSWER_SLOT, MISSING_AIRPORT_FILES);
            // Returns instead of looping, because the window_next calls have already brought the
            // search screen back.
            return;
        }
        ListingReader reader;
        const QueryStatus status = listing_open_state(reader, country, state);
        if (status == QUERY_NOT_FOUND) {
            refuse_query("Etat non trouve");
            continue;
        }
        // Must come before state_name_text, whose missing-files window opens in slot 3 and would
        // be closed by a later call.
        close_answer_windows();
        if (status == QUERY_FILE_MISSING) {
            show_missing_files(ANSWER_SLOT, MISSING_AIRPORT_FILES);
            return;
        }
        // The state's heading, then its airports as they are read.
        ListingStep step;
        listing_next(reader, step);
        bool leave = false;
        const std::string name = state_name_text(step.name_status, step.name, leave);
        // Another screen may have answered in slot 2 meanwhile; opening the list would overwrite
        // it.
        if (leave) return;
        window_open_frame(ANSWER_SLOT, SEARCH_LIST_FRAME, search_list_title(name).c_str(), 1);
        // The first step that is not an airport ends the loop and carries the total: after 3
        // airports its count gives "Total pour l'etat: 3".
        for (listing_next(reader, step); step.kind == LISTING_AIRPORT; listing_next(reader, step))
            window_add_line(airport_entry(step.airport).c_str(), LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
        window_add_line(search_state_total(step.count).c_str(), LINE_FROM_LEFT, LINE_PLAIN, ANSWER_SLOT);
        return;
    }
}
