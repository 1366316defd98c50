// The text of a name search made comparable with the names of the files,
// which the importer folded: "zürich", "Zurich" and "ZURICH" are one query.
#pragma once

#include <string>
#include <string_view>

// text as the importer's clean_name folds a name: ASCII capitals, digits,
// blanks and - / . ' ( ) &, every other character a blank, runs of blanks
// one, trimmed. A text in ASCII is folded here, without the importer's
// transliteration (and its library); only a text beyond ASCII goes through
// clean_name.
std::string fold_search_text(std::string_view text);
