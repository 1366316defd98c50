// Shared by the end-to-end tests of the search screens: the sample data
// files built once per run through the creation menu, the tests' own reading
// of them (groupings, counts, names, nearest airports), and helpers that open
// a search, type into its fields and compare whole windows.
#pragma once

#include "harness.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace search_e2e {

using e2e::Key;
using e2e::Terminal;

constexpr uint32_t VERTICAL = 0x2551;
constexpr uint32_t HORIZONTAL = 0x2550;
constexpr uint32_t CORNER = 0x25A0;

// ---------------------------------------------------------------------------
// The data files, built once per run through the creation menu.

const char* const BUILT_FILES[] = {"aeroports.txt",       "etats.txt",         "pays.txt",  "aeroportsOACI.idx",
                                   "aeroportsStates.idx", "aeroportsPays.idx", "etats.idx", "pays.idx"};

// The three creation runs in dir, which holds aeroports_base.txt and pays.txt.
inline ::testing::AssertionResult build_files(e2e::TempDir& dir) {
    auto r = e2e::use_test_password(dir);
    if (!r) return r;
    Terminal t;
    r = e2e::start_at_main_menu(t, dir);
    if (!r) return r;
    r = e2e::run_every_creation(t);
    if (!r) return r;
    for (const char* name : BUILT_FILES)
        if (!dir.exists(name)) return ::testing::AssertionFailure() << name << " not built";
    return ::testing::AssertionSuccess();
}

// The folder holding the built files (empty path if the build failed).
inline const e2e::TempDir& built() {
    static std::unique_ptr<e2e::TempDir> dir;
    static bool ok = false;
    if (!dir) {
        dir = std::make_unique<e2e::TempDir>();
        auto r = dir->copy_sample({"aeroports_base.txt", "pays.txt"});
        if (r) r = build_files(*dir);
        ok = r;
        if (!ok) ADD_FAILURE() << "building the data files: " << r.message();
    }
    EXPECT_TRUE(ok) << "the data files could not be built";
    return *dir;
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The built files as the tests read them.
struct Data {
    std::vector<std::string> airports;   // aeroports.txt, without line feeds
    std::vector<std::string> states;     // etats.txt
    std::vector<std::string> countries;  // pays.txt

    // A line ending in CR LF reads as one ending in LF; a line of the code
    // alone (3 characters with its line feed) names the country "".
    std::string country_name(const std::string& code) const {
        for (std::string l : countries) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.size() >= 2 && l.substr(l.size() - 2) == code) return l.size() >= 3 ? l.substr(0, l.size() - 3) : "";
        }
        return " ";
    }
    std::string state_name(const std::string& state, const std::string& country) const {
        for (const std::string& l : states)
            if (l.size() >= 24 && l.substr(0, 2) == state && l.substr(22, 2) == country) {
                const std::string field = l.substr(3, 18);
                const size_t cut = field.find("  ");
                return cut == std::string::npos ? field : field.substr(0, cut);
            }
        return "non trouve";
    }
    const std::string* airport(const std::string& code) const {
        for (const std::string& l : airports)
            if (l.substr(20, 4) == code) return &l;
        return nullptr;
    }
};

inline Data load(const e2e::TempDir& dir) {
    Data d;
    d.airports = read_lines(dir.file("aeroports.txt"));
    d.states = read_lines(dir.file("etats.txt"));
    d.countries = read_lines(dir.file("pays.txt"));
    return d;
}

inline const Data& data() {
    static const Data d = load(built());
    return d;
}

inline std::string st(const std::string& l) { return l.substr(0, 2); }
inline std::string co(const std::string& l) { return l.substr(40, 2); }
inline std::string entry(const std::string& l) { return l.substr(3, 36); }
inline std::string trimmed_name(const std::string& l) {
    const std::string field = l.substr(3, 16);
    const size_t cut = field.find("  ");
    return cut == std::string::npos ? field : field.substr(0, cut);
}

// ---------------------------------------------------------------------------
// Lists as a window shows them.

struct Line {
    std::string text;
    bool centred;
};

