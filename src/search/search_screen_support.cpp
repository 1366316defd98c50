// The screen-level lookups, the missing-files window and the input fields
// of the search screens.
#include "search/search_screen_support.h"

#include <cstdarg>
#include <cstdio>

#include "commands/commands.h"
#include "commands/shell_state.h"
#include "console/console.h"
#include "store/folder_access.h"
#include "queries/airport_text.h"
#include "queries/lookups.h"
#include "queries/state_country_names.h"
#include "windows/windows.h"

namespace {

// Gives the search screens their keyed fields, error windows, name lookups and folder lock. A
// screen reads a field, holds a ScreenQueryLock for the query, then turns the resulting status
// into text, a refusal or a missing-files window. That window runs other screens through
// window_next, so its caller gets a leave flag and must write nothing more when it is true. The
// ScreenQueryLock objects share one screen_lock, which lets the window free it for the screens it
// runs.
int32_t (*main_menu_return)() = nullptr;

// The folder's lock while a screen's query runs (ScreenQueryLock).
FolderLock screen_lock;

// The "Erreur" window of a query that may not read the folder now.
void refuse_folder(int slot, const char* message) {
    if (slot == ANSWER_SLOT) close_answer_windows();
    window_close(slot);
    window_open_frame(slot, SEARCH_FOLDER_REFUSED_FRAME, SEARCH_ERROR_TITLE, 0);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, slot);
    window_add_line(message, LINE_CENTRED, LINE_PLAIN, slot);
    if (slot == ANSWER_SLOT) window_close(INPUT_SLOT);
}

// What the screens show for a name not found (or whose file is missing).
const char* const NOT_FOUND_COUNTRY = " ";
const char* const NOT_FOUND_STATE = "non trouve";

// Letters count only as 'A' to 'Z', so a code of 'a' is refused; '7' passes only with
// FIELD_LETTERS_AND_DIGITS.
bool accepted(CommandCode code, FieldKeys keys) {
    if (code >= 'A' && code <= 'Z') return true;
    return keys == FIELD_LETTERS_AND_DIGITS && code >= '0' && code <= '9';
}

}  // namespace

void search_set_main_menu_return(int32_t (*action)()) { main_menu_return = action; }

// Only busy, taken and incoherent reach ok = false, once their window is drawn. The other outcomes
// return with ok still true, even where no lock was obtained.
ScreenQueryLock::ScreenQueryLock(int slot) : ok(true) {
    switch (folder_read_begin(screen_lock)) {
        case FolderAccess::granted:
        case FolderAccess::unusable:
        case FolderAccess::unlocked:  // a lock call that failed: the query goes on, as on the command line
        case FolderAccess::strangers: return;
        case FolderAccess::busy: refuse_folder(slot, FOLDER_BUSY_TEXT); break;
        case FolderAccess::taken: refuse_folder(slot, FOLDER_HELD_TEXT); break;
        case FolderAccess::incoherent: refuse_folder(slot, FOLDER_INCOHERENT_TEXT); break;
    }
    ok = false;
}

// Runs after a refusal too, and after show_missing_files_for_screen has let the lock go, so
// screen_lock may hold nothing by then.
ScreenQueryLock::~ScreenQueryLock() { folder_lock_release(screen_lock); }

void search_return_to_main_menu() {
    if (main_menu_return) main_menu_return();
}

void close_answer_windows() {
    window_close(ANSWER_SLOT);
    window_close(MISSING_FILES_SLOT);
}

