// The name files: where the fields of a line of "etats.txt" and of
// "pays.txt" stand.
//
// "etats.txt" has one line per section of the station list: state code (the
// country code's blanks for a country without states), a blank, the
// section's name in 18 characters, a blank, the country code: 24 characters.
// "pays.txt" has one line per country: its name, a blank and its code, the
// code being the line's last two characters. Their indexes take the keys
// that builders.h describes.
#pragma once

#include "data/text_lines.h"

inline constexpr LineColumn STATE_CODE_COLUMN = {0, 2};
inline constexpr LineColumn STATE_NAME_COLUMN = {3, 18};
inline constexpr int COUNTRY_LINE_TAIL = 3;  // the blank and the code after a country's name