// The country group of the listing and of the search by country, from the
// airport line at index i on; i is left on the first line of the next
// country. Headings only for real states (state code not the country code).
inline int country_group(const Data& d, size_t& i, std::vector<Line>& out) {
    const std::string country = co(d.airports[i]);
    int country_count = 0;
    while (i < d.airports.size() && co(d.airports[i]) == country) {
        const std::string state = st(d.airports[i]);
        const bool real = state != country;
        if (real) out.push_back({"Etat: " + d.state_name(state, country) + " (" + state + ")", false});
        int n = 0;
        while (i < d.airports.size() && co(d.airports[i]) == country && st(d.airports[i]) == state) {
            out.push_back({entry(d.airports[i]), true});
            ++n;
            ++i;
        }
        country_count += n;
        if (real) {
            out.push_back({"Total pour l'etat: " + std::to_string(n), false});
            out.push_back({" ", true});
        }
    }
    return country_count;
}

inline std::vector<Line> full_listing(const Data& d) {
    std::vector<Line> out;
    size_t i = 0;
    while (i < d.airports.size()) {
        out.push_back({"Pays: " + d.country_name(co(d.airports[i])), true});
        const int n = country_group(d, i, out);
        out.push_back({"Total pour le pays: " + std::to_string(n), true});
        out.push_back({" ", true});
    }
    out.push_back({"Total tous pays: " + std::to_string(d.airports.size()), false});
    return out;
}

inline std::vector<Line> country_list(const Data& d, const std::string& country) {
    std::vector<Line> out;
    size_t i = 0;
    while (i < d.airports.size() && co(d.airports[i]) != country) ++i;
    const int n = country_group(d, i, out);
    out.push_back({"Total pour " + d.country_name(country) + ": " + std::to_string(n), true});
    return out;
}

inline std::vector<Line> state_list(const Data& d, const std::string& country, const std::string& state) {
    std::vector<Line> out;
    size_t i = 0;
    while (i < d.airports.size() && !(co(d.airports[i]) == country && st(d.airports[i]) == state)) ++i;
    int n = 0;
    for (; i < d.airports.size() && co(d.airports[i]) == country && st(d.airports[i]) == state; ++i, ++n)
        out.push_back({entry(d.airports[i]), true});
    out.push_back({"Total pour l'etat: " + std::to_string(n), false});
    return out;
}

// A window by its frame.
struct Frame {
    int left, right, top, bottom;
    int inner_left() const { return left + 1; }
    int span() const { return right - 1 - inner_left(); }
    int inner_rows() const { return bottom - top - 1; }
};

constexpr Frame INPUT{33, 78, 3, 7};
constexpr Frame LIST{33, 78, 9, 23};
constexpr Frame LISTING{33, 78, 2, 23};
constexpr Frame SMALL_ANSWER{20, 60, 12, 16};
constexpr Frame MISSING{17, 63, 12, 17};

inline int place(const Frame& f, const std::string& text, bool centred) {
    const int len = static_cast<int>(text.size());
    if (!centred) return f.inner_left();
    return len < f.span() ? f.inner_left() + 1 + (f.span() - len) / 2 : f.inner_left() + 1;
}

// The console's tab stop after column x: columns 9, 17, 25, ...
inline int next_tab_stop(int x) { return ((x - 1) / 8 + 1) * 8 + 1; }

// The cells from the inner left column to the inner right column of a row
// of window f holding line l: at most W cells from the line's column, a tab
// moving to the next stop (the columns passed count toward W, and a stop at
// or past the end of the span ends the line).
inline std::string rendered(const Frame& f, const Line& l) {
    std::string row(static_cast<size_t>(f.span() + 1), ' ');
    int x = place(f, l.text, l.centred);
    const int limit = x + f.span();
    for (char c : l.text) {
        if (c == '\t') {
            const int stop = next_tab_stop(x);
            if (stop >= limit) break;
            x = stop;
        } else {
            if (x >= limit) break;
            row[static_cast<size_t>(x - f.inner_left())] = c;
            ++x;
        }
    }
    return row;
}

