// Pseudo-terminal harness for the end-to-end tests.
//
// A Terminal runs one program in a pseudo-terminal (80x25 by default,
// TERM=xterm-256color, a UTF-8 locale) and feeds everything it writes to
// libvterm, which keeps the screen the program drew. Tests send keys as the
// xterm-256color terminfo entry says, wait for screen states, and read cells,
// characters and colours back. Nothing here sleeps for a fixed time: every
// wait polls the pty until a condition holds or a timeout passes, and a
// failed wait carries the whole screen in its message.
//
// Typical use:
//
//     e2e::TempDir dir;                              // removed at the end
//     ASSERT_TRUE(dir.copy_sample({"aeroports_base.txt", "pays.txt"}));
//     ASSERT_TRUE(e2e::use_test_password(dir));      // aeroports.conf for TEST_PASSWORD
//     e2e::Terminal t;
//     ASSERT_TRUE(e2e::start_at_main_menu(t, dir));  // types the password if asked
//     t.press(e2e::Key::Down);                       // one key, then wait:
//     ASSERT_TRUE(t.wait_until([&] { return t.attr(30, 11) == 0x73; },
//                              "highlight on the search entry"));
//     t.press(e2e::Key::Down);
//     ASSERT_TRUE(t.wait_until([&] { return t.attr(37, 13) == 0x73; },
//                              "highlight on Quitter"));
//     t.send(e2e::ENTER);
//     auto end = t.wait_exit();
//     ASSERT_TRUE(end.exited_with(0)) << end.describe();
//     EXPECT_TRUE(t.terminal_restored());
//
// The program throws away keys typed ahead (its command reader and password
// screen discard waiting keys). send() and press() therefore first wait until
// the program sleeps in its key wait; still, send one key, wait for the
// screen to show its effect, then send the next. For a key that changes
// nothing, wait_input_consumed() says when it has been taken.
//
// Screens arrive in pieces: wait for a predicate that covers everything the
// test then reads (or call wait_settled() first), never for one line of it
// followed by unguarded reads of the rest.
//
// The work is split by job: harness_terminal.cpp runs the program in its
// pseudo-terminal and waits on it, harness_screen.cpp reads the screen back
// through libvterm, harness_folders.cpp holds the temporary folders (the
// shared scratch folder of tests/support) and harness_programs.cpp drives
// the helper programs and the program's first screens.
//
// Coordinates are 1-based, column 1..80 and row 1..25, as in the program.
// attr() gives a cell's colours back as the program's attribute byte
// (background * 16 + foreground, colour numbers of the PC palette: 1 blue,
// 3 cyan, 4 red, 7 light grey, 8 dark grey, 14 yellow, 15 white), so tests
// compare with the program's own values (0x78, 0x7F, 0x70, ...).
#pragma once

#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

constexpr int DEFAULT_TIMEOUT_MS = 5000;  // one wait for a screen state
constexpr int EXIT_TIMEOUT_MS = 5000;     // waiting for the program to end

