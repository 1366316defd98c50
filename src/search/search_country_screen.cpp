// The search by country: a country code, and the country's airports listed
// in slot 2 by state, with a total per state and for the country, written
// as the airport file is read.
#include "search/search_screen_support.h"

#include "console/console.h"
#include "console/console_palette.h"
#include "windows/windows.h"

namespace {

void add(const std::string& text, int centred) { window_add_line(text.c_str(), centred, LINE_PLAIN, ANSWER_SLOT); }

}  // namespace

void search_by_country() {
    for (;;) {
        status_bar_show(SEARCH_STATUS_BAR);
        window_open_frame(INPUT_SLOT, SEARCH_INPUT_FRAME, "Recherche par pays", 1);
        window_add_line(" ", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        window_add_line(SEARCH_COUNTRY_PROMPT, LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
        console_set_colors(COLORS_FIELD);
        console_blank_box(66, 5, 67, 5);
        console_show_cursor(1);
        console_move_cursor(66, 5);

        char code[3];
        if (read_field(code, 2, FIELD_LETTERS, false) != FIELD_ENTER) return;

        const ScreenQueryLock lock(ANSWER_SLOT);
        if (!lock.ok) continue;
        ListingReader reader;
        const QueryStatus status = listing_open_country(reader, code);
        if (status == QUERY_FILE_MISSING) {
            show_missing_files(ANSWER_SLOT, MISSING_AIRPORT_FILES);
            return;
        }
        if (status == QUERY_NOT_FOUND) {
            refuse_query(SEARCH_COUNTRY_NOT_FOUND);
            continue;
        }
        close_answer_windows();
        // The country's name as the listing's heading found it; the lines
        // go to the window as they are read.
        ListingStep step;
        listing_next(reader, step);
        const std::string name = country_name_text(step.name_status, step.name);
        window_open_frame(ANSWER_SLOT, SEARCH_LIST_FRAME, search_list_title(name).c_str(), 1);
        if (!write_listing_groups(reader, step, ANSWER_SLOT)) return;
        add(format_text("Total pour %s: %d", name.c_str(), step.count), LINE_CENTRED);
        return;
    }
}