// What differs between the inner rows of window f and lines from index
// first on; empty when it shows them exactly (rows past the list blank).
inline std::string list_problems(const Terminal& t, const Frame& f, const std::vector<Line>& lines, size_t first) {
    std::ostringstream p;
    for (int r = 0; r < f.inner_rows(); ++r) {
        const int row = f.top + 1 + r;
        const size_t k = first + static_cast<size_t>(r);
        const std::string want =
            k < lines.size() ? rendered(f, lines[k]) : std::string(static_cast<size_t>(f.span() + 1), ' ');
        const std::string got = t.text_at(f.inner_left(), row, f.span() + 1);
        if (got != want) p << "row " << row << ": \"" << got << "\" instead of \"" << want << "\"; ";
    }
    return p.str();
}

// The frame of f is drawn, bright when active.
inline bool frame_drawn(const Terminal& t, const Frame& f, bool active) {
    const int a = active ? 0x7F : 0x78;
    for (auto [x, y] : {std::pair{f.left, f.top}, {f.right, f.top}, {f.left, f.bottom}, {f.right, f.bottom}})
        if (t.char_at(x, y) != CORNER || t.attr(x, y) != a) return false;
    for (int y = f.top + 1; y < f.bottom; ++y)
        if (t.char_at(f.left, y) != VERTICAL || t.char_at(f.right, y) != VERTICAL || t.attr(f.right, y) != a)
            return false;
    return t.char_at(f.left + 1, f.bottom) == HORIZONTAL && t.attr(f.left + 1, f.bottom) == a;
}

// The text starts at col on row (exact cells).
inline bool shows(const Terminal& t, int col, int row, const std::string& text) {
    return t.text_at(col, row, static_cast<int>(text.size())) == text;
}

inline bool shows_centred(const Terminal& t, const Frame& f, int row, const std::string& text) {
    return shows(t, place(f, text, true), row, text);
}

// ---------------------------------------------------------------------------
// Driving the screens.

enum Entry { BY_CODE, BY_COUNTRY, BY_STATE, BY_POSITION, LISTING_ALL };
const int ENTRY_ROW[] = {3, 4, 5, 6, 7};
const int ENTRY_COL[] = {10, 13, 13, 11, 4};
const char* const ENTRY_TITLE[] = {"|Recherche par OACI|", "|Recherche par pays|", "|Recherche par etat|",
                                   "|Recherche par position|", "|Listing de tous les aeroports|"};

inline ::testing::AssertionResult open_search_menu(Terminal& t) {
    t.press(Key::Down);
    auto r = t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry");
    if (!r) return r;
    t.send(e2e::ENTER);
    return t.wait_until([&] { return t.row_contains(2, "|Recherche|") && t.attr(10, 3) == 0x73; }, "search menu");
}

// From the main menu into a search screen; for the input screens, waits for
// the input window active with its field (with wait false, only Enter).
inline ::testing::AssertionResult open_entry(Terminal& t, Entry e, bool wait = true) {
    auto r = open_search_menu(t);
    if (!r) return r;
    for (int i = 1; i <= e; ++i) {
        t.press(Key::Down);
        r = t.wait_until([&] { return t.attr(ENTRY_COL[i], ENTRY_ROW[i]) == 0x73; }, "highlight on search entry");
        if (!r) return r;
    }
    t.send(e2e::ENTER);
    if (!wait) return ::testing::AssertionSuccess();
    const Frame f = e == LISTING_ALL ? LISTING : INPUT;
    return t.wait_until(
        [&] {
            return t.row_contains(f.top, ENTRY_TITLE[e]) && frame_drawn(t, f, true) &&
                   (e == LISTING_ALL || t.cursor_row() == 4 || t.cursor_row() == 5);
        },
        std::string("the screen ") + ENTRY_TITLE[e]);
}

