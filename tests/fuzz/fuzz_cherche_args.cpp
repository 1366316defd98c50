// Feeds arbitrary command lines to aeroports-cherche's argument reader: the
// bytes split at NULs into words. A line that is accepted names a command
// with arguments of the right form (three files and some types for an
// import), and a position inside the globe; a line that is refused says why.
#include "cherche/cherche_args.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool capitals(const std::string& text, size_t length, bool digits) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!(c >= 'A' && c <= 'Z') && !(digits && c >= '0' && c <= '9')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    ChercheRequest request;
    std::string error;
    if (!cherche_parse_arguments(args, request, error)) {
        require(!error.empty());
        return 0;
    }
    if (request.help || request.version) return 0;
    require(!request.quiet || request.command == CHERCHE_CREATE || request.command == CHERCHE_IMPORT);
    require(!request.force || request.command == CHERCHE_IMPORT);
    require(request.count >= 1 && request.count <= CHERCHE_NEAREST_MAX);
    switch (request.command) {
        case CHERCHE_CODE: require(capitals(request.code, 4, true)); break;
        case CHERCHE_STATE: require(capitals(request.state, 2, false)); [[fallthrough]];
        case CHERCHE_COUNTRY: require(capitals(request.country, 2, false)); break;
        case CHERCHE_POSITION:
            require(request.position.latitude >= -324000 && request.position.latitude <= 324000);
            require(request.position.longitude >= -648000 && request.position.longitude <= 648000);
            break;
        case CHERCHE_NAME: require(!request.text.empty()); break;
        case CHERCHE_LISTING:
        case CHERCHE_CREATE: break;
        case CHERCHE_IMPORT: require(request.files.size() == 3 && !request.types.empty()); break;
        case CHERCHE_IATA: require(capitals(request.code, 3, true)); break;
        case CHERCHE_DISTANCE:
            require(capitals(request.code, 4, true) && capitals(request.second_code, 4, true));
            break;
        default: require(false);
    }
    // The whole input as one position text, too.
    Position p{};
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (cherche_parse_position(text, p, error)) {
        require(p.latitude >= -324000 && p.latitude <= 324000);
        require(p.longitude >= -648000 && p.longitude <= 648000);
        require(!cherche_position_text(p).empty());
    }
    return 0;
}
