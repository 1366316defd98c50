// The transliteration of names through ICU ("Any-Latin; Latin-ASCII", then
// capitals), the one part of the importer that loads ICU. It lives in a
// shared object of its own, "aeroports-translit.so", beside the importer's
// program, which opens it on the first name that needs it; programs that
// link the part in (the tests) call it directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The object's file name, in the folder of the program that opens it.
inline constexpr const char* TRANSLIT_OBJECT = "aeroports-translit.so";
// The one function it exports, by that name.
inline constexpr const char* TRANSLIT_FUNCTION = "aeroports_translit";

extern "C" {
// utf8 transliterated and in capitals, as UTF-8 into out (capacity bytes,
// no terminating zero): its length, which may be more than capacity (then
// call again with room enough), or -1 when ICU cannot make the
// transliterator (its data missing).
long aeroports_translit(const char* utf8, size_t size, char* out, size_t capacity);
}

// The same into latin. False when ICU cannot make the transliterator. When
// the object cannot be opened, says so on the standard error and ends the
// process with TRANSLIT_MISSING_STATUS: a name is never folded without it.
bool translit_latin_ascii(std::string_view utf8, std::string& latin);

// The exit status then: another failure than a file missing or not written.
inline constexpr int TRANSLIT_MISSING_STATUS = 4;