// Types text into cells cols[0], cols[1]... of a row (5 unless given), one
// key at a time, waiting for each to show (a small letter as a capital).
inline ::testing::AssertionResult type_into(Terminal& t, const std::string& text, const std::vector<int>& cols,
                                            int row = 5) {
    for (size_t i = 0; i < text.size(); ++i) {
        t.send(std::string(1, text[i]));
        const uint32_t shown = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(text[i])));
        auto r = t.wait_until([&] { return t.char_at(cols[i], row) == shown; }, "typed " + text.substr(i, 1));
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// The same into cells from column col on.
inline ::testing::AssertionResult type_field(Terminal& t, const std::string& text, int col, int row) {
    std::vector<int> cols;
    for (size_t i = 0; i < text.size(); ++i) cols.push_back(col + static_cast<int>(i));
    return type_into(t, text, cols, row);
}

// The input window of the search by code, active, its field (row 5, columns
// 65-68) empty in the field colours with the cursor on it.
inline bool code_input_ready(const Terminal& t) {
    for (int x = 65; x <= 68; ++x)
        if (t.char_at(x, 5) != ' ' || t.bg(x, 5) != 8) return false;
    return t.row_contains(3, "|Recherche par OACI|") && frame_drawn(t, INPUT, true) &&
           shows(t, 44, 5, "Entrez le code OACI:") && t.cursor_col() == 65 && t.cursor_row() == 5;
}

// The mask columns of the position, in typing order (the 11 typed cells).
const std::vector<int> MASK_COLS{46, 47, 50, 51, 53, 57, 58, 59, 62, 63, 65};

inline bool position_input_ready(const Terminal& t) {
    if (!t.row_contains(3, "|Recherche par position|") || !frame_drawn(t, INPUT, true)) return false;
    for (int x : MASK_COLS)
        if (t.char_at(x, 5) != ' ' || t.bg(x, 5) != 8) return false;
    return t.cursor_col() == 46 && t.cursor_row() == 5;
}

// Page Down until the list in window f has reached its furthest position
// (the last lines fill every inner row but the bottom one, which is blank),
// checking every page against lines; then one more Page Down changes nothing.
inline ::testing::AssertionResult page_to_end(Terminal& t, const Frame& f, const std::vector<Line>& lines) {
    const int v = f.bottom - f.top - 2;  // the page: one less than the inner rows
    const int count = static_cast<int>(lines.size());
    int offset = 0;
    for (;;) {
        const int n = std::min(v, count - offset - v);
        if (n <= 0) break;
        offset += n;
        t.press(Key::PageDown);
        auto r = t.wait_until([&] { return list_problems(t, f, lines, static_cast<size_t>(offset)).empty(); },
                              "list page from line " + std::to_string(offset));
        if (!r) return r << list_problems(t, f, lines, static_cast<size_t>(offset));
    }
    auto r = t.wait_settled();
    if (!r) return r;
    const std::string at_end = t.snapshot();
    t.press(Key::PageDown);
    r = t.wait_input_consumed();
    if (!r) return r;
    return e2e::same_screen(at_end, t.snapshot());
}

class SearchE2e : public ::testing::Test {
protected:
    void SetUp() override {
        const e2e::TempDir& src = built();
        for (const char* name : BUILT_FILES) {
            std::error_code ec;
            std::filesystem::copy_file(src.file(name), dir_.file(name), ec);
            ASSERT_FALSE(ec) << name << ": " << ec.message();
        }
        ASSERT_TRUE(e2e::use_test_password(dir_));
        ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_));
    }
    void remove(const char* name) { std::filesystem::remove(dir_.file(name)); }
    e2e::TempDir dir_;
    Terminal t_;
};

// ---------------------------------------------------------------------------
// Expected answers.

// Seconds of arc of a latitude field "DD MMN" or a longitude field "DDD MMW".
inline int seconds(const std::string& field, int degree_digits) {
    const int deg = std::stoi(field.substr(0, static_cast<size_t>(degree_digits)));
    const int min = std::stoi(field.substr(static_cast<size_t>(degree_digits) + 1, 2));
    const int v = (deg * 60 + min) * 60;
    const char h = field[static_cast<size_t>(degree_digits) + 3];
    return h == 'S' || h == 'W' ? -v : v;
}

