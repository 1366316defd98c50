// The real program against what users and files can throw at it: the
// ending and crash signals in every search screen, a long list, a creation
// run and the screen saver; damaged index files; names in the data files
// that hold terminal control bytes. Whatever happens, the terminal is left
// as it was found.
#include "harness.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using e2e::Key;
using e2e::Terminal;

// --- Getting to the screens ----------------------------------------------

::testing::AssertionResult open_search_menu(Terminal& t) {
    t.press(Key::Down);
    if (auto r = t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry"); !r) return r;
    t.send(e2e::ENTER);
    return t.wait_until([&] { return t.row_contains(25, "<F12> - Menu Principal") && t.attr(10, 3) == 0x73; },
                        "the search menu");
}

// From the search menu, Enter on its entry number `entry` (0: by code).
void choose_search_entry(Terminal& t, int entry) {
    for (int i = 0; i < entry; ++i) {
        t.press(Key::Down);
        ASSERT_TRUE(t.wait_input_consumed());
    }
    t.send(e2e::ENTER);
}

// From the main menu, the search by code: code typed one key at a time
// (each waited for), then Enter.
void search_code(Terminal& t, const std::string& code) {
    ASSERT_TRUE(open_search_menu(t));
    choose_search_entry(t, 0);
    ASSERT_TRUE(
        t.wait_until([&] { return t.row_contains(3, "Recherche par OACI") && t.cursor_visible(); }, "the code field"));
    for (char key : code) {
        t.send(std::string(1, key));
        ASSERT_TRUE(t.wait_input_consumed());
    }
    t.send(e2e::ENTER);
}

// The three creation runs through the creation menu, then back to the main
// menu: every data file built from the folder's lists.
::testing::AssertionResult build_all_files(Terminal& t) {
    auto r = e2e::run_every_creation(t);
    if (!r) return r;
    t.press(Key::F12);
    return t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu after the runs");
}

// --- Signals in every screen ----------------------------------------------

enum class Screen { CodeField, CountryField, StateField, PositionField, LongList, CreationRun };

struct ScreenSignal {
    const char* name;
    Screen screen;
    int signo;
};

class SignalInScreenE2e : public ::testing::TestWithParam<ScreenSignal> {
protected:
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_P(SignalInScreenE2e, EndsWithItsStatusAndTheTerminalRestored) {
    const ScreenSignal& c = GetParam();
    ASSERT_TRUE(e2e::use_sample_and_password(dir_));
    ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_, {e2e::asan_options_without_crash_handlers()}));
    if (c.screen == Screen::LongList) {
        ASSERT_TRUE(build_all_files(t_));
    }

    switch (c.screen) {
        case Screen::CreationRun:
            // The signal while the run works: the program ends at its next wait.
            t_.send(e2e::ENTER);
            ASSERT_TRUE(t_.wait_text(8, "|Creation des index et fichiers de base|"));
            t_.send(e2e::ENTER);
            t_.send_signal(c.signo);
            break;
        case Screen::LongList:
            ASSERT_TRUE(open_search_menu(t_));
            choose_search_entry(t_, 4);
            ASSERT_TRUE(
                t_.wait_until([&] { return t_.row_contains(2, "Listing de tous les aeroports"); }, "the listing"));
            t_.press(Key::PageDown);
            ASSERT_TRUE(t_.wait_input_consumed());
            t_.send_signal(c.signo);
            break;
        default: {
            ASSERT_TRUE(open_search_menu(t_));
            const int entry = c.screen == Screen::CodeField      ? 0
                              : c.screen == Screen::CountryField ? 1
                              : c.screen == Screen::StateField   ? 2
                                                                 : 3;
            const char* const titles[] = {"Recherche par OACI", "Recherche par pays", "Recherche par etat",
                                          "Recherche par position"};
            choose_search_entry(t_, entry);
            ASSERT_TRUE(
                t_.wait_until([&] { return t_.row_contains(3, titles[entry]) && t_.cursor_visible(); }, titles[entry]));
            t_.send(entry == 3 ? "4" : "F");  // in the middle of an entry
            ASSERT_TRUE(t_.wait_input_consumed());
            t_.send_signal(c.signo);
            break;
        }
    }
    const e2e::ExitResult end = t_.wait_exit(20000);
    ASSERT_TRUE(end.ended) << end.describe();
    if (c.signo == SIGSEGV) {
        EXPECT_TRUE(end.killed_by(SIGSEGV)) << end.describe();
    } else {
        EXPECT_TRUE(end.exited_with(128 + c.signo) || (c.signo == SIGINT && end.killed_by(SIGINT))) << end.describe();
    }
    EXPECT_TRUE(t_.terminal_restored());
}

