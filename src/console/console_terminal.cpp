// The terminal console backend (see console_terminal.h). The only file that
// includes <curses.h>.
//
// Output: the in-memory console is copied to the curses screen cell by cell,
// only where it differs from what was shown last, and the curses screen is
// refreshed at each wait. Glyphs of code page 437 are drawn as Unicode in a
// UTF-8 locale and as ASCII look-alikes otherwise. curses writes a refresh in
// many pieces (one a line, and more), so it writes into a memory file instead
// of the terminal, and each refresh goes out from there in one write: the
// terminal gets whole frames, at one system call each.
//
// Input: the terminal's bytes are read here (curses' getch is never used) and
// decoded by key_decode, with the key sequences of the terminfo entry as
// bindings. Decoded keys wait in a queue of console key bytes. The terminal
// is put in bracketed paste mode, so that a paste comes marked and its
// characters reach the readers as pasted keys (console_key_pasted).
//
// Signals: the handlers only set flags and wake the waits through a pipe, or
// restore the terminal with async-signal-safe calls (write, tcsetattr) from
// strings and modes captured at start-up. Everything else (exit, resizing,
// redrawing) happens at the next wait, outside any handler.
#include "console/console_terminal.h"

#include "console/console_backend.h"
#include "console/console_colors.h"
#include "console/cp437.h"
#include "console/key_decoder.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <curses.h>

