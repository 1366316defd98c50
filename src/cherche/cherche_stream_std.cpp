// aeroports-cherche's commands onto ostreams: the stream that writes to one,
// and cherche_run over two.
#include "cherche/cherche.h"
#include "cherche/cherche_stream.h"

#include <ostream>

bool ChercheOstream::flush() {
    good_ = static_cast<bool>(target_.flush());
    return good_;
}

void ChercheOstream::take(std::string_view piece) {
    target_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    good_ = static_cast<bool>(target_);
}

int cherche_run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ChercheOstream answer(out), messages(err);
    return cherche_run(args, static_cast<ChercheStream&>(answer), static_cast<ChercheStream&>(messages));
}
