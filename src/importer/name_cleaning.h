// Names of the open data set (UTF-8, any script) made into the station
// list's names: ASCII capitals, digits, blanks and a few marks.
#pragma once

#include <string>
#include <string_view>

// The name in ASCII capitals: transliterated to Latin then to ASCII ("Any-
// Latin; Latin-ASCII") and put in capitals, every character but A-Z, 0-9,
// blank and - / . ' ( ) & made a blank, runs of blanks made one, trimmed.
// A name that is ASCII already does not go through the transliteration,
// nor one whose characters the importer's own table holds (latin_ascii.h:
// the same result). Bytes that are not UTF-8 count as characters to blank.
std::string clean_name(std::string_view utf8);

// What clean_name gives, always through the transliteration.
std::string clean_name_by_transliteration(std::string_view utf8);

// What clean_name gives for text that is ASCII (bytes beyond it count as
// characters to blank), without the transliteration.
std::string clean_ascii_name(std::string_view text);

// How many names have gone through the transliteration so far (the ASCII
// ones and those of the table never do through clean_name).
long clean_name_transliterated();

// The first width characters of a cleaned name, trailing blanks dropped.
std::string cut_name(const std::string& name, size_t width);

// A cleaned name as a heading's name, whose first and third characters must
// be capital letters A-Z for the airport file builder to take it as a
// heading: the characters in the way are dropped (leading ones that are not
// capitals, then those that stand third: "LA RIOJA" gives "LARIOJA",
// "(OIL PLATFORMS)" gives "OIL PLATFORMS)"); a name too short for that
// gives fallback instead (whose first and third characters are capitals).
// Cut to the heading width. changed tells whether the name had to change.
std::string heading_name(const std::string& name, const std::string& fallback, bool& changed);
