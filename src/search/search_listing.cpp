// The listing of all airports in slot 1, grouped by country and state, with
// a total per state, per country and for all countries.
#include "search/search_screen_support.h"

#include "windows/windows.h"

namespace {

constexpr int LIST_SLOT = 1;

void add(const std::string& text, int centred) { window_add_line(text.c_str(), centred, 0, LIST_SLOT); }

// The heading name of a state: "non trouve" when the index does not hold it,
// and also after the missing-files window when "etats.txt" is missing.
std::string state_heading_name(const StateGroup& state) {
    if (state.name_status == QUERY_FOUND) return state.name;
    if (state.name_status == QUERY_FILE_MISSING) show_missing_files(3, 1);
    return "non trouve";
}

// The heading name of a country, as lookup_country_name gives it.
std::string country_heading_name(const CountryGroup& country) {
    switch (country.name_status) {
        case QUERY_FOUND: return country.name;
        case QUERY_NOT_FOUND: return " ";
        case QUERY_FILE_MISSING: break;
    }
    return shown_name(" \n");
}

}  // namespace

void list_all_airports() {
    status_bar_show(SEARCH_STATUS_BAR);
    AirportListing listing;
    if (query_all_airports(listing) == QUERY_FILE_MISSING) {
        show_missing_files(LIST_SLOT, 0);
        return;
    }
    window_open(LIST_SLOT, 33, 78, 2, 23, "Listing de tous les aeroports", 1);
    for (const CountryGroup& country : listing.countries) {
        add(format_text("Pays: %s", country_heading_name(country).c_str()), 1);
        for (const StateGroup& state : country.states) {
            if (state.in_state)
                add(format_text("Etat: %s (%s)", state_heading_name(state).c_str(), state.state), 0);
            for (const AirportLine& airport : state.airports) add(airport_entry(airport), 1);
            if (state.in_state) {
                add(format_text("Total pour l'etat: %d", static_cast<int>(state.airports.size())), 0);
                add(" ", 1);
            }
        }
        add(format_text("Total pour le pays: %d", country.total), 1);
        add(" ", 1);
    }
    // An empty airport file lists nothing but its total.
    add(format_text("Total tous pays: %d", listing.total), 0);
}
