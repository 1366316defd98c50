// The listing of all airports in slot 1, grouped by country and state, with
// a total per state, per country and for all countries.
#include "search/search_screen_support.h"

#include "windows/windows.h"

namespace {

constexpr int LIST_SLOT = 1;

void add(const std::string& text, int centred) { window_add_line(text.c_str(), centred, 0, LIST_SLOT); }

}  // namespace

void list_all_airports() {
    status_bar_show(SEARCH_STATUS_BAR);
    const ScreenQueryLock lock(LIST_SLOT);
    if (!lock.ok) return;
    AirportListing listing;
    if (query_all_airports(listing) == QUERY_FILE_MISSING) {
        show_missing_files(LIST_SLOT, 0);
        return;
    }
    window_open(LIST_SLOT, 33, 78, 2, 23, "Listing de tous les aeroports", 1);
    for (const CountryGroup& country : listing.countries) {
        add(format_text("Pays: %s", shown_name(country_name_text(country.name_status, country.name)).c_str()), 1);
        if (!write_state_groups(country.states, LIST_SLOT)) return;
        add(format_text("Total pour le pays: %d", country.total), 1);
        add(" ", 1);
    }
    // An empty airport file lists nothing but its total.
    add(format_text("Total tous pays: %d", listing.total), 0);
}
