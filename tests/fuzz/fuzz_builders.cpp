// Arbitrary bytes as the station list and as the country list, through the
// file builders and the five index builders: no crash, no read past a line,
// and outputs that keep their formats (every airport line 42 characters and
// its newline, every state line 24, no more keys than lines).
#include "data/airport_line.h"
#include "data/builders.h"
#include "data/name_lines.h"
#include "index/index.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long file_size(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch("fuzz_builders");
    index_set_fatal_hook(fuzz::stop_hook);
    // The same bytes serve as both lists: a station list read as one, a
    // country list as the other.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(STATION_LIST_FILE, bytes);
    fuzz::write_file(COUNTRY_FILE, bytes);
    try {
        if (build_airport_file(STATION_LIST_FILE) != 1) std::abort();
        const long airports = file_size(AIRPORT_FILE);
        if (airports < 0 || airports % (AIRPORT_LINE_LENGTH + 1) != 0) std::abort();
        const int lines = static_cast<int>(airports / (AIRPORT_LINE_LENGTH + 1));
        if (build_code_index(AIRPORT_FILE) > lines) std::abort();
        if (build_airport_state_index(AIRPORT_FILE) > lines) std::abort();
        if (build_airport_country_index(AIRPORT_FILE) > lines) std::abort();

        if (build_state_file(STATION_LIST_FILE) != 1) std::abort();
        const long states = file_size(STATE_FILE);
        if (states < 0 || states % (STATE_LINE_LENGTH + 1) != 0) std::abort();
        if (build_state_index(STATE_FILE) > states / (STATE_LINE_LENGTH + 1)) std::abort();

        const int countries = build_country_index(COUNTRY_FILE);
        if (countries < 0 || countries > static_cast<long>(size)) std::abort();
    } catch (const fuzz::FatalStop&) {
        // Indexes built from these files must never fail.
        std::abort();
    }
    return 0;
}
