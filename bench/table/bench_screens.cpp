// The rows measured on the real program in a pseudo-terminal (the end-to-end
// harness): the three creation runs from the key to the "Resultat" window,
// each search from Enter to the settled screen, the full listing, its scroll
// steps and the bytes each writes, and the start to the password screen.
//
// A step is timed from the moment its key is written to the pty to the last
// byte of output before the program waits for a key again with its screen
// showing the expected state and nothing more arriving for QUIET_MS: the
// time the user waits for a settled screen, the program's 10 ms keyboard
// poll included.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "harness.h"

namespace bench {

namespace {

using e2e::Key;
using e2e::Terminal;

constexpr int QUIET_MS = 40;  // no output for this long: the screen has settled
constexpr int STEP_TIMEOUT_MS = 20000;
constexpr double FRAME_MS = 1000.0 / 60;

[[noreturn]] void fail(const Terminal& t, const std::string& what) {
    std::fprintf(stderr, "aeroports_bench: %s\n%s\n", what.c_str(), t.screen_text().c_str());
    std::exit(2);
}

void check(const Terminal& t, const ::testing::AssertionResult& r, const std::string& what) {
    if (!r) fail(t, what + ": " + r.message());
}

struct Step {
    double ms = 0;        // key to the last byte of the settled screen
    long long bytes = 0;  // bytes the program wrote meanwhile
};

// Writes bytes once the program waits for a key, then follows its output
// until the screen has settled with done() true.
Step timed_key(Terminal& t, const std::string& bytes, const std::function<bool()>& done, const std::string& what) {
    check(t, t.wait_idle(STEP_TIMEOUT_MS), "idle before " + what);
    t.settle(5, 200);
    const long long before = t.output_bytes();
    const auto start = Clock::now();
    auto last = start;
    t.send_now(bytes);
    for (;;) {
        if (t.pump(2)) {
            last = Clock::now();
            continue;
        }
        const double quiet = ms_since(last);
        if (quiet >= QUIET_MS && t.output_bytes() > before && done() && t.program_waiting()) break;
        if (ms_since(start) > STEP_TIMEOUT_MS) fail(t, "no settled screen after " + what);
        if (!t.running()) fail(t, "the program ended during " + what);
    }
    return {std::chrono::duration<double, std::milli>(last - start).count(), t.output_bytes() - before};
}

// One key whose effect is only waited for, not timed: the output has grown
// and the program waits again.
void untimed_key(Terminal& t, const std::string& bytes, const std::function<bool()>& done, const std::string& what) {
    check(t, t.wait_idle(STEP_TIMEOUT_MS), "idle before " + what);
    const long long before = t.output_bytes();
    t.send_now(bytes);
    check(t, t.wait_until([&] { return t.output_bytes() > before && done(); }, what, STEP_TIMEOUT_MS), what);
}

// Types text into a field whose characters show at the given columns of
// row, each key once the one before shows. A key that the program threw
// away (it drops keys that come while it is busy) is typed again.
void type_field(Terminal& t, const std::string& text, const std::vector<int>& columns, int row) {
    for (size_t i = 0; i < text.size() && i < columns.size(); ++i) {
        const uint32_t want = static_cast<unsigned char>(text[i]);
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
            check(t, t.wait_idle(STEP_TIMEOUT_MS), "idle before typing");
            t.send_now(std::string(1, text[i]));
            shown = t.wait_until([&] { return t.char_at(columns[i], row) == want; }, "typed character", 500);
        }
        if (!shown) fail(t, "the field does not show " + text);
    }
}

std::vector<int> field_columns(int first, int count) {
    std::vector<int> columns;
    for (int i = 0; i < count; ++i) columns.push_back(first + i);
    return columns;
}

// The row of the menu highlight (colours 0x73), 0 when none shows.
int highlighted_row(const Terminal& t) {
    for (int r = 2; r <= 24; ++r)
        for (int c = 2; c < 80; ++c)
            if (t.attr(c, r) == 0x73) return r;
    return 0;
}

// Moves a menu's highlight (colours 0x73) up or down to the entry on row.
void highlight(Terminal& t, int row) {
    for (int i = 0; i < 12 && highlighted_row(t) != row; ++i) {
        t.settle(5, 500);
        const int now = highlighted_row(t);
        if (now == row) break;
        if (now == 0) fail(t, "no menu highlight");
        untimed_key(
            t, e2e::key_bytes(now > row ? Key::Up : Key::Down),
            [&] { return highlighted_row(t) != 0 && highlighted_row(t) != now; }, "highlight move");
        t.settle(5, 500);
    }
    check(t, t.wait_until([&] { return highlighted_row(t) == row; }, "highlight on row " + std::to_string(row)),
          "menu highlight");
}

bool screen_has(const Terminal& t, const std::string& text) {
    for (int r = 1; r <= t.rows(); ++r)
        if (t.row_contains(r, text)) return true;
    return false;
}

// The main menu, from wherever F12 leads.
void to_main_menu(Terminal& t) {
    if (e2e::main_menu_shown(t)) return;
    untimed_key(
        t, e2e::key_bytes(Key::F12), [&] { return e2e::main_menu_shown(t); }, "F12 to the main menu");
    t.settle(10, 500);
}

// From the main menu to the search menu, the entry at row highlighted.
void open_search_entry(Terminal& t, int row) {
    to_main_menu(t);
    highlight(t, 11);  // "Recherche d'aeroports"
    untimed_key(
        t, e2e::ENTER, [&] { return t.row_contains(2, "Recherche"); }, "the search menu");
    t.settle(10, 500);
    highlight(t, row);
}

struct Timings {
    std::vector<double> ms;
    std::vector<long long> bytes;
    void add(const Step& s) {
        ms.push_back(s.ms);
        bytes.push_back(s.bytes);
    }
};

// Screen cells as (character, colours), for counting what a step changed.
std::vector<std::pair<uint32_t, int>> cells(const Terminal& t) {
    std::vector<std::pair<uint32_t, int>> all;
    for (int r = 1; r <= t.rows(); ++r)
        for (int c = 1; c <= t.cols(); ++c) all.push_back({t.char_at(c, r), t.attr(c, r)});
    return all;
}

long changed_cells(const std::vector<std::pair<uint32_t, int>>& a, const std::vector<std::pair<uint32_t, int>>& b) {
    long n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Airports of the data for the queries: codes, countries with states and
// their states, and positions typed as the mask takes them.
struct Samples {
    std::vector<std::string> codes;
    std::vector<std::string> countries;                       // each with airports
    std::vector<std::pair<std::string, std::string>> states;  // country, state: real states
    std::vector<std::string> positions;                       // 12 keys each
};

Samples samples(const std::string& folder, size_t count) {
    Samples s;
    std::vector<std::string> lines;
    std::ifstream in(folder + "/aeroports.txt");
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 42) lines.push_back(line);
    std::map<std::string, int> seen_country;
    std::map<std::string, int> seen_state;
    std::vector<std::string> countries;
    std::vector<std::pair<std::string, std::string>> states;
    for (const std::string& l : lines) {
        std::string country = l.substr(40, 2), state = l.substr(0, 2);
        if (seen_country[country]++ == 0) countries.push_back(country);
        if (state != country && seen_state[country + state]++ == 0) states.push_back({country, state});
    }
    const size_t step = std::max<size_t>(1, lines.size() / count);
    for (size_t i = 0; i < lines.size() && s.codes.size() < count; i += step) {
        const std::string& l = lines[i];
        s.codes.push_back(l.substr(20, 4));
        // "41 07N" and "105 20W": the mask takes 41 07 N 105 20 W.
        std::string lat = l.substr(25, 6), lon = l.substr(32, 7);
        s.positions.push_back(lat.substr(0, 2) + lat.substr(3, 2) + lat.substr(5, 1) + lon.substr(0, 3) +
                              lon.substr(4, 2) + lon.substr(6, 1));
    }
    for (size_t i = 0; s.countries.size() < count && !countries.empty(); ++i)
        s.countries.push_back(countries[(i * 7) % countries.size()]);
    for (size_t i = 0; s.states.size() < count && !states.empty(); ++i)
        s.states.push_back(states[(i * 13) % states.size()]);
    return s;
}

Row frame_row(const std::string& action, const Timings& t, double q, const std::string& quantile_name) {
    Row row;
    row.action = action;
    const double v = quantile(t.ms, q);
    row.ours = format("%s %.2f ms", quantile_name.c_str(), v);
    row.peer_name = "one 60 Hz frame";
    row.peer = format("%.2f ms", FRAME_MS);
    row.ratio = v / FRAME_MS;
    row.target = "< 16 ms";
    row.met = v < 16;
    row.note = format("p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu", quantile(t.ms, 0.5), quantile(t.ms, 0.99),
                      quantile(t.ms, 1.0), t.ms.size());
    return row;
}

// Restarts the peak resident memory that VmHWM reports (clear_refs 5).
void reset_peak(pid_t pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5\n";
}

long peak_kb_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

long screens_listing_peak_kb(const std::string& folder) {
    e2e::TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) copy_file(entry.path().string(), dir.file(entry.path().filename().string()));
    if (!e2e::use_test_password(dir)) {
        std::fprintf(stderr, "aeroports_bench: no password file for the program\n");
        std::exit(2);
    }
    Terminal t;
    check(t, e2e::start_at_main_menu(t, dir), "the main menu");
    open_search_entry(t, 7);
    // From here on: the password check's memory-hard hash has raised the
    // peak before, and its memory is given back.
    t.settle(10, 500);
    reset_peak(t.pid());
    timed_key(
        t, e2e::ENTER, [&] { return t.row_contains(2, "Listing de tous les aeroports"); }, "the full listing");
    return peak_kb_of(t.pid());
}

