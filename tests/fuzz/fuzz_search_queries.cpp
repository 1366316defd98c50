// Arbitrary airport, state and country files (indexed by the builders)
// through every search query: no crash, no read past a line, and answers
// that hold what the files hold.
//
// Input: the three files separated by the byte 0xFF: aeroports.txt, then
// etats.txt, then pays.txt; the keys looked up come from the files
// themselves and from the last bytes of the input.
#include "data/builders.h"
#include "fuzz_support.h"
#include "index/index.h"
#include "queries/airport_text.h"
#include "queries/listings.h"
#include "queries/lookups.h"
#include "queries/nearest.h"
#include "queries/state_country_names.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A few keys of 4 bytes from a text: the bytes at the starts of its lines
// and at the columns the queries read.
std::vector<std::string> keys_of(const std::string& text, size_t at_column) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < text.size() && keys.size() < 8) {
        std::string k = text.substr(start + std::min(at_column, text.size() - start), 4);
        k.resize(4, ' ');
        keys.push_back(k);
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return keys;
}

void check_airport(const AirportLine& a) {
    if (std::strlen(a.state) > 2 || std::strlen(a.name) > 16 || std::strlen(a.code) > 4 ||
        std::strlen(a.latitude) > 6 || std::strlen(a.longitude) > 7 || std::strlen(a.country) > 2)
        std::abort();
    if (airport_entry(a).size() > 36) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch("fuzz_search");
    index_set_fatal_hook(fuzz::stop_hook);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        size_t cut = i < 2 ? input.find('\xff', from) : std::string::npos;
        if (cut == std::string::npos) cut = input.size();
        if (from <= input.size()) parts[i] = input.substr(from, cut - from);
        from = cut + 1;
    }
    fuzz::write_file(AIRPORT_FILE, parts[0]);
    fuzz::write_file(STATE_FILE, parts[1]);
    fuzz::write_file(COUNTRY_FILE, parts[2]);
    try {
        build_code_index(AIRPORT_FILE);
        build_airport_state_index(AIRPORT_FILE);
        build_airport_country_index(AIRPORT_FILE);
        build_state_index(STATE_FILE);
        build_country_index(COUNTRY_FILE);

        std::vector<std::string> codes = keys_of(parts[0], 20);
        std::vector<std::string> starts = keys_of(parts[0], 0);
        std::vector<std::string> state_keys = keys_of(parts[1], 0);
        std::vector<std::string> country_keys = keys_of(parts[2], 0);
        std::string tail = input.size() >= 4 ? input.substr(input.size() - 4) : std::string(4, 'A');
        codes.push_back(tail);
        for (const std::string& code : codes) {
            AirportLine a;
            std::string line;
            if (query_airport(code.c_str(), a, line) == QUERY_FOUND) {
                check_airport(a);
                if (line.size() > 98) std::abort();
                std::string name;
                query_state_name(a.state, a.country, name);
                if (name.size() > 18) std::abort();
                query_country_name(a.country, name);
                if (name.size() > 95) std::abort();  // a piece of 98, less blank, code and newline
                (void)distance_km(airport_position_text(a), airport_position_text(a));
            }
        }
        for (const std::string& k : starts) {
            StateGroup g;
            if (query_state_airports(k.c_str() + 2, k.c_str(), g) == QUERY_FOUND)
                for (const AirportLine& a : g.airports) check_airport(a);
            CountryGroup c;
            if (query_country_airports(k.c_str(), c) == QUERY_FOUND) {
                int total = 0;
                for (const StateGroup& s : c.states) total += static_cast<int>(s.airports.size());
                if (total != c.total) std::abort();
            }
            (void)country_has_states(k.c_str());
        }
        for (const std::string& k : state_keys) {
            std::string name;
            query_state_name(k.c_str(), k.c_str() + 2, name);
        }
        for (const std::string& k : country_keys) {
            std::string name;
            query_country_name(k.c_str(), name);
        }
        AirportListing listing;
        if (query_all_airports(listing) == QUERY_FOUND) {
            int total = 0;
            for (const CountryGroup& c : listing.countries) total += c.total;
            if (total != listing.total || static_cast<size_t>(total) > parts[0].size() + 1) std::abort();
        }
        PositionText where;
        std::memset(where.bytes, 0, sizeof where.bytes);
        std::memcpy(where.bytes, tail.data(), 4);
        std::vector<NearAirport> nearest;
        if (query_nearest(parse_position(where), 3, nearest) == QUERY_FOUND) {
            if (nearest.size() > 3) std::abort();
            for (size_t i = 1; i < nearest.size(); ++i)
                if (nearest[i].distance < nearest[i - 1].distance) std::abort();
        }
    } catch (const fuzz::FatalStop&) {
        // Indexes the builders just made from these files must never fail.
        std::abort();
    }
    return 0;
}
