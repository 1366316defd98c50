// The five search screens of the search menu, and the screen-level lookups
// they share: the queries of src/queries/ and the "Erreur" window that tells
// of a missing data file.
//
// Each screen opens its input window in slot 1 and answers in slot 2 (the
// full listing fills slot 1). The screens and TAB re-enter each other through
// window_next: a screen's last window_next leaves a re-entry to
// window_run_search_screen, which runs the screen again once it has returned.
#pragma once

#include <cstdint>
#include <string>

#include "queries/query_status.h"

// The status bar of the search screens.
inline constexpr const char* SEARCH_STATUS_BAR = "<F12> - Menu Principal    <TAB> - Changer de fenetre";

void search_by_code();
void search_by_country();
void search_by_state();
void search_by_position();
void list_all_airports();

// The F12 action of the screens, which the shell installs (its return to the
// main menu). Until then F12 only leaves the screen.
void search_set_main_menu_return(int32_t (*action)());

// What a lookup found: its status, and its text when found. A blank name
// found is QUERY_FOUND with that blank, never taken for a name not found.
struct LookupResult {
    QueryStatus status;  // QUERY_FOUND, QUERY_NOT_FOUND or QUERY_FILE_MISSING
    std::string text;    // when found: the line or the name; empty otherwise
};

// The airport's line (with its newline); QUERY_NOT_FOUND when the index
// does not hold the code; QUERY_FILE_MISSING after the missing-files window
// (slot 2) when "aeroports.txt" cannot be opened.
//
// leave tells the screen that called it whether it must leave at once: the
// missing-files window ran the search screen again, and that screen was left
// by F12 or changed slot 2 (answered or refused a query of its own), so
// nothing more may be written. false whenever no window was shown.
LookupResult lookup_airport_by_code(const char* code, bool& leave);
// The state's name; QUERY_FILE_MISSING after the missing-files window in
// slot 3 when "etats.txt" cannot be opened (leave as above).
LookupResult lookup_state_name(const char* state, const char* country, bool& leave);
// The country's name; QUERY_FILE_MISSING when "pays.txt" cannot be opened
// (nothing is shown).
LookupResult lookup_country_name(const char* code);

// A state's name as the screens show it: the name found, else "non trouve".
std::string state_name_shown(const LookupResult& state);
// A country's name as the screens show it: the name found, else a blank.
std::string country_name_shown(const LookupResult& country);

// Which file the missing-files window tells of.
constexpr int MISSING_AIRPORT_FILES = 0;  // "aeroports.txt" or its index
constexpr int MISSING_STATE_FILE = 1;     // "etats.txt"

// The "Erreur" window of a missing file in slot 1..3 (which: one of the two
// above), followed by as many window_next as the slot's number, which bring
// the current search screen back.
void show_missing_files(int slot, int which);
