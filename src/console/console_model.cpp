// The in-memory console: every console operation acts on this model, and the
// backend shows it (or, headless, lets the tests read it back).
#include "console/console_backend.h"
#include "console/console_palette.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The cursor always lies inside the buffer: whatever sets it checks the position, clamps it or
// wraps. console_write_glyph relies on this, as it stores at the cursor without a test.
ConsoleScreen screen;
// Only the pointer is kept, so the backend object has to live until the exit handler has run.
const ConsoleBackend* backend = nullptr;
bool exit_handler_registered = false;
bool exit_handler_ran = false;
std::string exit_echo;

bool inside(int x, int y) { return x >= 1 && x <= CONSOLE_WIDTH && y >= 1 && y <= CONSOLE_HEIGHT; }

// Does no range check: callers test inside() first or pass coordinates known to be valid.
ConsoleCell& cell(int x, int y) { return screen.cells[y - 1][x - 1]; }

void present() {
    if (backend && backend->present) backend->present();
}

void scroll_up() {
    // The source and destination rows overlap, hence memmove. The freed bottom row is then blanked
    // in the current attribute, not in COLORS_PLAIN.
    std::memmove(&screen.cells[0], &screen.cells[1], sizeof(screen.cells[0]) * (CONSOLE_HEIGHT - 1));
    for (int x = 1; x <= CONSOLE_WIDTH; ++x)
        cell(x, CONSOLE_HEIGHT) = {' ', static_cast<unsigned char>(screen.attribute)};
}

// Moves the cursor to the start of the next row, scrolling at the bottom.
void next_row() {
    screen.cursor_x = 1;
    if (screen.cursor_y < CONSOLE_HEIGHT)
        ++screen.cursor_y;
    else
        scroll_up();
}

void exit_handler() { console_run_exit_handler(); }

// The exit handler goes in once, with the first backend or the first text to
// echo, whichever comes first.
void register_exit_handler() {
    if (!exit_handler_registered) {
        exit_handler_registered = true;
        std::atexit(exit_handler);
    }
}

// Power-on state, so that a program that never calls console_reset_screen
// still starts from a defined console.
struct PowerOn {
    // Runs during static initialisation, while backend is still null, so it touches the model
    // only.
    PowerOn() { console_reset_screen(); }
} power_on;

}  // namespace

const ConsoleScreen& console_screen() { return screen; }

// Changes the model alone: the backend, the exit text and the display stay as they are until the
// next present.
void console_reset_screen() {
    for (auto& row : screen.cells)
        for (auto& c : row) c = {' ', COLORS_PLAIN};
    screen.attribute = COLORS_PLAIN;
    screen.cursor_x = 1;
    screen.cursor_y = 1;
    screen.cursor_visible = 1;
    screen.cursor_size = 25;
}

void console_set_backend(const ConsoleBackend* b) {
    backend = b;
    register_exit_handler();
}

void console_run_exit_handler() {
    if (exit_handler_ran) return;
    // Set before the work, so that a direct call followed by the atexit one, or a call from within
    // shutdown, does nothing the second time.
    exit_handler_ran = true;
    // The display is restored first, so that the text below lands on the restored screen.
    if (backend && backend->shutdown) backend->shutdown();
    if (!exit_echo.empty()) {
        ssize_t ignored = write(STDERR_FILENO, exit_echo.data(), exit_echo.size());
        (void)ignored;
    }
}

void console_echo_on_exit(const char* text) {
    // Also without any backend (a tool or a test that uses the index module
    // alone): the text still reaches standard error at exit.
    register_exit_handler();
    // Texts add up in call order; one added after the handler has run is not printed.
    exit_echo += text;
}

void console_move_cursor(int x, int y) {
    // A console refuses a position outside its buffer and keeps the cursor.
    if (!inside(x, y)) return;
    screen.cursor_x = x;
    screen.cursor_y = y;
}

int console_cursor_x() { return screen.cursor_x; }
int console_cursor_y() { return screen.cursor_y; }

// Sixteen bits are kept but a cell stores the low eight: 0x170 is remembered whole and drawn as
// 0x70.
void console_set_colors(int attribute) { screen.attribute = attribute & 0xFFFF; }

// Replaces everything above the foreground bits: background 3 over 0x07 gives 0x37.
void console_set_background(int b) { screen.attribute = ((b << 4) | (screen.attribute & 0x0F)) & 0xFFFF; }

// Clips cell by cell, so a box may hang over the edge. The cursor goes to the top left corner only
// if that corner is inside.
void console_blank_box(int left, int top, int right, int bottom) {
    const auto attr = static_cast<unsigned char>(screen.attribute);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (inside(x, y)) cell(x, y) = {' ', attr};
    console_move_cursor(left, top);
}

