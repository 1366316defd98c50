// What the search screens share inside this folder: the input fields, the
// leaving rule after a missing-files window, and text helpers.
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"
#include "queries/listing_reader.h"
#include "search/search_frames.h"
#include "search/search_screens.h"
#include "search/search_texts.h"

// How the reading of a field ended.
enum FieldEnd {
    FIELD_ENTER,   // Enter with the field full
    FIELD_LEFT,    // F12 (back at the main menu) or TAB (after window_next): leave the screen
    FIELD_ESCAPE,  // Escape, where the field takes it: leave the screen, windows as they are
};

// What a field accepts.
enum FieldKeys {
    FIELD_LETTERS,             // A-Z
    FIELD_LETTERS_AND_DIGITS,  // A-Z and 0-9
};

// Reads up to size characters into text (NUL-terminated) at the cursor,
// which stands on the field's first cell in the field colours: accepted keys
// are written there, Backspace blanks the cell before the cursor, Enter ends
// a full field. F12 returns to the main menu and TAB runs
// window_next_leaving_screen; both give FIELD_LEFT. Escape gives
// FIELD_ESCAPE when escape_leaves, else it is ignored like every other key.
FieldEnd read_field(char* text, int size, FieldKeys keys, bool escape_leaves);

// Closes the previous answer in slot 2 before a new one, and with it a
// missing-files window left in slot 3, which the answer would lie under:
// its frame, redrawn whenever a window is activated, would cut through the
// new answer.
void close_answer_windows();

// Refuses a query: its "Erreur" answer in slot 2 (the previous answer
// closed), then slot 1 closed for the next pass.
void refuse_query(const char* message);

// The folder's shared lock for one query of a screen: its lookups and the
// drawing of what they found, so that a creation run of another process
// never replaces the files in between (see store/folder_access.h). Taken by
// the constructor, released at the end of the scope. ok is false when the
// folder cannot be read now (a creation runs in another process and kept it
// for the whole wait, or it holds files that could not be made whole): an
// "Erreur" window in slot then says so (slot 2: the previous answer closed
// first and slot 1 after, as refuse_query does). The missing-files window
// lets the lock go while the screens it runs wait for keys.
class ScreenQueryLock {
public:
    explicit ScreenQueryLock(int slot);
    ~ScreenQueryLock();
    ScreenQueryLock(const ScreenQueryLock&) = delete;
    ScreenQueryLock& operator=(const ScreenQueryLock&) = delete;
    bool ok;  // the query may go on
};

// F12 in a screen: the shell's return to the main menu.
void search_return_to_main_menu();
// The keys that leave a screen's input: F12 (back to the main menu) and TAB
// (window_next_leaving_screen). true when code was one of them and has been
// acted on.
bool input_left_by(CommandCode code);

// The missing-files window; true when the caller must leave (as
// lookup_airport_by_code's leave, search_screens.h).
bool show_missing_files_for_screen(int slot, int which);

// The text shown for a state name that a query answered with status: the
// name, or "non trouve" (after the missing-files window in slot 3 when
// "etats.txt" is missing; leave as above).
std::string state_name_text(QueryStatus status, const std::string& name, bool& leave);
// The text shown for a country name that a query answered with status: the
// name, or a blank when it is not found or "pays.txt" is missing.
std::string country_name_text(QueryStatus status, const std::string& name);

// Writes the groups of a country into slot as the listing reads them, from
// the step after the country's heading to the country's end (left in step):
// a real state's heading, the entries, then its total and a blank line.
// false when a missing-files window asks the screen to leave.
bool write_listing_groups(ListingReader& reader, ListingStep& step, int slot);

// printf into a std::string.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
