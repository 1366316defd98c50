// The name files: where the fields of a line of "etats.txt" and of
// "pays.txt" stand, and the helpers that read and write their lines.
//
// "etats.txt" has one line per section of the station list: state code (the
// country code's blanks for a country without states), a blank, the
// section's name in 18 characters, a blank, the country code: 24 characters.
// "pays.txt" has one line per country: its name, a blank and its code, the
// code being the line's last two characters, 88 characters at the most with
// the newline. Their indexes take the keys that builders.h describes.
#pragma once

#include <string>
#include <string_view>

#include "data/text_lines.h"

inline constexpr LineColumn STATE_CODE_COLUMN = {0, 2};
inline constexpr LineColumn STATE_NAME_COLUMN = {3, 18};
// Written here; read as the two characters before the newline, wherever
// they stand.
inline constexpr LineColumn STATE_COUNTRY_COLUMN = {22, 2};
inline constexpr int STATE_LINE_LENGTH = 24;  // characters before the newline

inline constexpr int COUNTRY_LINE_TAIL = 3;   // the blank and the code after a country's name
inline constexpr int COUNTRY_CODE_WIDTH = 2;  // the code, the last two characters before the newline
inline constexpr int COUNTRY_LINE_MAX = 88;   // characters of a line at the most, its newline included
inline constexpr int COUNTRY_NAME_MAX = COUNTRY_LINE_MAX - COUNTRY_LINE_TAIL - 1;  // 84

// The fields of one state line, NUL-terminated, blanks kept as stored.
struct StateLine {
    char state[STATE_CODE_COLUMN.width + 1];  // state code, blanks for a country without states
    char name[STATE_NAME_COLUMN.width + 1];   // the section's name, 18 characters
    char country[COUNTRY_CODE_WIDTH + 1];     // the two characters before the newline
};

// The fields of the line text (its newline, if any, at the end). The content
// ends before the newline or at a NUL; a column past it reads as blanks.
void state_line_parse(const char* text, int length, StateLine& out);

// The state line of state, name and country, each cut to its column's width
// and padded with blanks: 24 characters and the newline.
void format_state_line(std::string_view state, std::string_view name, std::string_view country,
                       char out[STATE_LINE_LENGTH + 1]);

// The fields of one country line.
struct CountryLine {
    std::string name;                   // the content without its last 3 characters (empty when that is all)
    char code[COUNTRY_CODE_WIDTH + 1];  // the two characters before the newline, NUL-terminated
};

// The fields of the line text (its newline, if any, at the end), whose
// content ends before the newline or at a NUL; a code character that the
// content lacks reads as a blank.
void country_line_parse(const char* text, int length, CountryLine& out);

// Appends the country line of name and code to out: name cut to 84
// characters, a blank, code cut or padded to 2 characters, the newline.
void format_country_line(std::string_view name, std::string_view code, std::string& out);