std::vector<ScreenSignal> screen_signals() {
    // clang-format off
    const std::pair<const char*, Screen> screens[] = {
        {"code_field", Screen::CodeField},         {"country_field", Screen::CountryField},
        {"state_field", Screen::StateField},       {"position_field", Screen::PositionField},
        {"long_list", Screen::LongList},           {"creation_run", Screen::CreationRun},
    };
    // clang-format on
    const std::pair<const char*, int> signals[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}, {"SIGSEGV", SIGSEGV},
    };
    std::vector<ScreenSignal> out;
    static std::vector<std::string> names;
    names.reserve(64);
    for (const auto& [sname, screen] : screens)
        for (const auto& [gname, signo] : signals) {
            names.push_back(std::string(sname) + "_" + gname);
            out.push_back({names.back().c_str(), screen, signo});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, SignalInScreenE2e, ::testing::ValuesIn(screen_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen saver comes after 40 seconds without a key; a signal then
// ends the program with the terminal restored all the same.
class SignalInSaverE2e : public ::testing::TestWithParam<int> {};

TEST_P(SignalInSaverE2e, EndsWithTheTerminalRestored) {
    const int signo = GetParam();
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir, {e2e::asan_options_without_crash_handlers()}));
    // Nothing but the saver changes the idle main menu: its first painted
    // cell tells it has begun (waiting for it to reach the menu's words
    // would hang on chance and on the machine's load).
    const std::string menu = t.snapshot();
    ASSERT_TRUE(t.wait_until([&] { return t.snapshot() != menu; }, "the screen saver", 60000));
    t.send_signal(signo);
    const e2e::ExitResult end = t.wait_exit();
    ASSERT_TRUE(end.ended) << end.describe();
    if (signo == SIGSEGV)
        EXPECT_TRUE(end.killed_by(SIGSEGV)) << end.describe();
    else
        EXPECT_TRUE(end.exited_with(128 + signo)) << end.describe();
    EXPECT_TRUE(t.terminal_restored());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInSaverE2e, ::testing::Values(SIGTERM, SIGSEGV),
                         [](const auto& info) { return info.param == SIGTERM ? std::string("SIGTERM") : "SIGSEGV"; });

