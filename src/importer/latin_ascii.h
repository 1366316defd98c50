// Names beyond ASCII made ASCII without ICU, where a table of our own says
// what the transliteration "Any-Latin; Latin-ASCII" gives: most names of
// the data set beyond ASCII are Latin letters with accents.
#pragma once

#include <string>
#include <string_view>

// utf8 as text for clean_ascii_name: each character of the table as the
// transliteration makes it, in capitals (one it leaves beyond ASCII a
// blank), a combining accent after an ASCII letter, or after accents after
// one, dropped. False when a character is beyond the table, an accent
// follows anything else or the bytes are not UTF-8: the name then needs
// the transliteration itself.
bool latin_ascii(std::string_view utf8, std::string& out);