// Keys that the terminfo entry names (sent as its key_* strings).
enum class Key {
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// Raw bytes for keys that have no terminfo capability.
constexpr const char ENTER[] = "\r";
constexpr const char TAB[] = "\t";
constexpr const char ESC[] = "\x1b";
constexpr const char CTRL_C[] = "\x03";
constexpr const char CTRL_E[] = "\x05";

// Bracketed paste: what a terminal in paste mode (ESC [ ? 2004 h) sends when
// text is pasted into it.
constexpr const char PASTE_MODE_ON[] = "\x1b[?2004h";
constexpr const char PASTE_MODE_OFF[] = "\x1b[?2004l";
inline std::string bracketed_paste(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

// The byte string of a key in the xterm-256color terminfo entry (keypad
// transmit mode: Up is ESC O A). Fails the test and returns "" if absent.
std::string key_bytes(Key key);

// The programs under test, in the build folder.
std::string program_path();     // .../aeroports
std::string motdepasse_path();  // .../aeroports-motdepasse
// The folder of the sample data files.
std::string sample_dir();

// How the program ended.
struct ExitResult {
    bool ended = false;   // false: still running at the timeout (it was then killed)
    bool exited = false;  // ended through exit()
    int status = -1;      // exit status when exited
    int signal = 0;       // the signal that ended it, when not exited
    bool exited_with(int code) const { return ended && exited && status == code; }
    bool killed_by(int sig) const { return ended && !exited && signal == sig; }
    std::string describe() const;
};

// One cell of the screen as libvterm holds it.
struct Cell {
    uint32_t ch = ' ';  // the Unicode code point shown (blank for an empty cell)
    int fg = 7;         // foreground, terminal palette index 0..15 (default: 7)
    int bg = 0;         // background, terminal palette index 0..15 (default: 0)
    bool bold = false;
    bool reverse = false;  // already applied to fg/bg
};

class Terminal {
public:
    Terminal();
    ~Terminal();  // kills a program still running
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts program with args in working folder dir, in a pty of the given
    // size. env_extra holds "NAME=value" entries added to (or replacing in)
    // the environment, after TERM and the locale are set.
    ::testing::AssertionResult start(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& dir, const std::vector<std::string>& env_extra = {},
                                     int cols = 80, int rows = 25);

    // Before start: run the program as the foreground job of a small
    // job-control shell (its own process group, as under bash), so that
    // Ctrl+Z really stops it; resume() then does what "fg" does.
    void use_job_control() { job_control_ = true; }
    bool stopped();  // the program is stopped (Ctrl+Z)
    void resume();   // the terminal back to the program, then SIGCONT

    // Input. send() and press() first wait (up to 10 s) until the program
    // sleeps in its key wait, past the start of its command reader where keys
    // typed ahead are thrown away; send_now() does not wait.
    void send(const std::string& bytes);
    void press(Key key);  // a key by its terminfo string
    void send_now(const std::string& bytes);
    // True while the program sleeps in a wait (poll, select, read, sleep).
    bool program_waiting();
    // Waits until program_waiting(); succeeds at once if the program ended.
    ::testing::AssertionResult wait_idle(int timeout_ms = DEFAULT_TIMEOUT_MS);
    // Waits until the program waits for a key and its output has been quiet
    // for quiet_ms: the screen is then complete, not half drawn.
    ::testing::AssertionResult wait_settled(int quiet_ms = 50, int timeout_ms = DEFAULT_TIMEOUT_MS);

    // Reads what the program wrote for up to timeout_ms (0: only what is
    // there now). Returns true if anything was read.
    bool pump(int timeout_ms);
    // Bytes read from the program's output since it started (by pump).
    long long output_bytes() const { return output_bytes_; }
    // Pumps output until pred() holds; on timeout (or when the program ends
    // with pred still false) fails with what, the whole screen and the
    // program's state.
    ::testing::AssertionResult wait_until(const std::function<bool()>& pred, const std::string& what,
                                          int timeout_ms = DEFAULT_TIMEOUT_MS);
    // Shortcut: waits until row holds text starting at column col (col 0:
    // anywhere on the row).
    ::testing::AssertionResult wait_text(int row, const std::string& text, int col = 0,
                                         int timeout_ms = DEFAULT_TIMEOUT_MS);
    // Pumps until no output arrives for quiet_ms (bounded by timeout_ms).
    void settle(int quiet_ms = 100, int timeout_ms = 2000);
    // For keys that change nothing on the screen: waits until the program has
    // read every byte sent since the last such wait (its read count in
    // /proc/PID/io has grown by that much and the pty's input queue is
    // empty), then until its output has been quiet for quiet_ms. Send the
    // next key only after this.
    ::testing::AssertionResult wait_input_consumed(int quiet_ms = 60, int timeout_ms = DEFAULT_TIMEOUT_MS);

    // The screen (1-based coordinates).
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    Cell cell(int col, int row) const;
    uint32_t char_at(int col, int row) const { return cell(col, row).ch; }
    // The program's attribute byte for a cell: background * 16 + foreground in
    // PC colour numbers (red and blue swapped back from the terminal's).
    int attr(int col, int row) const;
    int fg(int col, int row) const { return attr(col, row) & 0x0F; }  // PC colour number
    int bg(int col, int row) const { return attr(col, row) >> 4; }    // PC colour number
    // Text of cells col..col+len-1 of a row, UTF-8.
    std::string text_at(int col, int row, int len) const;
    std::string row_text(int row) const;     // the whole row, UTF-8
    std::string row_trimmed(int row) const;  // without trailing blanks
    bool row_contains(int row, const std::string& text) const;
    std::string screen_text() const;  // all rows, numbered, for messages
    // The screen as it shows: text, colours, cursor visibility, and the
    // cursor position only while it is visible. Compare two with same_screen.
    std::string snapshot() const;
    int cursor_col() const;
    int cursor_row() const;
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }  // libvterm VTERM_PROP_CURSORSHAPE_*
    bool alt_screen() const { return alt_screen_; }

    // The alternate screen as it was just before the program last left it
    // (its last frame, before the terminal went back to the normal screen).
    bool left_alt_screen() const { return !last_alt_.empty(); }
    Cell left_alt_cell(int col, int row) const;  // blank default cell if none was kept
    int left_alt_cursor_col() const { return last_alt_cursor_col_; }
    int left_alt_cursor_row() const { return last_alt_cursor_row_; }

    // Every byte the program has written to the terminal so far, raw.
    const std::string& output() const { return output_; }

    // Changes the pty size: the program gets SIGWINCH.
    void resize(int cols, int rows);
    void send_signal(int sig);  // to the program itself (not the job-control shell)
    // Closes the pty's master side, as when a terminal window is closed: the
    // program gets SIGHUP and read errors. The screen stays as it was.
    void hang_up();
    pid_t pid() const { return pid_; }  // the child: the program, or its job-control shell
    bool running();                     // reaps the program if it has ended

    // Waits for the program to end, pumping its output meanwhile and draining
    // it afterwards. At the timeout the program is killed and ended is false.
    ExitResult wait_exit(int timeout_ms = EXIT_TIMEOUT_MS);
    // After the end: the alternate screen was left, the cursor is visible,
    // the paste mode was cleared after it was last set, and the pty's
    // settings are those it had before the program started.
    ::testing::AssertionResult terminal_restored();
    // The pty settings now (while the program runs: the modes it set).
    struct termios current_termios() const;
    // The pty settings as they were before the program started.
    const struct termios& initial_termios() const { return initial_termios_; }

private:
    std::string dump(bool hidden_cursor_place) const;
    void feed(const char* bytes, size_t n);
    void feed_now(const char* bytes, size_t n);
    void keep_alt_screen();
    void drain_after_exit();
    std::string state_text();
    // The libvterm side, in harness_screen.cpp.
    void open_screen(int cols, int rows);
    void close_screen();
    void resize_screen(int cols, int rows);
    friend struct TerminalCallbacks;  // libvterm's callbacks

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int wait_status_ = 0;
    bool eof_ = false;            // the pty gave end of output (every slave end closed)
    long long output_bytes_ = 0;  // read by pump since the start
    int cols_ = 80;
    int rows_ = 25;
    bool cursor_visible_ = true;
    int cursor_shape_ = 1;
    bool alt_screen_ = false;
    struct termios initial_termios_ {};
    std::string program_;
    std::string slave_name_;      // the pty's slave device, for its input queue
    std::string held_;            // output bytes that may begin the leave-alternate-screen sequence
    std::string output_;          // every byte the program wrote, in order
    std::vector<Cell> last_alt_;  // the alternate screen kept when it was left, row by row
    int last_alt_cols_ = 0;
    int last_alt_cursor_col_ = 0;
    int last_alt_cursor_row_ = 0;
    long long rchar_base_ = -1;  // the program's read count before the bytes not yet checked
    size_t unchecked_ = 0;       // bytes sent since the last wait_input_consumed
    long long read_count();      // rchar of /proc/PID/io, -1 if unknown
    void note_sent(size_t n);
    pid_t program_pid();  // the program's own process
    bool job_control_ = false;
    pid_t program_pid_ = -1;  // under job control, the shell's child
};

// Compares two snapshots, naming the first lines that differ.
::testing::AssertionResult same_screen(const std::string& before, const std::string& now);

// A fresh temporary folder, removed with its contents when the object goes
// (kept when the environment sets AEROPORTS_E2E_KEEP=1).
class TempDir : public test_support::ScratchFolder {
public:
    TempDir();
    ~TempDir();
    // Copies files of the sample data folder into this folder.
    ::testing::AssertionResult copy_sample(const std::vector<std::string>& names);
    // Writes a file in this folder.
    ::testing::AssertionResult write_file(const std::string& name, const std::string& content);
    bool exists(const std::string& name) const;
};

// Runs aeroports-motdepasse in dir with password on its standard input (not
// a terminal): writes dir/aeroports.conf. Succeeds when it exits with 0.
::testing::AssertionResult set_password(const std::string& dir, const std::string& password);
// Runs a program in dir with stdin_text on its standard input; returns its
// exit status (-1 if it could not run or was killed) and what it wrote on
// standard output and standard error together.
int run_captured(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& stdin_text, std::string* output);

// The password the tests use, and a ready "aeroports.conf" for it copied
// into dir (made once per test run with aeroports-motdepasse).
constexpr const char TEST_PASSWORD[] = "Abcd1234";
::testing::AssertionResult use_test_password(const TempDir& dir);
// A folder ready for the program: the sample lists (aeroports_base.txt,
// pays.txt) and the test password's aeroports.conf copied in.
::testing::AssertionResult use_sample_and_password(TempDir& dir);
// Starts the program in dir (its "aeroports.conf" prepared with
// use_test_password) and brings it to the main menu.
::testing::AssertionResult start_at_main_menu(Terminal& t, const TempDir& dir,
                                              const std::vector<std::string>& env_extra = {});
// "ASAN_OPTIONS=..." as in the environment, plus handle_segv=0 and friends,
// so that a sanitizer build leaves crash signals to the program's own
// handlers (for tests of those handlers).
std::string asan_options_without_crash_handlers();

// Screen states of the program.
bool main_menu_shown(const Terminal& t);        // "MENU PRINCIPAL" window with its entries
bool password_window_shown(const Terminal& t);  // the password window (check or first start)

// From the start of the program to the main menu: if the password window
// comes, types password one key at a time (waiting for each star), Enter,
// and waits for the main menu; on a first start (no setting yet) it types the
// password and its confirmation. If the program goes straight to the main
// menu, that is fine too. Returns once the main menu is drawn completely.
::testing::AssertionResult reach_main_menu(Terminal& t, const std::string& password, int timeout_ms = 15000);
// From the main menu: the creation menu, then its three entries one after
// the other, each waited for until its "Resultat" window says "Fichier
// cree". Ends in the creation menu.
::testing::AssertionResult run_every_creation(Terminal& t);
// From the main menu, "Quitter": Down to the search entry, Down to Quitter
// (each waited for), Enter, then the program's end. Succeeds when it exits
// with status 0.
::testing::AssertionResult quit_from_main_menu(Terminal& t);
// Types text one character at a time on the password window, waiting after
// each for one more star on row 11.
::testing::AssertionResult type_password(Terminal& t, const std::string& text);

// A test that starts on the main menu: the program runs in a fresh folder
// with the test password, and SetUp returns once the menu is drawn.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(use_test_password(dir_));
        ASSERT_TRUE(start_at_main_menu(t_, dir_));
    }
    TempDir dir_;
    Terminal t_;
};

}  // namespace e2e
