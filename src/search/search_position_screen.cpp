// The search by GPS position: a position typed into a mask of degrees,
// minutes and hemispheres, and the three nearest airports with their
// distances.
#include "search/search_screen_support.h"

#include <vector>

#include "commands/commands.h"
#include "console/console.h"
#include "console/console_palette.h"
#include "queries/airport_text.h"
#include "queries/nearest.h"
#include "windows/windows.h"

namespace {

constexpr int MASK_ROW = 5;
constexpr int DEGREE_SIGN = 248;

// The column of each input position of the mask (0 where a position is a
// fixed byte of the text and never an input position; 15 is past the end).
constexpr int MASK_COLUMN[16] = {0, 46, 47, 0, 50, 51, 53, 0, 57, 58, 59, 0, 62, 63, 65, 66};

// The character that position takes for the key, or 0 when it refuses it.
char accepted_at(int position, CommandCode key, const char text[16]) {
    const bool digit = key >= '0' && key <= '9';
    switch (position) {
        case 1: return digit && key <= '8' ? static_cast<char>(key) : 0;
        case 2:
        case 5:
        case 10:
        case 13: return digit ? static_cast<char>(key) : 0;
        case 4:
        case 12: return digit && key <= '5' ? static_cast<char>(key) : 0;
        case 6: return key == 'N' || key == 'S' ? static_cast<char>(key) : 0;
        case 8: return key == '0' || key == '1' ? static_cast<char>(key) : 0;
        case 9: return digit && (text[8] == '0' || key <= '7') ? static_cast<char>(key) : 0;
        case 14: return key == 'E' || key == 'W' ? static_cast<char>(key) : key == 'O' ? 'W' : 0;
        default: return 0;
    }
}

// The input position after the one at position (the fixed bytes filled).
int advance(int position, char text[16]) {
    switch (position) {
        case 2: text[3] = ' '; return 4;
        case 6: text[7] = '\0'; return 8;
        case 10: text[11] = ' '; return 12;
        default: return position + 1;
    }
}

// The input position before position, over the fixed bytes.
int step_back(int position) { return position == 4 || position == 8 || position == 12 ? position - 2 : position - 1; }

void draw_mask() {
    console_move_cursor(46, MASK_ROW);
    console_printf("  %c   '       %c   '", DEGREE_SIGN, DEGREE_SIGN);
    console_set_colors(COLORS_FIELD);
    console_blank_box(46, MASK_ROW, 47, MASK_ROW);
    console_blank_box(50, MASK_ROW, 51, MASK_ROW);
    console_blank_box(53, MASK_ROW, 53, MASK_ROW);
    console_blank_box(57, MASK_ROW, 59, MASK_ROW);
    console_blank_box(62, MASK_ROW, 63, MASK_ROW);
    console_blank_box(65, MASK_ROW, 65, MASK_ROW);
    console_show_cursor(1);
    console_move_cursor(46, MASK_ROW);
}

// Reads the position into text; true on Enter with the mask complete, false
// when the screen is left (F12 or TAB).
bool read_position(char text[16]) {
    text[0] = '0';
    int position = 1;
    for (;;) {
        const CommandCode key = read_command();
        if (key == CMD_ENTER) {
            if (position == 15) return true;
        } else if (key == CMD_BACKSPACE) {
            if (position > 1) {
                position = step_back(position);
                const int x = MASK_COLUMN[position];
                console_blank_box(x, MASK_ROW, x, MASK_ROW);
            }
        } else if (input_left_by(key)) {
            return false;
        } else if (char c = accepted_at(position, key, text)) {
            text[position] = c;
            console_write_char(static_cast<unsigned char>(c));
            position = advance(position, text);
            console_move_cursor(MASK_COLUMN[position], MASK_ROW);
        }
    }
}

// Writes the answer of one of the three places into slot 2. false when a
// missing-files window asks the screen to leave.
bool show_near_airport(const NearAirport* near) {
    window_add_line(" ", LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
    bool leave = false;
    const LookupResult found =
        near ? lookup_airport_by_code(near->airport.code, leave) : LookupResult{QUERY_NOT_FOUND, std::string()};
    if (leave) return false;
    if (found.status != QUERY_FOUND) {
        window_add_line("Reference d'aeroport incomplete", LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
        return true;
    }
    // The line the scan measured, even when the index leads to another line
    // with the same code: name, position and distance then belong together.
    const AirportLine& airport = near->airport;
    // The state's name is looked up first: its missing-files window may
    // send the screen away before anything more is written.
    std::string state_part;
    if (airport_in_state(airport)) {
        const std::string state = state_name_shown(lookup_state_name(airport.state, airport.country, leave));
        if (leave) return false;
        state_part = "\t" + search_state_line(state, airport.state);
    }
    const std::string country = country_name_shown(lookup_country_name(airport.country));
    window_add_line((search_country_line(country) + state_part).c_str(), LINE_FROM_LEFT, LINE_PLAIN, ANSWER_SLOT);
    window_add_line(airport_name(airport).c_str(), LINE_CENTRED, LINE_PLAIN, ANSWER_SLOT);
    window_add_line(
        format_text("Position: %s Distance: %4u km", airport_position(airport).c_str(), near->distance).c_str(),
        LINE_FROM_LEFT, LINE_PLAIN, ANSWER_SLOT);
    return true;
}

// The scan of the screen: the three airports nearest to the typed position,
// nearest first, each with the line it measured and its distance; an empty
// list after the missing-files window (or for a file without lines).
std::vector<NearAirport> nearest_three(const PositionText& query) {
    std::vector<NearAirport> nearest;
    if (query_nearest(parse_position(query), 3, nearest) == QUERY_FILE_MISSING) {
        show_missing_files_for_screen(ANSWER_SLOT, MISSING_AIRPORT_FILES);
        nearest.clear();
    }
    return nearest;
}

}  // namespace

void search_by_position() {
    status_bar_show(SEARCH_STATUS_BAR);
    window_open_frame(INPUT_SLOT, SEARCH_INPUT_FRAME, "Recherche par position", 1);
    window_add_line("Entrez la position GPS:", LINE_CENTRED, LINE_PLAIN, INPUT_SLOT);
    draw_mask();

    PositionText query{};
    if (!read_position(query.bytes)) return;
    query.bytes[15] = '\0';

    {
        const ScreenQueryLock lock(ANSWER_SLOT);
        if (!lock.ok) return;  // the menu again, under the "Erreur" window
        const std::vector<NearAirport> nearest = nearest_three(query);
        if (nearest.empty()) return;

        close_answer_windows();
        const std::string title = format_text("Resultats pour %s %s", query.bytes, query.bytes + 8);
        window_open_frame(ANSWER_SLOT, SEARCH_LIST_FRAME, title.c_str(), 0);
        for (size_t i = 0; i < 3; ++i)
            if (!show_near_airport(i < nearest.size() ? &nearest[i] : nullptr)) return;
    }

    // Slot 2, then the menu, then a fresh start of this screen, which the
    // loop that runs the screens makes once this one has returned.
    window_next();
    window_next();
    window_next_leaving_screen();
}
