// The listing of all airports in slot 1, grouped by country and state, with
// a total per state, per country and for all countries. The lines go to the
// window as the airport file is read: the listing holds one line of the file
// at a time, and the window its lines (window_store.h).
#include "search/search_screen_support.h"

#include "windows/windows.h"

namespace {

constexpr int LIST_SLOT = INPUT_SLOT;

void add(const std::string& text, int centred) { window_add_line(text.c_str(), centred, LINE_PLAIN, LIST_SLOT); }

}  // namespace

void list_all_airports() {
    status_bar_show(SEARCH_STATUS_BAR);
    const ScreenQueryLock lock(LIST_SLOT);
    if (!lock.ok) return;
    ListingReader reader;
    if (listing_open_every_country(reader) == QUERY_FILE_MISSING) {
        show_missing_files(LIST_SLOT, MISSING_AIRPORT_FILES);
        return;
    }
    window_open_frame(LIST_SLOT, SEARCH_LISTING_FRAME, "Listing de tous les aeroports", 1);
    ListingStep step;
    for (listing_next(reader, step); step.kind == LISTING_COUNTRY; listing_next(reader, step)) {
        add(search_country_line(country_name_text(step.name_status, step.name)), LINE_CENTRED);
        if (!write_listing_groups(reader, step, LIST_SLOT)) return;
        add(format_text("Total pour le pays: %d", step.count), LINE_CENTRED);
        add(" ", LINE_CENTRED);
    }
    // An empty airport file lists nothing but its total.
    add(format_text("Total tous pays: %d", step.count), LINE_FROM_LEFT);
}
