// The shared object "aeroports-translit.so" (translit.h): the one place
// that calls ICU. Only its one function is exported.
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstring>
#include <memory>
#include <string>

#include "importer/translit.h"

namespace {

// Made once, on the first name: creating it costs some 160 million
// instructions, each name then some 90 thousand. Null when ICU cannot make
// it.
const icu::Transliterator* transliterator() {
    static const std::unique_ptr<icu::Transliterator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    return made.get();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) long aeroports_translit(const char* utf8, size_t size, char* out,
                                                                          size_t capacity) {
    const icu::Transliterator* t = transliterator();
    if (!t) return -1;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8, static_cast<int32_t>(size)));
    t->transliterate(text);
    text.toUpper(icu::Locale::getRoot());
    std::string latin;
    text.toUTF8String(latin);
    if (latin.size() <= capacity) std::memcpy(out, latin.data(), latin.size());
    return static_cast<long>(latin.size());
}