void console_clear_all() {
    const auto attr = static_cast<unsigned char>(screen.attribute);
    for (auto& row : screen.cells)
        for (auto& c : row) c = {' ', attr};
    screen.cursor_x = 1;
    screen.cursor_y = 1;
}

void console_show_cursor(int mode) {
    screen.cursor_visible = mode == 0 ? 0 : 1;
    // The terminal backend draws sizes below 50 as a thin cursor, so mode 2 is thin and mode 1
    // large.
    screen.cursor_size = mode == 2 ? 1 : 90;
}

// The caller's box must hold 2 * w * h bytes. Cells outside the console are saved as plain blanks;
// if the box is empty or wholly outside, the result is 0 and the buffer is untouched.
int console_save_box(int left, int top, int right, int bottom, unsigned char* box) {
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    if (w <= 0 || h <= 0) return 0;
    // One block read into a temporary array, then the box layout.
    std::vector<ConsoleCell> block(static_cast<size_t>(w) * h, ConsoleCell{' ', COLORS_PLAIN});
    bool any = false;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (inside(left + i, top + j)) {
                block[static_cast<size_t>(w) * j + i] = cell(left + i, top + j);
                any = true;
            }
    if (!any) return 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const ConsoleCell& c = block[static_cast<size_t>(w) * j + i];
            // Character then attribute, row by row: with w = 3, cell i = 1, j = 2 goes to bytes 14
            // and 15.
            box[2 * (w * j + i)] = c.ch;
            box[2 * (w * j + i) + 1] = c.attr;
        }
    return 1;
}

// Expects the layout of console_save_box and reads all 2 * w * h bytes, even for cells that are
// then clipped. The cursor and the current attribute do not change.
void console_restore_box(int left, int top, int right, int bottom, const unsigned char* box) {
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    if (w <= 0 || h <= 0) return;
    std::vector<ConsoleCell> block(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            block[static_cast<size_t>(w) * j + i] = {box[2 * (w * j + i)], box[2 * (w * j + i) + 1]};
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (inside(left + i, top + j)) cell(left + i, top + j) = block[static_cast<size_t>(w) * j + i];
}

void console_write_char(int byte) {
    const auto b = static_cast<unsigned char>(byte);
    switch (b) {
        case '\n': next_row(); return;
        case '\r': screen.cursor_x = 1; return;
        case '\t': {
            // Tab stops are columns 1, 9, 17 and so on: columns 1 to 8 go to 9. With 80 columns,
            // 73 gives 81, which wraps.
            int x = ((screen.cursor_x - 1) / 8 + 1) * 8 + 1;
            if (x > CONSOLE_WIDTH)
                next_row();
            else
                screen.cursor_x = x;
            return;
        }
        case '\b':
            // Moves without erasing, and stops at column 1 instead of going back a row.
            if (screen.cursor_x > 1) --screen.cursor_x;
            return;
        case '\a': return;
        default: break;
    }
    console_write_glyph(b);
}

// Draws control codes as glyphs too. A write in the last column wraps at once, so filling the
// bottom right cell scrolls the screen.
void console_write_glyph(int byte) {
    cell(screen.cursor_x, screen.cursor_y) = {static_cast<unsigned char>(byte),
                                              static_cast<unsigned char>(screen.attribute)};
    if (screen.cursor_x < CONSOLE_WIDTH)
        ++screen.cursor_x;
    else
        next_row();
}

void console_write_text(const char* text) {
    for (; *text; ++text) console_write_char(static_cast<unsigned char>(*text));
}

int console_printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return n;
    // n is the full length even when the text was cut: 511 characters fit with the closing zero,
    // 512 take the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        for (int i = 0; i < n; ++i) console_write_char(static_cast<unsigned char>(small[i]));
        return n;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    // The first vsnprintf used up the argument list, so it must be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    for (int i = 0; i < n; ++i) console_write_char(static_cast<unsigned char>(big[i]));
    return n;
}

int console_key_waiting() {
    if (!backend) return 0;
    return backend->key_waiting();
}

int console_key_pasted() {
    if (!backend || !backend->key_pasted) return 0;
    return backend->key_pasted();
}

int console_read_key() {
    // Shows pending changes first, so that the user sees the screen the key answers.
    present();
    if (!backend) std::exit(1);  // no keyboard at all: nothing can ever come
    return backend->read_key() & 0xFF;
}

void console_present() { present(); }

void console_pause(int ms) {
    if (backend && backend->pause)
        backend->pause(ms);
    else if (ms > 0)
        usleep(static_cast<useconds_t>(ms) * 1000);
}