// --- Damaged index files ----------------------------------------------------

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void put32(std::string& f, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

struct Damage {
    const char* name;
    void (*apply)(std::string& file);
    bool must_fail;  // the fatal read error is the only right end
};

const Damage DAMAGES[] = {
    {"truncated", [](std::string& f) { f.resize(1032 + 500); }, true},
    {"header_only_half", [](std::string& f) { f.resize(600); }, true},
    {"zeroed", [](std::string& f) { f.assign(f.size(), '\0'); }, true},
    {"random_blocks",
     [](std::string& f) {
         std::mt19937 r(7);
         for (size_t i = 1032; i < f.size(); ++i) f[i] = static_cast<char>(r());
     },
     true},
    // The root's first child points at the root's own address, then at itself.
    {"cycle_to_root", [](std::string& f) { put32(f, 8, 0); }, true},
    {"cycle_to_itself",
     [](std::string& f) {
         const int32_t child =
             static_cast<int32_t>(static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8 |
                                  static_cast<unsigned char>(f[10]) << 16 | static_cast<unsigned char>(f[11]) << 24);
         if (child > 0 && static_cast<size_t>(child) + 12 <= f.size()) put32(f, static_cast<size_t>(child) + 8, child);
     },
     true},
    // The height is not read by a search: either answer is right, a crash is not.
    {"huge_height", [](std::string& f) { put32(f, 1028, 0x7FFFFFFF); }, false},
    {"used_past_block", [](std::string& f) { put32(f, 4, 5000); }, true},
};

class DamagedIndexE2e : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedIndexE2e, SearchEndsInTheReadErrorWithTheTerminalRestored) {
    const Damage& d = GetParam();
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_sample_and_password(dir));
    {
        Terminal builder;
        ASSERT_TRUE(e2e::start_at_main_menu(builder, dir));
        ASSERT_TRUE(build_all_files(builder));
    }
    std::string f = read_all(dir.file("aeroportsOACI.idx"));
    ASSERT_GT(f.size(), 1032u + 1024u) << "a tree of more than its root";
    d.apply(f);
    write_all(dir.file("aeroportsOACI.idx"), f);

    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    ASSERT_NO_FATAL_FAILURE(search_code(t, "LFPG"));
    if (!d.must_fail) {
        // An answer, or the read error: the program must not crash or hang.
        ASSERT_TRUE(t.wait_until([&] { return t.row_contains(12, "Resultat pour LFPG") || !t.running(); },
                                 "an answer or the end", 10000));
        if (t.running()) return;
    }
    const e2e::ExitResult end = t.wait_exit(10000);
    ASSERT_TRUE(end.exited_with(1)) << end.describe() << "\n" << t.screen_text();
    EXPECT_TRUE(t.terminal_restored());
    // Shown on the screen as it was, then on standard error once the
    // terminal was restored: on the normal screen after the program.
    bool on_screen = false;
    for (int row = 1; row <= 25; ++row) {
        std::string text;
        for (int col = 1; col <= 80; ++col) {
            const e2e::Cell c = t.left_alt_cell(col, row);
            text += c.ch < 128 ? static_cast<char>(c.ch) : '?';
        }
        if (text.find("ERROR WHILE READING FILE - Record Number") != std::string::npos) on_screen = true;
    }
    EXPECT_TRUE(on_screen) << "message not on the program's last screen";
    size_t after = t.output().rfind("\x1b[?1049l");
    ASSERT_NE(after, std::string::npos);
    EXPECT_NE(t.output().find("ERROR WHILE READING FILE - Record Number", after), std::string::npos)
        << "message not repeated after the terminal was restored";
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndexE2e, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Control bytes in the data files ------------------------------------------

// A station line of the list, the fields at their columns, 83 characters.
std::string station_line(const std::string& state, const std::string& name, const std::string& code,
                         const std::string& country) {
    std::string line(83, ' ');
    line.replace(0, state.size(), state);
    line.replace(3, std::min<size_t>(16, name.size()), name.substr(0, 16));
    line.replace(20, code.size(), code);
    line.replace(39, 6, "41 07N");
    line.replace(47, 7, "105 20W");
    line.replace(81, country.size(), country);
    return line + "\n";
}

// Sequences that, sent raw, would set the window title, ask the terminal to
// answer, leave the alternate screen or start a device control string.
const char* const PLANTED[] = {"\x1b]0;PWN", "\x1b[6n", "\x1b[?1049l\x1b", "\x1bP1$q",
                               "\x9b"
                               "5n"};

