// The stream buffer form of the printable rule, over an ostream.
#include "cherche/cherche_printable.h"

PrintableBuffer::PrintableBuffer(std::ostream& target, PrintableForm form, const std::vector<std::string>& own)
    : target_(target), form_(form), own_(printable_own_texts(form, own)) {}

// No put area is set, so each character put singly arrives here as its own piece.
PrintableBuffer::int_type PrintableBuffer::overflow(int_type c) {
    // Eof carries no character: nothing is written, yet the call succeeds.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return target_ ? c : traits_type::eof();
}

std::streamsize PrintableBuffer::xsputn(const char* s, std::streamsize n) {
    printable_pieces(std::string_view(s, static_cast<size_t>(n)), form_, own_, [this](std::string_view shown) {
        target_.write(shown.data(), static_cast<std::streamsize>(shown.size()));
    });
    // Counts the bytes taken, not those shown: 0x1b escaped writes four, yet n is 1.
    return target_ ? n : 0;
}

// Nothing is buffered here, so flushing target is enough.
int PrintableBuffer::sync() { return target_.flush() ? 0 : -1; }
