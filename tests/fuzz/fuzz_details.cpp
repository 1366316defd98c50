// Arbitrary bytes as the details file "aeroports_details.txt": read whole and
// open for lookups, every airport its lines name is looked up both ways and
// the text searched for. No crash, no read past the file; a detail found is
// always a line of the airport's own code and name; and where the file is
// in code order, both ways find the same.
#include "data/details_line.h"
#include "fuzz_support.h"
#include "queries/airport_details.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// The airport line of code and name (each cut to its column).
AirportLine airport_of(std::string_view code, std::string_view name) {
    char line[AIRPORT_LINE_LENGTH + 1];
    format_airport_line({"ZQ", name, code, "41 07N", "105 20W", "ZQ"}, line);
    AirportLine a;
    airport_line_parse(line, AIRPORT_LINE_LENGTH + 1, a);
    return a;
}

std::string_view trimmed(const char* field) {
    std::string_view text(field);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch("fuzz_details");
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(DETAILS_FILE, input);

    // The airports to look up: those of the lines, and a code of the input's
    // last bytes.
    std::vector<AirportLine> airports;
    bool sorted = true;
    uint32_t previous = 0;
    for (size_t at = 0; at < input.size() && airports.size() < 64;) {
        const size_t end = std::min(input.find('\n', at), input.size());
        // The order is that of every line of an airport's shape (a code
        // and a tab), whether or not its fields read.
        if (end - at > 4 && input[at] != DETAILS_COMMENT_MARK && input[at + 4] == DETAILS_SEPARATOR) {
            const uint32_t code = details_code_number(input.data() + at);
            sorted = sorted && code >= previous;
            previous = code;
        }
        DetailsFields fields;
        if (details_line_parse(std::string_view(input).substr(at, end - at), fields))
            airports.push_back(airport_of(fields.code, fields.short_name));
        at = end + 1;
    }
    if (size >= 4) airports.push_back(airport_of(input.substr(size - 4), "FIELD"));

    DetailsFile whole, probed;
    require(details_open(whole));
    require(details_open_for_lookups(probed));
    for (const AirportLine& a : airports) {
        DetailsFields in_whole, in_probed;
        const bool found_whole = details_find(whole, a, in_whole);
        const bool found_probed = details_find(probed, a, in_probed);
        for (const auto& [found, fields] : {std::pair{found_whole, &in_whole}, std::pair{found_probed, &in_probed}}) {
            if (found) require(fields->code == std::string_view(a.code) && fields->short_name == trimmed(a.name));
        }
        if (sorted) require(found_whole == found_probed);
    }
    // The search: every line found holds the text in its name or city.
    if (size >= 2) {
        const std::string text = input.substr(0, 2);
        for (const DetailsFile::Start& s : details_holding(whole, text)) {
            require(s.at < whole.text.size());
            const size_t end = std::min(whole.text.find('\n', s.at), whole.text.size());
            DetailsFields fields;
            require(details_line_parse(std::string_view(whole.text).substr(s.at, end - s.at), fields));
            require(fields.name.find(text) != std::string_view::npos ||
                    fields.city.find(text) != std::string_view::npos);
        }
    }
    details_close(probed);
    return 0;
}