TEST(InjectionE2e, ControlBytesOfNamesAreDrawnAsGlyphsNeverSent) {
    e2e::TempDir dir;
    std::string stations = "! names with control bytes\nXENIA LANDS\nCD\n";
    stations += station_line("  ", std::string("\x1b]0;PWN\x07") + "X", "XINJ", "XQ");
    stations += station_line("  ", "\x1b[6n\x01\x02\x7f\x80\xff", "XINK", "XQ");
    stations += station_line("  ", "\x1b[?1049l\x1b", "XINL", "XQ");
    stations += station_line("  ",
                             "\x1bP1$q\x9b"
                             "5n",
                             "XINM", "XQ");
    stations += station_line("  ", "CR\rBS\bEND", "XINN", "XQ");
    stations += "\n";
    ASSERT_TRUE(dir.write_file("aeroports_base.txt", stations));
    ASSERT_TRUE(dir.write_file("pays.txt", "\x1b]2;PAYS\x07\x1b[6n NOM XQ\n"));
    ASSERT_TRUE(e2e::use_test_password(dir));
    Terminal t;
    ASSERT_TRUE(e2e::start_at_main_menu(t, dir));
    ASSERT_TRUE(build_all_files(t));

    // The search by code shows the name and the country's name.
    ASSERT_NO_FATAL_FAILURE(search_code(t, "XINJ"));
    // ESC is the arrow glyph of the code page, BEL the bullet.
    ASSERT_TRUE(t.wait_until(
        [&] {
            std::string all;
            for (int row = 1; row <= 25; ++row) all += t.row_text(row);
            return all.find("\u2190]0;PWN\u2022X") != std::string::npos &&
                   all.find("Pays: \u2190]2;PAYS\u2022\u2190[6n NOM") != std::string::npos;
        },
        "the name and the country's name with their glyphs"));
    // Then the list of the country: every name at once.
    t.press(Key::F12);
    ASSERT_TRUE(t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu"));
    ASSERT_TRUE(open_search_menu(t));
    choose_search_entry(t, 1);
    ASSERT_TRUE(t.wait_until([&] { return t.row_contains(3, "Recherche par pays") && t.cursor_visible(); },
                             "the country field"));
    t.send("X");
    ASSERT_TRUE(t.wait_input_consumed());
    t.send("Q");
    ASSERT_TRUE(t.wait_input_consumed());
    t.send(e2e::ENTER);
    ASSERT_TRUE(
        t.wait_until([&] { return t.row_contains(9, "Liste pour") && t.wait_settled(30, 100); }, "the country's list"));
    EXPECT_TRUE(t.alt_screen()) << "something left the alternate screen";
    // CR and BS are glyphs too: the name stays in its window, whose left
    // side is whole on every row of the list.
    bool glyphs = false;
    for (int row = 10; row <= 22; ++row) {
        if (t.row_text(row).find("CR\u266aBS\u25d8END") != std::string::npos) glyphs = true;
        EXPECT_EQ(t.char_at(33, row), 0x2551u) << "left side of the list at row " << row << "\n" << t.screen_text();
    }
    EXPECT_TRUE(glyphs) << t.screen_text();
    for (const char* planted : PLANTED)
        EXPECT_EQ(t.output().find(planted), std::string::npos)
            << "a planted sequence reached the terminal: " << std::string(planted + 1);
    EXPECT_EQ(t.output().find("PWN\x07"), std::string::npos);
    EXPECT_EQ(t.output().find("PAYS\x07"), std::string::npos);
    t.press(Key::F12);
    ASSERT_TRUE(t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu"));
}

// --- A file size limit ----------------------------------------------------------

// Under a file size limit smaller than the new airport file, the run shows
// its error and the program goes on: the signal of the limit does not end it
// with the terminal left in its raw mode.
TEST(FileSizeLimitE2e, ACreationRunPastTheLimitShowsItsErrorAndTheProgramGoesOn) {
    e2e::TempDir dir;
    ASSERT_TRUE(e2e::use_sample_and_password(dir));
    Terminal t;
    // 100 blocks of 512 bytes: the new aeroports.txt is about 215 KB.
    ASSERT_TRUE(t.start("/bin/sh", {"-c", "ulimit -f 100 && exec \"$0\"", e2e::program_path()}, dir.path()));
    ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
    t.send(e2e::ENTER);
    ASSERT_TRUE(t.wait_text(8, "|Creation des index et fichiers de base|"));
    t.send(e2e::ENTER);
    ASSERT_TRUE(t.wait_until([&] { return t.row_contains(2, "|Resultat|") && t.row_contains(4, "fichiers inchanges"); },
                             "the run's error", 20000));
    EXPECT_TRUE(t.row_contains(3, "Erreur disque")) << t.screen_text();
    EXPECT_FALSE(dir.exists("aeroports.txt"));
    EXPECT_FALSE(dir.exists("aeroports.txt.tmp"));
    t.press(Key::F12);
    ASSERT_TRUE(t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu"));
    ASSERT_TRUE(e2e::quit_from_main_menu(t));
    EXPECT_TRUE(t.terminal_restored());
}

}  // namespace
