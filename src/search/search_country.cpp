// The search by country: a country code, and the country's airports listed
// in slot 2 by state, with a total per state and for the country.
#include "search/search_screen_support.h"

#include "console/console.h"
#include "windows/windows.h"

namespace {

void add(const std::string& text, int centred) { window_add_line(text.c_str(), centred, 0, 2); }

// Writes the list of the country into slot 2. false when a missing-files
// window asks the screen to leave.
bool write_list(const CountryGroup& group) {
    for (const StateGroup& state : group.states) {
        if (state.in_state) {
            std::string name = state.name;
            if (state.name_status != QUERY_FOUND) {
                name = "non trouve";
                if (state.name_status == QUERY_FILE_MISSING && show_missing_files_for_screen(3, 1)) return false;
            }
            add(format_text("Etat: %s (%s)", name.c_str(), state.state), 0);
        }
        for (const AirportLine& airport : state.airports) add(airport_entry(airport), 1);
        if (state.in_state) {
            add(format_text("Total pour l'etat: %d", static_cast<int>(state.airports.size())), 0);
            add(" ", 1);
        }
    }
    return true;
}

}  // namespace

void search_by_country() {
    for (;;) {
        status_bar_show(SEARCH_STATUS_BAR);
        window_open(1, 33, 78, 3, 7, "Recherche par pays", 1);
        window_add_line(" ", 1, 0, 1);
        window_add_line("Entrez le code pays:   ", 1, 0, 1);
        console_set_colors(COLORS_FIELD);
        console_blank_box(66, 5, 67, 5);
        console_show_cursor(1);
        console_move_cursor(66, 5);

        char code[3];
        if (read_field(code, 2, FIELD_LETTERS, false) != FIELD_ENTER) return;

        CountryGroup group;
        const QueryStatus status = query_country_airports(code, group);
        if (status == QUERY_FILE_MISSING) {
            show_missing_files(2, 0);
            return;
        }
        if (status == QUERY_NOT_FOUND) {
            refuse_query("Pays non trouve");
            continue;
        }
        close_answer_windows();
        const std::string name = shown_name(lookup_country_name(code));
        window_open(2, 33, 78, 9, 23, format_text("Liste pour %s", name.c_str()).c_str(), 1);
        if (!write_list(group)) return;
        add(format_text("Total pour %s: %d", name.c_str(), group.total), 1);
        return;
    }
}