// Great-circle distance in whole kilometres on a sphere of 6378 km, by the
// spherical law of cosines; positions as "DD MMN DDD MME".
inline uint32_t distance_km(const std::string& a, const std::string& b) {
    auto rad = [](int s) { return s / 3600.0 * 0.017453292519943295; };
    const double p1 = rad(seconds(a.substr(0, 6), 2)), l1 = rad(seconds(a.substr(7, 7), 3));
    const double p2 = rad(seconds(b.substr(0, 6), 2)), l2 = rad(seconds(b.substr(7, 7), 3));
    double x = std::cos(p1) * (std::cos(p2) * std::cos(l2 - l1)) + std::sin(p1) * std::sin(p2);
    x = std::max(-1.0, std::min(1.0, x));
    return static_cast<uint32_t>((1.5707963267948966 - std::asin(x)) * 6378.0);
}

struct Near {
    const std::string* line;
    uint32_t km;
};

// The three nearest airport lines, nearest first; of equal distances the
// earlier line keeps the better place.
inline std::vector<Near> nearest_three(const Data& d, const std::string& pos) {
    std::vector<Near> best;
    for (const std::string& l : d.airports) {
        const uint32_t km = distance_km(pos, l.substr(25, 14));
        size_t at = 0;
        while (at < best.size() && best[at].km <= km) ++at;
        if (at < 3) best.insert(best.begin() + static_cast<long>(at), Near{&l, km});
        if (best.size() > 3) best.pop_back();
    }
    return best;
}

inline std::string pays_line(const Data& d, const std::string& l, bool with_state_after_tab) {
    std::string text = "Pays: " + d.country_name(co(l));
    if (st(l) != co(l)) {
        const std::string state = "Etat: " + d.state_name(st(l), co(l)) + " (" + st(l) + ")";
        return with_state_after_tab ? text + "\t" + state : text;
    }
    return text;
}

inline std::vector<Line> position_answer(const Data& d, const std::vector<Near>& near) {
    std::vector<Line> out;
    for (const Near& n : near) {
        out.push_back({" ", true});
        out.push_back({pays_line(d, *n.line, true), false});
        out.push_back({trimmed_name(*n.line), true});
        char dist[64];
        std::snprintf(dist, sizeof dist, " Distance: %4u km", n.km);
        out.push_back({"Position: " + n.line->substr(25, 14) + dist, false});
    }
    return out;
}

inline std::vector<Line> code_answer(const Data& d, const std::string& l) {
    std::vector<Line> out{{" ", true}, {pays_line(d, l, false), false}};
    if (st(l) != co(l)) out.push_back({"Etat: " + d.state_name(st(l), co(l)) + " (" + st(l) + ")", false});
    out.push_back({trimmed_name(l), true});
    out.push_back({"Position: " + l.substr(25, 14), false});
    return out;
}

const std::vector<Line> MISSING_AIRPORTS{{" ", true},
                                         {"Fichier aeroports.txt ou index non trouve", true},
                                         {"Passez d'abord par le menu de creation.", true}};
const std::vector<Line> MISSING_STATES{
    {" ", true}, {"Fichier etats.txt non trouve", true}, {"Passez d'abord par le menu de creation.", true}};

inline ::testing::AssertionResult window_shows(Terminal& t, const Frame& f, const std::string& title,
                                               const std::vector<Line>& lines, const std::string& what) {
    auto shown = [&] { return t.row_contains(f.top, "|" + title + "|") && list_problems(t, f, lines, 0).empty(); };
    auto r = t.wait_until(shown, what);
    if (!r) return r << list_problems(t, f, lines, 0);
    // The rest of the screen is complete too before the test reads on.
    r = t.wait_settled();
    if (!r) return r;
    if (!shown()) return ::testing::AssertionFailure() << what << " changed: " << list_problems(t, f, lines, 0);
    return r;
}

// Waits for pred, then for the screen to be complete, and checks pred again:
// what the test reads next is drawn whole.
inline ::testing::AssertionResult until(Terminal& t, const std::function<bool()>& pred, const std::string& what) {
    auto r = t.wait_until(pred, what);
    if (!r) return r;
    r = t.wait_settled();
    if (!r) return r;
    if (!pred()) return ::testing::AssertionFailure() << what << ": did not last\n" << t.screen_text();
    return r;
}

}  // namespace search_e2e
