// Key streams through the whole program on the headless console: the menus,
// the creation runs, every search screen with its fields and lists, TAB and
// F12 between them, and the screen saver, with and without the data files.
// No crash, no exception but the end of the keys, and the cursor and every
// cell always on the 80x25 screen.
//
// Input: byte 0 chooses the files present at the start (bit 0 the station
// list, bit 1 the country list, bit 2 the files built from them); each later
// byte is one key (see key_of).
#include "commands/commands.h"
#include "commands/shell_state.h"
#include "console/console.h"
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/creation_screens.h"
#include "index/index.h"
#include "fuzz_support.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/screen_saver.h"
#include "windows/windows.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef AEROPORTS_SOURCE_DIR
#define AEROPORTS_SOURCE_DIR "."
#endif

namespace {

std::string read_file(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

const std::string& stations() {
    static const std::string s = read_file(AEROPORTS_SOURCE_DIR "/tests/data/golden_stations.txt");
    return s;
}
const std::string& countries() {
    static const std::string s = read_file(AEROPORTS_SOURCE_DIR "/tests/data/golden_pays.txt");
    return s;
}

void enter_scratch() {
    fuzz::enter_scratch("fuzz_program");
    if (stations().empty() || countries().empty()) std::abort();
}

const char* const BUILT_FILES[] = {
    AIRPORT_FILE,     STATE_FILE,        CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE,
    STATE_INDEX_FILE, COUNTRY_INDEX_FILE};
constexpr size_t BUILT_COUNT = std::size(BUILT_FILES);

// The files built from the two lists, built once by the builders and then
// kept as bytes: writing them back costs far less than building them again
// for every case.
std::vector<std::string> build_files_once() {
    fuzz::write_file(STATION_LIST_FILE, stations());
    fuzz::write_file(COUNTRY_FILE, countries());
    build_airport_file(STATION_LIST_FILE);
    build_code_index(AIRPORT_FILE);
    build_airport_state_index(AIRPORT_FILE);
    build_airport_country_index(AIRPORT_FILE);
    build_state_file(STATION_LIST_FILE);
    build_state_index(STATE_FILE);
    build_country_index(COUNTRY_FILE);
    std::vector<std::string> bytes;
    for (const char* name : BUILT_FILES) {
        bytes.push_back(read_file(name));
        if (bytes.back().empty()) std::abort();
    }
    return bytes;
}

void prepare_files(uint8_t mask) {
    static const std::vector<std::string> built = build_files_once();
    unlink(STATION_LIST_FILE);
    unlink(COUNTRY_FILE);
    for (const char* name : BUILT_FILES) unlink(name);
    if (mask & 1) fuzz::write_file(STATION_LIST_FILE, stations());
    if (mask & 2) fuzz::write_file(COUNTRY_FILE, countries());
    if (mask & 4)
        for (size_t i = 0; i < BUILT_COUNT; ++i) fuzz::write_file(BUILT_FILES[i], built[i]);
}

// One key per input byte: the command keys, a pause long enough for the
// screen saver, the characters the fields take (codes, positions), typed or
// pasted, and any other byte as itself.
void key_of(uint8_t b) {
    static const char FIELD[] = "0123456789 NSEWLFAKBCDEGHIJMOPQRTUVXYZabc";
    switch (b % 16) {
        case 0: headless_key({224, 72}); return;         // Up
        case 1: headless_key({224, 80}); return;         // Down
        case 2: headless_key({224, 73}); return;         // Page Up
        case 3: headless_key({224, 81}); return;         // Page Down
        case 4: headless_key({13}); return;              // Enter
        case 5: headless_key({9}); return;               // TAB
        case 6: headless_key({224, 134}); return;        // F12
        case 7: headless_key({8}); return;               // Backspace
        case 8: headless_key({27}); return;              // Escape
        case 9: headless_key({224, 80}, 45000); return;  // after the saver came
        case 10: headless_key({b}); return;              // the byte itself
        case 11: headless_key({0, b}); return;           // an extended key
        case 12: headless_key({224, b}); return;
        case 13: headless_key({224, b & 16 ? 71 : 79}); return;  // Home or End
        case 14: {                                               // a paste of field characters
            std::string text;
            for (int i = 0; i < 1 + (b >> 5); ++i) text += FIELD[(b + 7 * i) % (sizeof FIELD - 1)];
            headless_terminal_bytes("\x1b[200~" + text + "\x1b[201~");
            return;
        }
        default: headless_key({static_cast<unsigned char>(FIELD[b % (sizeof FIELD - 1)])}); return;
    }
}

void check_screen() {
    const int x = console_cursor_x(), y = console_cursor_y();
    if (x < 1 || x > CONSOLE_WIDTH || y < 1 || y > CONSOLE_HEIGHT) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 400) return 0;
    enter_scratch();
    index_set_fatal_hook(fuzz::stop_hook);
    prepare_files(data[0]);
    headless_start();
    read_command_set_idle_action(screen_saver);
    install_search_screens();
    menu_level = 0;
    search_mode = -1;
    windows_reset();
    for (size_t i = 1; i < size; ++i) key_of(data[i]);
    try {
        main_menu_show();
        main_loop();
    } catch (const HeadlessInputExhausted&) {
        // the keys ran out: the usual end of a case
    } catch (const fuzz::FatalStop& stop) {
        // Only files the program built itself are here. A search that needs
        // an index which is not there (its text file is) ends the program
        // with the open error, as designed; any other fatal error is a fault.
        bool index_missing = false;
        for (const char* name : {CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE,
                                 STATE_INDEX_FILE, COUNTRY_INDEX_FILE})
            if (access(name, F_OK) != 0) index_missing = true;
        if (stop.message_number != 0 || !index_missing) std::abort();
    }
    check_screen();
    windows_reset();
    return 0;
}
