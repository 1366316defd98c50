// The frames of the search screens' windows, which several screens share.
#pragma once

#include "windows/window_layout.h"

// The input window of the four searches that ask for something (slot 1).
constexpr WindowFrame SEARCH_INPUT_FRAME = {33, 78, 3, 7};
// The list under it: a country's or a state's airports, the nearest three (slot 2).
constexpr WindowFrame SEARCH_LIST_FRAME = {33, 78, 9, 23};
// The full listing, over the whole right side (slot 1).
constexpr WindowFrame SEARCH_LISTING_FRAME = {33, 78, 2, 23};
// A short answer of two lines: nothing found, or a query refused (slot 2).
constexpr WindowFrame SEARCH_SHORT_ANSWER_FRAME = {20, 60, 12, 16};
// The answer of the search by code: from row 12 down, one row more for an
// airport in a state.
constexpr int SEARCH_CODE_ANSWER_LEFT = 10;
constexpr int SEARCH_CODE_ANSWER_RIGHT = 70;
constexpr int SEARCH_CODE_ANSWER_TOP = 12;
inline WindowFrame search_code_answer_frame(bool in_state) {
    return {SEARCH_CODE_ANSWER_LEFT, SEARCH_CODE_ANSWER_RIGHT, SEARCH_CODE_ANSWER_TOP, in_state ? 19 : 18};
}
// The "Erreur" window of a folder that may not be read now.
constexpr WindowFrame SEARCH_FOLDER_REFUSED_FRAME = {17, 63, 12, 16};
// The missing-files window: its message, then the way to the creation menu.
constexpr WindowFrame SEARCH_MISSING_FILES_FRAME = {17, 63, 12, 17};