void refuse_query(const char* message) {
    close_answer_windows();
    window_open_frame(ANSWER_SLOT, SEARCH_SHORT_ANSWER_FRAME, SEARCH_ERROR_TITLE, 0);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
    window_add_line(message, LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
    window_close(INPUT_SLOT);
}

// The key's action has already run when this returns true and may have changed the windows, so the
// caller must return without writing.
bool input_left_by(CommandCode code) {
    if (code == CMD_F12)
        search_return_to_main_menu();
    else if (code == CMD_TAB)
        window_next_leaving_screen();
    else
        return false;
    return true;
}

std::string format_text(const char* format, ...) {
    // Room for 255 characters and the NUL; vsnprintf cuts the rest. With "Etat: %s (%s)", a name
    // of 300 characters keeps its first 249 and the code is lost.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// text needs size + 1 bytes, so a field of 2 takes a char[3]. It stays terminated after each key,
// but is sure to hold size characters only on FIELD_ENTER.
FieldEnd read_field(char* text, int size, FieldKeys keys, bool escape_leaves) {
    int count = 0;
    text[0] = '\0';
    for (;;) {
        const CommandCode code = read_command();
        if (accepted(code, keys)) {
            if (count < size) {
                text[count++] = static_cast<char>(code);
                text[count] = '\0';
                console_write_char(code);
            }
        } else if (code == CMD_BACKSPACE) {
            if (count > 0) {
                // The cursor stands one cell past the last character, hence the - 1; using x, y
                // for both corners makes a box of one cell.
                const int x = console_cursor_x() - 1, y = console_cursor_y();
                console_blank_box(x, y, x, y);
                text[--count] = '\0';
            }
        } else if (code == CMD_ENTER) {
            // Enter on a partly filled field does nothing: with size 2, "F" then Enter keeps
            // reading.
            if (count == size) return FIELD_ENTER;
        } else if (input_left_by(code)) {
            return FIELD_LEFT;
        } else if (code == CMD_ESCAPE && escape_leaves) {
            return FIELD_ESCAPE;
        }
    }
}

bool show_missing_files_for_screen(int slot, int which) {
    // The slot is closed first, so that the window always shows its own
    // lines, over whatever answer it held.
    window_close(slot);
    window_open_frame(slot, SEARCH_MISSING_FILES_FRAME, SEARCH_ERROR_TITLE, 1);
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, slot);
    if (which == MISSING_AIRPORT_FILES)
        window_add_line("Fichier aeroports.txt ou index non trouve", LINE_CENTRED, LINE_PLAIN, slot);
    else if (which == MISSING_STATE_FILE)
        window_add_line("Fichier etats.txt non trouve", LINE_CENTRED, LINE_PLAIN, slot);
    window_add_line("Passez d'abord par le menu de creation.", LINE_CENTRED, LINE_PLAIN, slot);
    // Taken after this window's own lines are written, so that when slot is ANSWER_SLOT they do
    // not count as another screen's answer.
    const int32_t answer_changes = window_slots[ANSWER_SLOT].changes;
    // The screen run again here waits for keys: the lock of the query that
    // found a file missing must not be kept meanwhile.
    const bool locked = screen_lock.fd >= 0 || screen_lock.gate >= 0;
    folder_lock_release(screen_lock);
    for (int i = 0; i < slot; ++i) window_next();
    const bool leave = menu_level != MENU_SEARCH || window_slots[ANSWER_SLOT].changes != answer_changes;
    // Taken again only if it was held on entry; a caller told to leave reads nothing more, so the
    // lock then stays free.
    if (locked && !leave) folder_read_begin(screen_lock);  // the caller goes on reading
    return leave;
}

// Drops the leave result, for callers such as search_by_state that return straight after the
// window in any case.
void show_missing_files(int slot, int which) { show_missing_files_for_screen(slot, which); }

LookupResult lookup_airport_by_code(const char* code, bool& leave) {
    leave = false;
    AirportLine airport;
    LookupResult found{QUERY_NOT_FOUND, std::string()};
    found.status = query_airport(code, airport, found.text);
    // Keeps the promise that text is empty unless the status is QUERY_FOUND, whatever the query
    // wrote there.
    if (found.status != QUERY_FOUND) found.text.clear();
    if (found.status == QUERY_FILE_MISSING) leave = show_missing_files_for_screen(ANSWER_SLOT, MISSING_AIRPORT_FILES);
    return found;
}

namespace {

// The missing-files window of "etats.txt" when status says it is missing;
// true when the caller must leave.
bool state_file_window(QueryStatus status) {
    // The && opens the window only for a missing file; any other status gives false with nothing
    // drawn.
    return status == QUERY_FILE_MISSING && show_missing_files_for_screen(MISSING_FILES_SLOT, MISSING_STATE_FILE);
}

}  // namespace

// Returns "non trouve" even when leave is set, so the caller must test leave before it writes the
// text.
std::string state_name_text(QueryStatus status, const std::string& name, bool& leave) {
    leave = state_file_window(status);
    return status == QUERY_FOUND ? name : NOT_FOUND_STATE;
}

// Opens no window, so it needs no leave flag and the query's lock is kept throughout.
std::string country_name_text(QueryStatus status, const std::string& name) {
    return status == QUERY_FOUND ? name : NOT_FOUND_COUNTRY;
}

LookupResult lookup_state_name(const char* state, const char* country, bool& leave) {
    LookupResult found{QUERY_NOT_FOUND, std::string()};
    found.status = query_state_name(state, country, found.text);
    if (found.status != QUERY_FOUND) found.text.clear();
    leave = state_file_window(found.status);
    return found;
}

LookupResult lookup_country_name(const char* code) {
    LookupResult found{QUERY_NOT_FOUND, std::string()};
    found.status = query_country_name(code, found.text);
    if (found.status != QUERY_FOUND) found.text.clear();
    return found;
}

// Gives the same text as state_name_text but opens no window, since lookup_state_name has already
// shown it.
std::string state_name_shown(const LookupResult& state) {
    return state.status == QUERY_FOUND ? state.text : NOT_FOUND_STATE;
}

std::string country_name_shown(const LookupResult& country) { return country_name_text(country.status, country.text); }

bool write_listing_groups(ListingReader& reader, ListingStep& step, int slot) {
    auto add = [slot](const std::string& text, int centred) {
        window_add_line(text.c_str(), centred, LINE_PLAIN, slot);
    };
    // Remembers from a group's start to its end whether it belongs to a real state; other groups
    // get their entries but no heading or total.
    bool in_state = false;
    // Reads before it tests, so the country heading still in step on entry is skipped and the
    // ending step stays there for the caller.
    for (listing_next(reader, step); step.kind != LISTING_COUNTRY_END && step.kind != LISTING_END;
         listing_next(reader, step)) {
        switch (step.kind) {
            case LISTING_STATE:
                in_state = step.in_state;
                if (in_state) {
                    bool leave = false;
                    const std::string name = state_name_text(step.name_status, step.name, leave);
                    // Stops before the heading is added: the slot may now hold another screen's
                    // answer.
                    if (leave) return false;
                    add(search_state_line(name, step.state), LINE_FROM_LEFT);
                }
                break;
            case LISTING_AIRPORT: add(airport_entry(step.airport), LINE_CENTRED); break;
            case LISTING_STATE_END:
                // A real state with 3 airports thus gives its heading, 3 entries, "Total pour
                // l'etat: 3" and a blank line.
                if (in_state) {
                    add(search_state_total(step.count), LINE_FROM_LEFT);
                    add(" ", LINE_CENTRED);
                }
                break;
            default: break;
        }
    }
    return true;
}