void screen_rows(const Workplace& w, std::vector<Row>& rows) {
    e2e::TempDir dir;
    fresh_folder(dir.path(), w.data);
    if (!e2e::use_test_password(dir)) {
        std::fprintf(stderr, "aeroports_bench: no password file for the program\n");
        std::exit(2);
    }
    const int repeats = w.quick ? 3 : 50;
    const int starts = w.quick ? 3 : 30;

    // Start to the password screen drawn.
    Timings start_times;
    for (int i = 0; i < starts; ++i) {
        Terminal t;
        const auto begin = Clock::now();
        auto last = begin;
        check(t, t.start(e2e::program_path(), {}, dir.path()), "start");
        for (;;) {
            if (t.pump(2)) {
                last = Clock::now();
                continue;
            }
            if (ms_since(last) >= QUIET_MS && e2e::password_window_shown(t) && t.program_waiting()) break;
            if (ms_since(begin) > STEP_TIMEOUT_MS) fail(t, "no password screen");
        }
        start_times.ms.push_back(std::chrono::duration<double, std::milli>(last - begin).count());
    }

    Terminal t;
    check(t, e2e::start_at_main_menu(t, dir), "the main menu");

    // The three creation runs, key to the "Resultat" window.
    untimed_key(
        t, e2e::ENTER, [&] { return t.row_contains(8, "Creation des index"); }, "the creation menu");
    double creation_best = 1e18;
    const int creation_rounds = w.quick ? 1 : 5;
    for (int round = 0; round < creation_rounds; ++round) {
        // Each round starts without the files of the round before, as the
        // SQLite process starts without a database.
        remove_outputs(dir.path());
        double sum = 0;
        // The result windows differ by their count lines (a long count
        // cuts the state line's last letters).
        struct Run {
            int row;
            const char* shows;
        } runs[] = {{10, "d'index OACI"}, {11, "d'index e"}, {12, "d'index pays"}};
        for (const Run& r : runs) {
            highlight(t, r.row);
            const bool airport_run = r.row == 10;
            Step s = timed_key(
                t, e2e::ENTER,
                [&] {
                    return t.row_contains(2, "Resultat") && screen_has(t, r.shows) &&
                           (airport_run || !screen_has(t, "OACI"));
                },
                "a creation run");
            sum += s.ms;
        }
        creation_best = std::min(creation_best, sum);
    }
    double sqlite_creations = 1e18;
    for (int round = 0; round < creation_rounds; ++round) {
        const std::string folder = w.scratch + "/creation-process";
        fresh_folder(folder, w.data);
        sqlite_creations = std::min(sqlite_creations, whole_process(w, {"--sqlite-creations", folder}));
    }
    {
        Row row;
        row.action = "three creation runs, key to \"Resultat\" (pty)";
        row.ours = format("%.2f ms", creation_best);
        row.peer_name = "the same work in SQLite, whole process";
        row.peer = format("%.2f ms", sqlite_creations);
        row.ratio = creation_best / sqlite_creations;
        row.target = "<= 0.5 x";
        row.met = row.ratio <= 0.5;
        row.note = format("best of %d, sum of the three runs", creation_rounds);
        rows.push_back(row);
    }
    highlight(t, 14);  // "Retour"
    untimed_key(
        t, e2e::ENTER, [&] { return e2e::main_menu_shown(t); }, "back to the main menu");

    const Samples s = samples(dir.path(), size_t(repeats));

    // Search by code: a code, Enter, the answer and a fresh input window.
    Timings by_code;
    open_search_entry(t, 3);
    untimed_key(
        t, e2e::ENTER, [&] { return screen_has(t, "Entrez le code OACI"); }, "the code search");
    for (const std::string& code : s.codes) {
        type_field(t, code, field_columns(65, 4), 5);
        by_code.add(timed_key(
            t, e2e::ENTER,
            [&] {
                return screen_has(t, "Resultat pour " + code) && screen_has(t, "Entrez le code OACI") &&
                       t.text_at(65, 5, 4) == "    ";
            },
            "a search by code"));
    }
    rows.push_back(frame_row("search by code: Enter to settled screen", by_code, 0.99, "p99"));

    // Search by country: the list of the country in slot 2.
    Timings by_country;
    for (const std::string& country : s.countries) {
        open_search_entry(t, 4);
        untimed_key(
            t, e2e::ENTER, [&] { return screen_has(t, "Entrez le code pays"); }, "the country search");
        type_field(t, country, field_columns(66, 2), 5);
        by_country.add(timed_key(
            t, e2e::ENTER, [&] { return t.row_contains(9, "Liste pour"); }, "a search by country"));
    }
    rows.push_back(frame_row("search by country: Enter to settled screen", by_country, 0.99, "p99"));

    // Search by state: country, Enter, state, and the timed Enter.
    Timings by_state;
    for (const auto& [country, state] : s.states) {
        open_search_entry(t, 5);
        untimed_key(
            t, e2e::ENTER, [&] { return screen_has(t, "Entrez le code pays"); }, "the state search");
        type_field(t, country, field_columns(66, 2), 4);
        untimed_key(
            t, e2e::ENTER, [&] { return screen_has(t, "Entrez le code etat"); }, "the state prompt");
        type_field(t, state, field_columns(66, 2), 6);
        by_state.add(timed_key(
            t, e2e::ENTER, [&] { return t.row_contains(9, "Liste pour"); }, "a search by state"));
    }
    rows.push_back(frame_row("search by state: Enter to settled screen", by_state, 0.99, "p99"));

    // Search by position: the mask, Enter, the three nearest and a fresh mask.
    Timings by_position;
    open_search_entry(t, 6);
    untimed_key(
        t, e2e::ENTER, [&] { return screen_has(t, "Entrez la position GPS"); }, "the position search");
    for (const std::string& keys : s.positions) {
        type_field(t, keys, {46, 47, 50, 51, 53, 57, 58, 59, 62, 63, 65}, 5);
        by_position.add(timed_key(
            t, e2e::ENTER,
            [&] {
                return t.row_contains(9, "Resultats pour") && screen_has(t, "Entrez la position GPS") &&
                       t.text_at(46, 5, 2) == "  ";
            },
            "a search by position"));
    }
    rows.push_back(frame_row("search by position: Enter to settled screen", by_position, 0.99, "p99"));

    // The full listing, then its scroll steps. The program's peak resident
    // memory is counted from the first listing on (the password check's
    // memory-hard hash has raised it before).
    reset_peak(t.pid());
    Timings listing;
    const int listings = w.quick ? 1 : 5;
    for (int i = 0; i < listings; ++i) {
        open_search_entry(t, 7);
        listing.add(timed_key(
            t, e2e::ENTER, [&] { return t.row_contains(2, "Listing de tous les aeroports"); }, "the full listing"));
    }
    const long our_peak = peak_kb_of(t.pid());
    Timings arrows, pages;
    std::vector<double> byte_ratios;
    long long step_bytes = 0, step_cells = 0;
    const int scrolls = w.quick ? 10 : 200;
    auto scroll = [&](Key key, Timings& into) {
        auto before = cells(t);
        Step st = timed_key(
            t, e2e::key_bytes(key), [] { return true; }, "a scroll step");
        auto after = cells(t);
        into.add(st);
        long changed = changed_cells(before, after);
        step_bytes += st.bytes;
        step_cells += changed;
        if (changed > 0) byte_ratios.push_back(double(st.bytes) / double(changed));
    };
    for (int i = 0; i < scrolls; ++i) scroll(Key::Down, arrows);
    for (int i = 0; i < scrolls / 2; ++i) scroll(Key::PageDown, pages);
    for (int i = 0; i < scrolls / 2; ++i) scroll(Key::PageUp, pages);

    // The find in the full listing: "/", a code typed into the field on row
    // 25, and Enter timed to the line found shown (or "Introuvable", every
    // tenth a text no line holds: the whole listing read).
    Timings finds;
    for (size_t i = 0; i < s.codes.size(); ++i) {
        const std::string text = i % 10 == 9 ? std::string("ZZ9Z") : s.codes[i];
        untimed_key(
            t, "/", [&] { return t.row_contains(25, "Chercher:"); }, "the find field");
        type_field(t, text, field_columns(12, 4), 25);
        finds.add(timed_key(
            t, e2e::ENTER, [&] { return t.row_contains(25, " sur ") || t.row_contains(25, "Introuvable:"); },
            "a find in the full listing"));
    }
    untimed_key(
        t, e2e::ESC, [&] { return t.row_contains(25, "<F12>"); }, "the find given up");

    // SQLite producing the same text: the database is made once, then the
    // query and the text are timed, in a process of their own for its peak.
    const std::string folder = dir.path();
    if (::chdir(folder.c_str()) != 0) std::exit(2);
    sqlite_listing_setup("listing.db");
    std::vector<double> sqlite_ms;
    long sqlite_lines = 0;
    for (int i = 0; i < listings; ++i) sqlite_ms.push_back(sqlite_listing("listing.db", &sqlite_lines));
    long sqlite_peak = 0;
    whole_process(w, {"--sqlite-listing", folder}, &sqlite_peak);
    {
        Row row;
        row.action = "full listing: Enter to settled screen";
        const double ours = quantile(listing.ms, 0.5), theirs = quantile(sqlite_ms, 0.5);
        row.ours = format("%.2f ms", ours);
        row.peer_name = "SQLite producing the same text";
        row.peer = format("%.2f ms", theirs);
        row.ratio = ours / theirs;
        row.target = "<= 1 x";
        row.met = row.ratio <= 1;
        row.note = format(
            "medians of %d; %ld lines of text; peak memory: the program %ld KB (VmHWM), SQLite "
            "listing process %ld KB (ru_maxrss)",
            listings, sqlite_lines, our_peak, sqlite_peak);
        rows.push_back(row);
    }
    rows.push_back(frame_row("scroll step, arrow, of the full listing", arrows, 0.99, "p99"));
    rows.push_back(frame_row("scroll step, page key, of the full listing", pages, 0.99, "p99"));
    rows.push_back(frame_row("find in the full listing: Enter to settled screen", finds, 0.99, "p99"));
    {
        Row row;
        row.action = "bytes to the terminal per scroll step";
        const double n = double(arrows.ms.size() + pages.ms.size());
        row.ours = format("%.0f B", double(step_bytes) / n);
        row.peer_name = "cells that changed";
        row.peer = format("%.0f cells", double(step_cells) / n);
        row.ratio = step_cells > 0 ? double(step_bytes) / double(step_cells) : 0;
        row.target = "<= 1.5 x";
        row.met = step_cells > 0 && row.ratio <= 1.5;
        row.note = format("means over %.0f steps; worst step %.2f bytes a changed cell", n, quantile(byte_ratios, 1.0));
        rows.push_back(row);
    }
    rows.push_back(frame_row("start to the password screen drawn", start_times, 0.99, "p99"));
}

}  // namespace bench