namespace {

constexpr int ESCAPE_DELAY_MS = 25;  // a lone ESC is the Escape key after this

// Bracketed paste mode (xterm's private mode 2004), set like the keypad mode
// and cleared on every way out.
constexpr char PASTE_MODE_ON[] = "\x1b[?2004h";
constexpr char PASTE_MODE_OFF[] = "\x1b[?2004l";

// --- State shared with the signal handlers -------------------------------

volatile sig_atomic_t pending_exit_signal = 0;  // SIGINT, SIGTERM, SIGHUP or SIGQUIT
volatile sig_atomic_t pending_resize = 0;       // SIGWINCH came
volatile sig_atomic_t pending_resume = 0;       // continued after a stop
volatile sig_atomic_t terminal_taken = 0;       // the terminal is in the program's mode
int wake_pipe[2] = {-1, -1};                    // a handler writes a byte to wake a wait
int tty_out = STDOUT_FILENO;                    // where the screen goes
int tty_in = STDIN_FILENO;                      // where the keys come from
int tty_modes_fd = -1;                          // the terminal whose modes are saved, or -1
struct termios shell_modes;                     // the modes found at start-up
struct termios program_modes;                   // the program's own modes
char restore_bytes[512];                        // paste and keypad off, colours off, cursor on, main screen
size_t restore_len = 0;

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction crash_previous[65];  // what each crash signal did before, by number
struct sigaction stop_action;         // the program's SIGTSTP handler

// --- State of the display and the keys ------------------------------------

bool curses_on = false;
bool utf8_locale = false;
int color_count = 0;           // 0: no colours
short pair_of_colors[16][16];  // curses pair by curses foreground, background; -1 not made yet
short next_pair = 1;
wchar_t glyph_of[256];  // what each character byte shows as in a UTF-8 locale

int curses_fd = -1;             // what curses writes to: the memory file while gathering, else the terminal
int gather_fd = -1;             // the memory file that gathers a frame, -1 when there is none
std::vector<char> frame_bytes;  // a gathered frame on its way to the terminal

ConsoleCell shown[CONSOLE_HEIGHT][CONSOLE_WIDTH];  // what the terminal shows
bool shown_valid = false;                          // false: every cell must be sent again
int shown_cursor_x = -1, shown_cursor_y = -1, shown_cursor_mode = -1;
bool too_small = false;  // the terminal is smaller than 80x25

std::vector<KeyBinding> bindings;  // the terminfo entry's key sequences
std::vector<unsigned char> input;  // bytes received and not decoded yet
KeyStream key_stream;              // whether those bytes lie inside a paste
long long input_ms = 0;            // when the last of them arrived
std::deque<KeyDecodeResult> keys;  // decoded keys not read yet
int pending_code = -1;             // second byte of the key whose prefix was read

// --- Async-signal-safe helpers --------------------------------------------

void wake() {
    if (wake_pipe[1] >= 0) {
        const char b = 1;
        ssize_t ignored = write(wake_pipe[1], &b, 1);
        (void)ignored;
    }
}

// Leaves the terminal as it was found, with async-signal-safe calls only.
void restore_terminal_now() {
    if (!terminal_taken) return;
    terminal_taken = 0;
    size_t done = 0;
    while (done < restore_len) {
        const ssize_t n = write(tty_out, restore_bytes + done, restore_len - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (tty_modes_fd >= 0) tcsetattr(tty_modes_fd, TCSANOW, &shell_modes);
}

void on_ending_signal(int sig) {
    const int saved_errno = errno;
    if (pending_exit_signal != 0) {
        // The program has not reached a wait since the first one: leave now.
        restore_terminal_now();
        _exit(128 + sig);
    }
    pending_exit_signal = sig;
    wake();
    errno = saved_errno;
}

void on_resize_signal(int) {
    const int saved_errno = errno;
    pending_resize = 1;
    wake();
    errno = saved_errno;
}

void on_crash_signal(int sig, siginfo_t* info, void*) {
    restore_terminal_now();
    if (sig > 0 && sig < 65) sigaction(sig, &crash_previous[sig], nullptr);
    // A fault comes back when the faulting instruction runs again after the
    // return, now to the previous handler (or the default action); a signal
    // that was sent has to be raised again.
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

void on_stop_signal(int) {
    const int saved_errno = errno;
    const bool was_taken = terminal_taken != 0;
    restore_terminal_now();
    struct sigaction stop_default;
    std::memset(&stop_default, 0, sizeof stop_default);
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    sigaction(SIGTSTP, &stop_default, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    raise(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    sigaction(SIGTSTP, &stop_action, nullptr);
    if (was_taken) {
        // Keys unechoed again at once; the screen comes back at the next wait.
        if (tty_modes_fd >= 0) tcsetattr(tty_modes_fd, TCSANOW, &program_modes);
        terminal_taken = 1;
        pending_resume = 1;
        wake();
    }
    errno = saved_errno;
}

// --- Time, colours, glyphs -----------------------------------------------

long long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The curses attribute and colour pair of a console attribute.
void curses_look(unsigned char attr, attr_t* look, short* pair) {
    *look = A_NORMAL;
    *pair = 0;
    if (color_count < 8) {
        // No colours: a coloured background shows reversed, bright text bold.
        if ((attr >> 4) & 7) *look |= A_REVERSE;
        if (attr & 8) *look |= A_BOLD;
        return;
    }
    const TerminalColors c = terminal_colors_of(attr, color_count);
    if (c.bold) *look |= A_BOLD;
    short& p = pair_of_colors[c.foreground & 15][c.background & 15];
    if (p < 0 && next_pair < COLOR_PAIRS) {
        if (init_pair(next_pair, c.foreground, c.background) == OK) p = next_pair++;
    }
    *pair = p < 0 ? 0 : p;  // out of pairs: the terminal's default colours
}

void draw_cell(int x, int y, ConsoleCell c) {
    attr_t look;
    short pair;
    curses_look(c.attr, &look, &pair);
    if (utf8_locale) {
        wchar_t text[2] = {glyph_of[c.ch], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, look, pair, nullptr);
        mvadd_wch(y - 1, x - 1, &cell);
    } else {
        const chtype ch = static_cast<unsigned char>(cp437_ascii(c.ch));
        mvaddch(y - 1, x - 1, ch | look | COLOR_PAIR(pair));
    }
}

// 0: hidden; 1: visible and thin (size below 50); 2: visible and large.
int cursor_mode_of(const ConsoleScreen& s) {
    if (!s.cursor_visible) return 0;
    return s.cursor_size < 50 ? 1 : 2;
}

// The large cursor goes through the normal one: a terminal's "very visible"
// string need not show a hidden cursor (screen and tmux send only their
// blink mode; others take just the first mode of "\E[?12;25h"), so a cursor
// hidden by the size message would stay hidden.
void set_cursor_mode(int mode) {
    if (mode == 2) {
        curs_set(1);
        curs_set(2);
        return;
    }
    curs_set(mode);
}

// Writes len bytes to fd, as far as it takes them.
void write_all(int fd, const char* bytes, size_t len) {
    size_t done = 0;
    while (done < len) {
        const ssize_t n = write(fd, bytes + done, len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the terminal has gone: the next read says so
        done += static_cast<size_t>(n);
    }
}

// Writes what has been gathered in the memory file since the last time to
// the terminal, in one write (more only when the terminal takes part of it,
// or a signal cuts it short).
void send_gathered() {
    if (gather_fd < 0) return;
    const off_t size = lseek(gather_fd, 0, SEEK_CUR);
    if (size <= 0) return;
    frame_bytes.resize(static_cast<size_t>(size));
    const ssize_t got = pread(gather_fd, frame_bytes.data(), frame_bytes.size(), 0);
    // The next frame is written from the start of the file again (curses
    // writes through the same open file, at its offset).
    lseek(gather_fd, 0, SEEK_SET);
    if (got > 0) write_all(tty_out, frame_bytes.data(), static_cast<size_t>(got));
}

// Sends the curses screen to the terminal, a stop held off meanwhile so that
// it never cuts an escape sequence in two.
void flush_screen() {
    sigset_t mask, old;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTSTP);
    sigprocmask(SIG_BLOCK, &mask, &old);
    refresh();
    send_gathered();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Sends a string to the terminal after what curses has written and ahead of
// any later screen output: gathered, it goes with the next frame. Delays
// ("$<5>") are left out: a terminal that needs padding is long gone.
void send_string(const char* s) {
    std::string bytes;
    for (; *s; ++s) {
        const char* close = s[0] == '$' && s[1] == '<' ? std::strchr(s, '>') : nullptr;
        if (close)
            s = close;
        else
            bytes.push_back(*s);
    }
    write_all(gather_fd >= 0 ? gather_fd : tty_out, bytes.data(), bytes.size());
}

// Sends a terminfo string capability now, ahead of any later screen output.
void send_capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    send_string(s);
}

// From here on curses writes into a memory file, which send_gathered empties
// into the terminal: curses keeps its descriptor, now naming that file. The
// terminal's modes are no longer set through curses after this (the program
// sets them on the terminal itself). Without a memory file curses goes on
// writing to the terminal, and the result is false.
bool start_gathering() {
    const int fd = memfd_create("aeroports-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (dup3(fd, curses_fd, O_CLOEXEC) < 0) {
        close(fd);
        return false;
    }
    gather_fd = fd;
    return true;
}

// Forgets what has been gathered and not sent.
void drop_gathered() {
    if (gather_fd >= 0) lseek(gather_fd, 0, SEEK_SET);
}

// curses writes to the terminal again (endwin sets the terminal's modes
// through the descriptor of curses).
void stop_gathering() {
    if (gather_fd < 0) return;
    send_gathered();
    dup3(tty_out, curses_fd, O_CLOEXEC);
    close(gather_fd);
    gather_fd = -1;
}

// --- Size, resume and the wake pipe ---------------------------------------

void show_too_small() {
    erase();
    char line[96];
    std::snprintf(line, sizeof line, "Terminal trop petit : %dx%d requis, %dx%d actuel", CONSOLE_WIDTH, CONSOLE_HEIGHT,
                  COLS, LINES);
    const int len = static_cast<int>(std::strlen(line));
    if (len <= COLS) {
        mvaddstr(LINES / 2, (COLS - len) / 2, line);
    } else {
        // Too narrow for one line: one part a line, cut at the width.
        char parts[3][48];
        std::snprintf(parts[0], sizeof parts[0], "Terminal trop petit");
        std::snprintf(parts[1], sizeof parts[1], "%dx%d requis", CONSOLE_WIDTH, CONSOLE_HEIGHT);
        std::snprintf(parts[2], sizeof parts[2], "%dx%d actuel", COLS, LINES);
        for (int i = 0; i < 3 && i < LINES; ++i) mvaddnstr(i, 0, parts[i], COLS);
    }
    curs_set(0);
    shown_cursor_mode = -1;
    flush_screen();
}

void check_size() {
    struct winsize ws;
    if (ioctl(tty_out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);  // resizeterm would redraw now, then again below
    too_small = LINES < CONSOLE_HEIGHT || COLS < CONSOLE_WIDTH;
    shown_valid = false;
    erase();
    clearok(curscr, TRUE);
    if (too_small) show_too_small();
}

// Acts on what the signal handlers noted: ends the program, takes the
// terminal back after a stop, follows a change of size.
void handle_events() {
    if (wake_pipe[0] >= 0) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (pending_exit_signal != 0) std::exit(128 + pending_exit_signal);
    if (!curses_on) return;
    bool size_check = false;
    if (pending_resume) {
        pending_resume = 0;
        send_capability("smcup");
        send_capability("smkx");
        send_string(PASTE_MODE_ON);
        // The terminal got the normal cursor on the way out: show ours again.
        if (shown_cursor_mode >= 0) {
            set_cursor_mode(shown_cursor_mode == 1 ? 2 : 1);
            set_cursor_mode(shown_cursor_mode);
        }
        size_check = true;
    }
    if (pending_resize) {
        pending_resize = 0;
        size_check = true;
    }
    if (size_check) check_size();
}

// The program's exit for a terminal that went away.
[[noreturn]] void hang_up() { std::exit(128 + SIGHUP); }

// --- Backend operations ----------------------------------------------------

// Sends the cells and the cursor that changed since the last time.
void draw_changes() {
    if (!curses_on || too_small) return;
    const ConsoleScreen& s = console_screen();
    bool changed = false;
    for (int y = 1; y <= CONSOLE_HEIGHT; ++y)
        for (int x = 1; x <= CONSOLE_WIDTH; ++x) {
            const ConsoleCell c = s.cells[y - 1][x - 1];
            ConsoleCell& old = shown[y - 1][x - 1];
            if (shown_valid && old.ch == c.ch && old.attr == c.attr) continue;
            draw_cell(x, y, c);
            old = c;
            changed = true;
        }
    shown_valid = true;
    const int mode = cursor_mode_of(s);
    if (changed || s.cursor_x != shown_cursor_x || s.cursor_y != shown_cursor_y || mode != shown_cursor_mode) {
        move(s.cursor_y - 1, s.cursor_x - 1);
        if (mode != shown_cursor_mode) set_cursor_mode(mode);
        shown_cursor_x = s.cursor_x;
        shown_cursor_y = s.cursor_y;
        shown_cursor_mode = mode;
        flush_screen();
    }
}

void present() {
    handle_events();
    draw_changes();
}

// Reads what the terminal has sent, waiting at most wait_ms (-1: no limit)
// for a byte or a signal.
void gather(int wait_ms) {
    struct pollfd fds[2] = {{tty_in, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int n = poll(fds, 2, wait_ms);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        hang_up();
    }
    if (n == 0 || fds[0].revents == 0) return;
    if (fds[0].revents & POLLNVAL) hang_up();
    unsigned char buf[256];
    const ssize_t got = read(tty_in, buf, sizeof buf);
    if (got > 0) {
        input.insert(input.end(), buf, buf + got);
        input_ms = now_ms();
        explicit_bzero(buf, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        hang_up();
    }
}

// Turns the bytes received into keys, as far as they go.
void decode_input() {
    size_t at = 0;
    const bool timed_out = now_ms() - input_ms >= ESCAPE_DELAY_MS;
    while (at < input.size()) {
        const KeyDecodeResult r =
            key_stream_decode(key_stream, input.data() + at, input.size() - at, timed_out, bindings);
        if (r.need_more || r.consumed == 0) break;
        at += r.consumed;
        if (r.key_len > 0) keys.push_back(r);
    }
    // The decoded bytes are wiped, not just dropped: the password is typed here too.
    input.resize(key_input_drop(input.data(), input.size(), at));
}

int key_waiting() {
    if (pending_code >= 0) return 1;  // the code after a prefix
    handle_events();
    if (keys.empty()) {
        gather(0);
        decode_input();
    }
    // The display is brought up to date after the look at the input, not
    // before: a reader that discards type-ahead stops at the first poll that
    // finds nothing, so a key typed once the screen shows this state is
    // never thrown away with the keys typed before it.
    present();
    return !too_small && !keys.empty() ? 1 : 0;
}

int key_pasted() {
    if (pending_code >= 0) return 0;  // the code of a two-byte key, which no paste gives
    return !keys.empty() && keys.front().pasted ? 1 : 0;
}

int read_key() {
    if (pending_code >= 0) {
        const int code = pending_code;
        pending_code = -1;
        return code;
    }
    for (;;) {
        present();
        decode_input();
        if (!too_small && !keys.empty()) {
            const KeyDecodeResult k = keys.front();
            explicit_bzero(&keys.front(), sizeof keys.front());
            keys.pop_front();
            if (k.key_len == 2) pending_code = k.key[1];
            return k.key[0];
        }
        int wait_ms = -1;
        if (!input.empty()) {
            const long long left = ESCAPE_DELAY_MS - (now_ms() - input_ms);
            wait_ms = left > 0 ? static_cast<int>(left) + 1 : 0;
        }
        gather(wait_ms);
    }
}

void pause_ms(int ms) {
    present();
    const long long end = now_ms() + (ms > 0 ? ms : 0);
    for (;;) {
        const long long left = end - now_ms();
        if (left <= 0) break;
        gather(static_cast<int>(left));
        present();
        // A whole key ends the pause: the caller, which polls for keys
        // between pauses, takes it now instead of at the end of the pause.
        decode_input();
        if (!too_small && !keys.empty()) break;
    }
}

void shutdown() {
    if (!curses_on) return;
    // The console as the program left it goes out first: a fatal error's
    // message written just before the exit is then shown, and without an
    // alternate screen it is the picture that stays (blank after "Quitter").
    draw_changes();
    curses_on = false;
    send_string(PASTE_MODE_OFF);
    send_capability("rmkx");
    stop_gathering();
    endwin();  // main screen back, cursor shown, modes of the shell
    std::fflush(stdout);
    if (tty_modes_fd >= 0) tcsetattr(tty_modes_fd, TCSANOW, &shell_modes);
    terminal_taken = 0;
}

const ConsoleBackend terminal_backend = {present, key_waiting, read_key, pause_ms, shutdown, key_pasted};

// --- Start-up --------------------------------------------------------------

// Appends a string to the bytes that restore the terminal.
void append_restore_string(const char* s) {
    // Capabilities with delays ("$<5>") are sent without them: a terminal
    // that needs padding is long gone.
    for (; *s && restore_len < sizeof restore_bytes; ++s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* close = std::strchr(s, '>');
            if (close) {
                s = close;
                continue;
            }
        }
        restore_bytes[restore_len++] = *s;
    }
}

// Appends a terminfo string capability to the bytes that restore the terminal.
void append_restore(const char* cap) {
    const char* s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    append_restore_string(s);
}

[[noreturn]] void on_terminate() {
    console_run_exit_handler();  // the terminal back, and any fatal message
    const char* what = "exception inconnue";
    std::string text;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = ex.what();
            what = text.c_str();
        } catch (...) {
        }
        std::fprintf(stderr, "aeroports : erreur interne : %s\n", what);
    }
    std::abort();
}

void install(int sig, void (*handler)(int), bool keep_ignored) {
    struct sigaction old;
    if (keep_ignored && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void install_signal_handlers() {
    // Installed before curses starts, so that curses keeps its own away.
    for (int sig : ENDING_SIGNALS) install(sig, on_ending_signal, true);
    install(SIGWINCH, on_resize_signal, false);

    std::memset(&stop_action, 0, sizeof stop_action);
    stop_action.sa_handler = on_stop_signal;
    sigemptyset(&stop_action.sa_mask);
    stop_action.sa_flags = SA_RESTART;
    struct sigaction old;
    if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(SIGTSTP, &stop_action, nullptr);

    for (int sig : CRASH_SIGNALS) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = on_crash_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO;
        sigaction(sig, &sa, &crash_previous[sig]);
    }
    std::set_terminate(on_terminate);
}

void make_wake_pipe() {
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return;
    }
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void make_glyphs() {
    for (int b = 0; b < 256; ++b) {
        const auto u = static_cast<wchar_t>(cp437_unicode(static_cast<unsigned char>(b)));
        // A glyph the locale cannot show in one column falls back to ASCII.
        glyph_of[b] = wcwidth(u) == 1 ? u : static_cast<wchar_t>(cp437_ascii(static_cast<unsigned char>(b)));
    }
}

// 1 when the terminal that newterm has just described can place the cursor
// (its cup capability).
int cursor_addressable() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<char*>(-1);
}

}  // namespace

void console_terminal_start() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_locale = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    make_glyphs();

    if (isatty(tty_out))
        tty_modes_fd = tty_out;
    else if (isatty(tty_in))
        tty_modes_fd = tty_in;
    if (tty_modes_fd >= 0 && tcgetattr(tty_modes_fd, &shell_modes) != 0) tty_modes_fd = -1;

    make_wake_pipe();
    // Room for far more than a person types between two reads, so that the
    // input does not move to a new buffer (which would leave a copy of what
    // was typed in the old one).
    input.reserve(4096);
    install_signal_handlers();
    // The exit handler first, so that every way out after this point runs it.
    console_set_backend(&terminal_backend);

    // Refused before anything is drawn: an output that is no terminal (a
    // file, a pipe), and a terminal that cannot place the cursor (TERM=dumb),
    // on which the program would run blind with its keys still acting.
    if (!isatty(tty_out)) {
        std::fprintf(stderr, "aeroports : la sortie standard n'est pas un terminal\n");
        std::exit(1);
    }
    // curses gets a descriptor of its own for the terminal, which
    // start_gathering later points at the memory file; the signal handlers
    // and the frames themselves write to standard output.
    curses_fd = fcntl(tty_out, F_DUPFD_CLOEXEC, 0);
    FILE* curses_out = curses_fd >= 0 ? fdopen(curses_fd, "w") : nullptr;
    if (curses_out == nullptr) {
        std::fprintf(stderr, "aeroports : terminal inutilisable : %s\n", std::strerror(errno));
        std::exit(1);
    }
    SCREEN* screen = newterm(nullptr, curses_out, stdin);
    if (screen == nullptr) {
        std::fprintf(stderr, "aeroports : terminal inutilisable (TERM=%s)\n",
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        std::exit(1);
    }
    if (!cursor_addressable()) {
        endwin();
        delscreen(screen);
        std::fprintf(stderr,
                     "aeroports : le terminal (TERM=%s) ne sait pas placer le curseur ; "
                     "il faut un terminal plein ecran (xterm, linux, screen...)\n",
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        std::exit(1);
    }
    curses_on = true;

    append_restore_string(PASTE_MODE_OFF);
    append_restore("rmkx");
    append_restore("sgr0");
    append_restore("cnorm");
    append_restore("rmcup");
    terminal_taken = 1;

    cbreak();  // signal keys kept
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    if (tty_modes_fd >= 0) {
        struct termios t;
        if (tcgetattr(tty_modes_fd, &t) == 0) {
            t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
            t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
            t.c_lflag |= ISIG;
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            tcsetattr(tty_modes_fd, TCSANOW, &t);
            program_modes = t;
        }
    }
    def_prog_mode();
    if (start_gathering()) {
        // curses sends its buffer after every cursor move for as long as its
        // screen has never been through endwin (a rule for programs that
        // only move the cursor): a frame would then leave in one write a
        // line. Once through it, a refresh leaves whole. The round trip's
        // bytes (out of the alternate screen and back) are dropped, so the
        // terminal never sees it, and the modes it sets fail on the memory
        // file, so the program's own stay; check_size below makes the first
        // frame clear and draw everything from the top left.
        endwin();
        refresh();
        drop_gathered();
    }
    send_capability("smkx");
    send_string(PASTE_MODE_ON);

    for (auto& row : pair_of_colors)
        for (short& p : row) p = -1;
    if (has_colors() && start_color() == OK) {
        color_count = COLORS;
        // Pair 0 is light grey on black, the console's own default, so that
        // it serves one of the combinations: 8 colours give 64 of them and
        // such terminals often have just 64 pairs, pair 0 included.
        if (assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK) pair_of_colors[COLOR_WHITE][COLOR_BLACK] = 0;
    }

    for (const char* const* name = KEY_CAPABILITY_NAMES; *name; ++name) {
        const char* seq = tigetstr(*name);
        if (seq != nullptr && seq != reinterpret_cast<char*>(-1)) key_bindings_add(bindings, *name, seq);
    }

    check_size();
    present();
}
