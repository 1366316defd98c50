// Arbitrary bytes as the station list and as the country list, through the
// file builders and the five index builders: no crash, no read past a line,
// and outputs that keep their formats (every airport line 42 characters and
// its newline, every state line 24, no more keys than lines).
#include "data/builders.h"
#include "index/index.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FatalStop {};

[[noreturn]] void stop_hook(int message_number, long number) {
    std::fprintf(stderr, "fatal index error %d at %ld\n", message_number, number);
    throw FatalStop{};
}

// A folder of its own in memory (fsync costs nothing there), made current once.
void enter_scratch() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string dir = std::string(base) + "/fuzz_builders_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    if (chdir(dir.c_str()) != 0) std::abort();
    static std::string made;
    made = dir;
    std::atexit([] { std::filesystem::remove_all(made); });
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

long file_size(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_scratch();
    index_set_fatal_hook(stop_hook);
    // The same bytes serve as both lists: a station list read as one, a
    // country list as the other.
    write_file(STATION_LIST_FILE, data, size);
    write_file(COUNTRY_FILE, data, size);
    try {
        if (build_airport_file(STATION_LIST_FILE) != 1) std::abort();
        const long airports = file_size(AIRPORT_FILE);
        if (airports < 0 || airports % 43 != 0) std::abort();
        const int lines = static_cast<int>(airports / 43);
        if (build_code_index(AIRPORT_FILE) > lines) std::abort();
        if (build_airport_state_index(AIRPORT_FILE) > lines) std::abort();
        if (build_airport_country_index(AIRPORT_FILE) > lines) std::abort();

        if (build_state_file(STATION_LIST_FILE) != 1) std::abort();
        const long states = file_size(STATE_FILE);
        if (states < 0 || states % 25 != 0) std::abort();
        if (build_state_index(STATE_FILE) > states / 25) std::abort();

        const int countries = build_country_index(COUNTRY_FILE);
        if (countries < 0 || countries > static_cast<long>(size)) std::abort();
    } catch (const FatalStop&) {
        // Indexes built from these files must never fail.
        std::abort();
    }
    return 0;
}
