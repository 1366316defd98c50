// The five search screens of the real program in a pseudo-terminal, on the
// sample data built once through the creation menu: search by code, by
// country, by state and by position, the full listing, the missing-files
// window, TAB back into a search and F12 back to the main menu.
//
// Expected answers come from the built text files by passes of the tests'
// own (groupings, counts, nearest airports), not from the program's code.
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

namespace {

using e2e::Key;
using e2e::Terminal;

constexpr uint32_t VERTICAL = 0x2551;
constexpr uint32_t HORIZONTAL = 0x2550;
constexpr uint32_t CORNER = 0x25A0;

// ---------------------------------------------------------------------------
// The data files, built once per run through the creation menu.

const char* const BUILT_FILES[] = {"aeroports.txt", "etats.txt", "pays.txt", "aeroportsOACI.idx",
                                   "aeroportsStates.idx", "aeroportsPays.idx", "etats.idx", "pays.idx"};

// Enter on the highlighted creation entry; waits for "Fichier cree".
::testing::AssertionResult run_creation(Terminal& t) {
    t.send(e2e::ENTER);
    return t.wait_until([&] { return t.row_contains(2, "|Resultat|") && t.row_contains(3, "Fichier cree"); },
                        "creation run with \"Fichier cree\"", 30000);
}

// The three creation runs in dir, which holds aeroports_base.txt and pays.txt.
::testing::AssertionResult build_files(e2e::TempDir& dir) {
    auto r = e2e::use_test_password(dir);
    if (!r) return r;
    Terminal t;
    r = e2e::start_at_main_menu(t, dir);
    if (!r) return r;
    t.send(e2e::ENTER);
    r = t.wait_until([&] { return t.row_contains(8, "|Creation des index") && t.attr(26, 10) == 0x73; },
                     "creation menu");
    if (!r) return r;
    const int cols[] = {26, 28, 24};  // the three entries, rows 10 to 12
    for (int i = 0; i < 3 && r; ++i) {
        if (i > 0) t.press(Key::Down);
        r = t.wait_until([&] { return t.attr(cols[i], 10 + i) == 0x73; }, "creation entry highlighted");
        if (r) r = run_creation(t);
    }
    if (!r) return r;
    for (const char* name : BUILT_FILES)
        if (!dir.exists(name)) return ::testing::AssertionFailure() << name << " not built";
    return ::testing::AssertionSuccess();
}

// The folder holding the built files (empty path if the build failed).
const e2e::TempDir& built() {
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

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The built files as the tests read them.
struct Data {
    std::vector<std::string> airports;  // aeroports.txt, without line feeds
    std::vector<std::string> states;    // etats.txt
    std::vector<std::string> countries; // pays.txt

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

Data load(const e2e::TempDir& dir) {
    Data d;
    d.airports = read_lines(dir.file("aeroports.txt"));
    d.states = read_lines(dir.file("etats.txt"));
    d.countries = read_lines(dir.file("pays.txt"));
    return d;
}

const Data& data() {
    static const Data d = load(built());
    return d;
}

std::string st(const std::string& l) { return l.substr(0, 2); }
std::string co(const std::string& l) { return l.substr(40, 2); }
std::string entry(const std::string& l) { return l.substr(3, 36); }
std::string trimmed_name(const std::string& l) {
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
int country_group(const Data& d, size_t& i, std::vector<Line>& out) {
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

std::vector<Line> full_listing(const Data& d) {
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

std::vector<Line> country_list(const Data& d, const std::string& country) {
    std::vector<Line> out;
    size_t i = 0;
    while (i < d.airports.size() && co(d.airports[i]) != country) ++i;
    const int n = country_group(d, i, out);
    out.push_back({"Total pour " + d.country_name(country) + ": " + std::to_string(n), true});
    return out;
}

std::vector<Line> state_list(const Data& d, const std::string& country, const std::string& state) {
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

int place(const Frame& f, const std::string& text, bool centred) {
    const int len = static_cast<int>(text.size());
    if (!centred) return f.inner_left();
    return len < f.span() ? f.inner_left() + 1 + (f.span() - len) / 2 : f.inner_left() + 1;
}

// The console's tab stop after column x: columns 9, 17, 25, ...
int next_tab_stop(int x) { return ((x - 1) / 8 + 1) * 8 + 1; }

// The cells from the inner left column to the inner right column of a row
// of window f holding line l: at most W cells from the line's column, a tab
// moving to the next stop (the columns passed count toward W, and a stop at
// or past the end of the span ends the line).
std::string rendered(const Frame& f, const Line& l) {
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
std::string list_problems(const Terminal& t, const Frame& f, const std::vector<Line>& lines, size_t first) {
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
bool frame_drawn(const Terminal& t, const Frame& f, bool active) {
    const int a = active ? 0x7F : 0x78;
    for (auto [x, y] : {std::pair{f.left, f.top}, {f.right, f.top}, {f.left, f.bottom}, {f.right, f.bottom}})
        if (t.char_at(x, y) != CORNER || t.attr(x, y) != a) return false;
    for (int y = f.top + 1; y < f.bottom; ++y)
        if (t.char_at(f.left, y) != VERTICAL || t.char_at(f.right, y) != VERTICAL || t.attr(f.right, y) != a)
            return false;
    return t.char_at(f.left + 1, f.bottom) == HORIZONTAL && t.attr(f.left + 1, f.bottom) == a;
}

// The text starts at col on row (exact cells).
bool shows(const Terminal& t, int col, int row, const std::string& text) {
    return t.text_at(col, row, static_cast<int>(text.size())) == text;
}

bool shows_centred(const Terminal& t, const Frame& f, int row, const std::string& text) {
    return shows(t, place(f, text, true), row, text);
}

// ---------------------------------------------------------------------------
// Driving the screens.

enum Entry { BY_CODE, BY_COUNTRY, BY_STATE, BY_POSITION, LISTING_ALL };
const int ENTRY_ROW[] = {3, 4, 5, 6, 7};
const int ENTRY_COL[] = {10, 13, 13, 11, 4};
const char* const ENTRY_TITLE[] = {"|Recherche par OACI|", "|Recherche par pays|", "|Recherche par etat|",
                                   "|Recherche par position|", "|Listing de tous les aeroports|"};

::testing::AssertionResult open_search_menu(Terminal& t) {
    t.press(Key::Down);
    auto r = t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry");
    if (!r) return r;
    t.send(e2e::ENTER);
    return t.wait_until([&] { return t.row_contains(2, "|Recherche|") && t.attr(10, 3) == 0x73; },
                        "search menu");
}

// From the main menu into a search screen; for the input screens, waits for
// the input window active with its field (with wait false, only Enter).
::testing::AssertionResult open_entry(Terminal& t, Entry e, bool wait = true) {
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
::testing::AssertionResult type_into(Terminal& t, const std::string& text, const std::vector<int>& cols,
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
::testing::AssertionResult type_field(Terminal& t, const std::string& text, int col, int row) {
    std::vector<int> cols;
    for (size_t i = 0; i < text.size(); ++i) cols.push_back(col + static_cast<int>(i));
    return type_into(t, text, cols, row);
}

// The input window of the search by code, active, its field (row 5, columns
// 65-68) empty in the field colours with the cursor on it.
bool code_input_ready(const Terminal& t) {
    for (int x = 65; x <= 68; ++x)
        if (t.char_at(x, 5) != ' ' || t.bg(x, 5) != 8) return false;
    return t.row_contains(3, "|Recherche par OACI|") && frame_drawn(t, INPUT, true) &&
           shows(t, 44, 5, "Entrez le code OACI:") && t.cursor_col() == 65 && t.cursor_row() == 5;
}

// The mask columns of the position, in typing order (the 11 typed cells).
const std::vector<int> MASK_COLS{46, 47, 50, 51, 53, 57, 58, 59, 62, 63, 65};

bool position_input_ready(const Terminal& t) {
    if (!t.row_contains(3, "|Recherche par position|") || !frame_drawn(t, INPUT, true)) return false;
    for (int x : MASK_COLS)
        if (t.char_at(x, 5) != ' ' || t.bg(x, 5) != 8) return false;
    return t.cursor_col() == 46 && t.cursor_row() == 5;
}

// Page Down until the list in window f has reached its furthest position
// (the last lines fill every inner row but the bottom one, which is blank),
// checking every page against lines; then one more Page Down changes nothing.
::testing::AssertionResult page_to_end(Terminal& t, const Frame& f, const std::vector<Line>& lines) {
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
int seconds(const std::string& field, int degree_digits) {
    const int deg = std::stoi(field.substr(0, static_cast<size_t>(degree_digits)));
    const int min = std::stoi(field.substr(static_cast<size_t>(degree_digits) + 1, 2));
    const int v = (deg * 60 + min) * 60;
    const char h = field[static_cast<size_t>(degree_digits) + 3];
    return h == 'S' || h == 'W' ? -v : v;
}

// Great-circle distance in whole kilometres on a sphere of 6378 km, by the
// spherical law of cosines; positions as "DD MMN DDD MME".
uint32_t distance_km(const std::string& a, const std::string& b) {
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
std::vector<Near> nearest_three(const Data& d, const std::string& pos) {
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

std::string pays_line(const Data& d, const std::string& l, bool with_state_after_tab) {
    std::string text = "Pays: " + d.country_name(co(l));
    if (st(l) != co(l)) {
        const std::string state = "Etat: " + d.state_name(st(l), co(l)) + " (" + st(l) + ")";
        return with_state_after_tab ? text + "\t" + state : text;
    }
    return text;
}

std::vector<Line> position_answer(const Data& d, const std::vector<Near>& near) {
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

std::vector<Line> code_answer(const Data& d, const std::string& l) {
    std::vector<Line> out{{" ", true}, {pays_line(d, l, false), false}};
    if (st(l) != co(l)) out.push_back({"Etat: " + d.state_name(st(l), co(l)) + " (" + st(l) + ")", false});
    out.push_back({trimmed_name(l), true});
    out.push_back({"Position: " + l.substr(25, 14), false});
    return out;
}

const std::vector<Line> MISSING_AIRPORTS{
    {" ", true}, {"Fichier aeroports.txt ou index non trouve", true}, {"Passez d'abord par le menu de creation.", true}};
const std::vector<Line> MISSING_STATES{
    {" ", true}, {"Fichier etats.txt non trouve", true}, {"Passez d'abord par le menu de creation.", true}};

::testing::AssertionResult window_shows(Terminal& t, const Frame& f, const std::string& title,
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
::testing::AssertionResult until(Terminal& t, const std::function<bool()>& pred, const std::string& what) {
    auto r = t.wait_until(pred, what);
    if (!r) return r;
    r = t.wait_settled();
    if (!r) return r;
    if (!pred()) return ::testing::AssertionFailure() << what << ": did not last\n" << t.screen_text();
    return r;
}

// ---------------------------------------------------------------------------
// Search by code.

struct CodeCase {
    const char* typed;  // as typed (lower case is shown in upper case)
    const char* code;
    int bottom;         // 0: unknown code
};

TEST_F(SearchE2e, ByCodeShowsEachAirportAndAsksAgain) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "empty code field"));
    const CodeCase cases[] = {{"KLAX", "KLAX", 19}, {"zzzz", "ZZZZ", 0}, {"kjfk", "KJFK", 19}, {"LFPG", "LFPG", 18}};
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(type_field(t_, c.typed, 65, 5));
        t_.send(e2e::ENTER);
        if (c.bottom == 0) {
            ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, std::string("Resultat pour ") + c.code,
                                     {{" ", true}, {"Aucun aeroport trouve", true}}, "no airport found"));
            EXPECT_TRUE(frame_drawn(t_, SMALL_ANSWER, false));
        } else {
            const std::string* line = d.airport(c.code);
            ASSERT_NE(line, nullptr);
            const Frame answer{10, 70, 12, c.bottom};
            ASSERT_TRUE(window_shows(t_, answer, std::string("Resultat pour ") + c.code, code_answer(d, *line),
                                     "the airport's answer"));
            EXPECT_TRUE(frame_drawn(t_, answer, false));
            EXPECT_EQ(t_.bg(72, c.bottom + 1), 3) << "an inactive window casts no shadow";
            EXPECT_EQ(t_.bg(40, c.bottom + 1), 3) << "nothing below the frame";
        }
        ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "the input window again"));
    }
    // The last answer spelled out: rows 12 to 18, no state line.
    EXPECT_TRUE(t_.row_contains(12, "|Resultat pour LFPG|"));
    EXPECT_TRUE(shows(t_, 11, 14, "Pays: FRANCE"));
    EXPECT_TRUE(shows(t_, 33, 15, "CHARLES DE GAULL"));
    EXPECT_TRUE(shows(t_, 11, 16, "Position: 49 01N 002 33E"));
    EXPECT_EQ(t_.attr(11, 14), 0x70);
    EXPECT_EQ(t_.char_at(10, 12), CORNER);
    EXPECT_EQ(t_.char_at(70, 18), CORNER);
}

// Keys the code field refuses change nothing: Enter before four characters,
// a fifth character, punctuation, other function keys, Backspace when empty.
TEST_F(SearchE2e, ByCodeFieldTakesFourLettersOrDigitsOnly) {
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "empty code field"));
    auto unchanged_by = [&](const std::string& key) {
        const std::string before = t_.snapshot();
        t_.send(key);
        auto r = t_.wait_input_consumed();
        if (!r) return r;
        return e2e::same_screen(before, t_.snapshot());
    };
    EXPECT_TRUE(unchanged_by(e2e::key_bytes(Key::Backspace))) << "Backspace in an empty field";
    ASSERT_TRUE(type_field(t_, "LF", 65, 5));
    EXPECT_TRUE(unchanged_by(e2e::ENTER)) << "Enter with two characters";
    t_.send(e2e::key_bytes(Key::Backspace));
    ASSERT_TRUE(until(t_, [&] { return t_.char_at(66, 5) == ' ' && t_.cursor_col() == 66; }, "one erased"));
    ASSERT_TRUE(type_field(t_, "F", 66, 5));
    for (const std::string& key : {std::string("."), std::string("-"), e2e::key_bytes(Key::F1), std::string(e2e::ESC)})
        EXPECT_TRUE(unchanged_by(key)) << "key " << key;
    ASSERT_TRUE(type_field(t_, "p9", 67, 5));
    EXPECT_TRUE(shows(t_, 65, 5, "LFP9"));
    EXPECT_TRUE(unchanged_by("G")) << "a fifth character";
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, "Resultat pour LFP9", {{" ", true}, {"Aucun aeroport trouve", true}},
                             "no airport LFP9"));
}

// TAB, TAB, TAB after an answer: the answer window, the menu, then a fresh
// input window while the answer stays; a new code is answered. Then the
// airport file removed: the error window comes in slot 2 with its own lines
// only (not after the answer's), and the input window again, ready for the
// next code, as often as asked.
TEST_F(SearchE2e, ByCodeTabCyclesBackToAFreshInputAndTheAirportFileGoes) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "LFPG", 65, 5));
    t_.send(e2e::ENTER);
    const Frame fr{10, 70, 12, 18};
    const std::vector<Line> lfpg = code_answer(d, *d.airport("LFPG"));
    ASSERT_TRUE(window_shows(t_, fr, "Resultat pour LFPG", lfpg, "the LFPG answer"));
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "input window"));

    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, [&] { return frame_drawn(t_, fr, true) && frame_drawn(t_, INPUT, false); },
                      "the answer window active"));
    t_.send(e2e::TAB);
    const Frame menu{1, 31, 2, 10};
    ASSERT_TRUE(until(t_, [&] { return frame_drawn(t_, menu, true) && frame_drawn(t_, fr, false); },
                      "the search menu active"));
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_) && frame_drawn(t_, menu, false); },
                      "a fresh input window"));
    EXPECT_TRUE(list_problems(t_, fr, lfpg, 0).empty()) << "the answer stays: " << list_problems(t_, fr, lfpg, 0);

    ASSERT_TRUE(type_field(t_, "KLAX", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, {10, 70, 12, 19}, "Resultat pour KLAX", code_answer(d, *d.airport("KLAX")),
                             "the KLAX answer"));
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "input window"));

    remove("aeroports.txt");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(type_field(t_, "LFPG", 65, 5));
        t_.send(e2e::ENTER);
        ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
        ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "the input window again, ready"));
        EXPECT_TRUE(frame_drawn(t_, MISSING, false));
        EXPECT_TRUE(list_problems(t_, MISSING, MISSING_AIRPORTS, 0).empty())
            << list_problems(t_, MISSING, MISSING_AIRPORTS, 0);
    }
    t_.press(Key::F12);
    ASSERT_TRUE(until(t_, [&] { return e2e::main_menu_shown(t_); }, "main menu"));
    EXPECT_EQ(t_.screen_text().find("Erreur"), std::string::npos) << t_.screen_text();
}

// The state name of a US airport needs etats.txt: the error window comes in
// slot 3 over the answer, and the input window again. Then F12: the first
// query writes nothing more over the main menu; or TAB straight away: it
// finishes its answer with "non trouve" for the state and asks again; or a
// new code: its answer is whole, not cut by the error window's frame.
enum AfterStateError { F12_AFTER, TAB_AFTER, NEW_CODE_AFTER };

class SearchStateFileE2e : public SearchE2e, public ::testing::WithParamInterface<AfterStateError> {};

TEST_P(SearchStateFileE2e, ByCodeShowsTheErrorInSlot3) {
    const Data& d = data();
    remove("etats.txt");
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "KLAX", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_STATES, "the missing-files window"));
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "the input window again, ready"));
    EXPECT_TRUE(frame_drawn(t_, MISSING, false));
    EXPECT_TRUE(shows(t_, 11, 14, "Pays: ")) << "the answer window under the error";
    switch (GetParam()) {
        case F12_AFTER: {
            t_.press(Key::F12);
            ASSERT_TRUE(until(t_, [&] { return e2e::main_menu_shown(t_); }, "main menu"));
            const std::string screen = t_.screen_text();
            for (const char* stray : {"Etat:", "LOS ANGELES", "Position:", "Pays:", "Resultat", "Erreur", "Entrez"})
                EXPECT_EQ(screen.find(stray), std::string::npos) << stray << " left over the main menu\n" << screen;
            EXPECT_EQ(t_.bg(40, 18), 3);
            EXPECT_EQ(t_.bg(40, 25), 3) << "no status bar on the main menu";
            break;
        }
        case TAB_AFTER:
            t_.send(e2e::TAB);
            // The cells of the answer left of the error window, and its name.
            ASSERT_TRUE(until(
                t_,
                [&] {
                    return shows(t_, 11, 14, "Pays: ") && shows(t_, 11, 15, "Etat: ") &&
                           t_.row_contains(16, "LOS ANGELES INTE") && shows(t_, 11, 17, "Positi") &&
                           code_input_ready(t_);
                },
                "the answer finished and the input window again"));
            EXPECT_TRUE(t_.row_contains(15, "trouve (CA)")) << t_.screen_text();
            break;
        case NEW_CODE_AFTER:
            ASSERT_TRUE(type_field(t_, "LFPG", 65, 5));
            t_.send(e2e::ENTER);
            ASSERT_TRUE(window_shows(t_, {10, 70, 12, 18}, "Resultat pour LFPG", code_answer(d, *d.airport("LFPG")),
                                     "the LFPG answer, whole"));
            break;
    }
}

const char* const AFTER_NAMES[] = {"then_F12", "then_TAB", "then_a_new_code"};

INSTANTIATE_TEST_SUITE_P(Search, SearchStateFileE2e, ::testing::Values(F12_AFTER, TAB_AFTER, NEW_CODE_AFTER),
                         [](const auto& info) { return std::string(AFTER_NAMES[info.param]); });

// ---------------------------------------------------------------------------
// Search by country.

TEST_F(SearchE2e, ByCountryListsTheCountryByStateWithTotals) {
    const Data& d = data();
    const std::vector<Line> es = country_list(d, "ES");
    ASSERT_GT(es.size(), 40u);
    ASSERT_TRUE(open_entry(t_, BY_COUNTRY));
    ASSERT_TRUE(shows(t_, 45, 5, "Entrez le code pays:"));
    ASSERT_TRUE(type_field(t_, "ES", 66, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour SPAIN", es, "the first page of Spain"));
    EXPECT_TRUE(frame_drawn(t_, LIST, true));
    EXPECT_TRUE(frame_drawn(t_, INPUT, false));
    EXPECT_EQ(t_.text_at(66, 5, 2), "ES") << "the input window keeps the code";
    EXPECT_EQ(es.front().text.rfind("Etat: ", 0), 0u);
    ASSERT_TRUE(page_to_end(t_, LIST, es));
    EXPECT_TRUE(t_.row_contains(LIST.bottom - 2, "Total pour SPAIN: 53"));

    // TAB, TAB: a fresh input window, the list still shown; an unknown code
    // is refused and asked for again.
    const size_t last_page = es.size() - static_cast<size_t>(LIST.inner_rows() - 1);
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, [&] { return frame_drawn(t_, {1, 31, 2, 10}, true); }, "the menu active"));
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, 
        [&] { return frame_drawn(t_, INPUT, true) && t_.char_at(66, 5) == ' ' && t_.cursor_col() == 66; },
        "a fresh input window"));
    EXPECT_TRUE(list_problems(t_, LIST, es, last_page).empty()) << list_problems(t_, LIST, es, last_page);
    ASSERT_TRUE(type_field(t_, "QQ", 66, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, "Erreur", {{" ", true}, {"Pays non trouve", true}}, "refusal"));
    ASSERT_TRUE(until(t_, 
        [&] { return frame_drawn(t_, INPUT, true) && t_.char_at(66, 5) == ' ' && t_.cursor_col() == 66; },
        "the input window again"));
}

// ---------------------------------------------------------------------------
// Search by state.

TEST_F(SearchE2e, ByStateListsTheStateWithItsTotal) {
    const Data& d = data();
    const std::vector<Line> ca = state_list(d, "US", "CA");
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(shows(t_, 45, 4, "Entrez le code pays:"));
    ASSERT_TRUE(type_field(t_, "US", 66, 4));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(t_, 
        [&] {
            return shows_centred(t_, INPUT, 5, "Pays: " + d.country_name("US")) &&
                   shows(t_, 45, 6, "Entrez le code etat:") && t_.cursor_col() == 66 && t_.cursor_row() == 6;
        },
        "the country's name and the state prompt"));
    EXPECT_EQ(t_.text_at(66, 4, 2), "US");
    EXPECT_EQ(t_.bg(66, 6), 8);
    EXPECT_EQ(t_.bg(67, 6), 8);
    ASSERT_TRUE(type_field(t_, "CA", 66, 6));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour " + d.state_name("CA", "US"), ca, "the first page of CA"));
    EXPECT_TRUE(frame_drawn(t_, LIST, true));
    ASSERT_TRUE(page_to_end(t_, LIST, ca));
    EXPECT_EQ(ca.back().text, "Total pour l'etat: 71");
    EXPECT_TRUE(shows(t_, 34, LIST.bottom - 2, ca.back().text));
}

struct StateErrorCase {
    const char* country;
    const char* state;  // nullptr: the country alone is refused
    const char* message;
};

// Each refusal shows its "Erreur" window and a new pass asks for a country.
TEST_F(SearchE2e, ByStateRefusesCountriesWithoutStatesAndUnknownCodes) {
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    const StateErrorCase cases[] = {{"FR", nullptr, "Le pays ne comporte aucun etat"},
                                    {"QQ", nullptr, "Pays non trouve"},
                                    {"US", "QQ", "Etat non trouve"}};
    for (const StateErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(until(t_, 
            [&] { return t_.cursor_col() == 66 && t_.cursor_row() == 4 && t_.char_at(66, 4) == ' '; },
            "an empty country field"));
        ASSERT_TRUE(type_field(t_, c.country, 66, 4));
        t_.send(e2e::ENTER);
        if (c.state) {
            ASSERT_TRUE(until(t_, [&] { return t_.cursor_row() == 6; }, "the state field"));
            ASSERT_TRUE(type_field(t_, c.state, 66, 6));
            t_.send(e2e::ENTER);
        }
        ASSERT_TRUE(window_shows(t_, SMALL_ANSWER, "Erreur", {{" ", true}, {c.message, true}}, c.message));
        ASSERT_TRUE(until(t_, 
            [&] { return t_.row_contains(3, "|Recherche par etat|") && frame_drawn(t_, INPUT, true) &&
                         t_.char_at(66, 4) == ' ' && t_.row_trimmed(5).find("Pays:") == std::string::npos; },
            "a new pass"));
    }
}

// Without the airport file, each screen shows the missing-files window in
// slot 2 and asks again (the listing: in slot 1, and the menu active).
struct MissingCase {
    const char* name;
    Entry entry;
    std::vector<std::string> keys;  // one at a time, each waited for
    int field_col, field_row;       // the empty field of the input window again
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class SearchMissingE2e : public SearchE2e, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SearchMissingE2e, ShowsTheMissingFilesWindowAndAsksAgain) {
    const MissingCase& c = GetParam();
    remove("aeroports.txt");
    if (c.entry == LISTING_ALL) {
        ASSERT_TRUE(open_entry(t_, LISTING_ALL, false));
        ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
        ASSERT_TRUE(until(t_, [&] { return frame_drawn(t_, {1, 31, 2, 10}, true); }, "the menu active"));
        EXPECT_FALSE(t_.row_contains(2, "Listing"));
        return;
    }
    ASSERT_TRUE(open_entry(t_, c.entry));
    for (const std::string& k : c.keys) {
        t_.send(k);
        ASSERT_TRUE(t_.wait_input_consumed());
    }
    ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
    ASSERT_TRUE(until(t_, 
        [&] {
            return t_.row_contains(3, ENTRY_TITLE[c.entry]) && frame_drawn(t_, INPUT, true) &&
                   t_.char_at(c.field_col, c.field_row) == ' ' && t_.cursor_col() == c.field_col &&
                   t_.cursor_row() == c.field_row;
        },
        "the input window again"));
    EXPECT_TRUE(frame_drawn(t_, MISSING, false));
    EXPECT_EQ(t_.screen_text().find("non trouve\""), std::string::npos);
    EXPECT_FALSE(t_.row_contains(14, "Etat non trouve"));
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchMissingE2e,
    ::testing::Values(MissingCase{"country", BY_COUNTRY, {"E", "S", e2e::ENTER}, 66, 5},
                      MissingCase{"state", BY_STATE, {"U", "S", e2e::ENTER, "C", "A", e2e::ENTER}, 66, 4},
                      MissingCase{"position",
                                  BY_POSITION,
                                  {"4", "8", "5", "1", "N", "0", "0", "2", "2", "1", "E", e2e::ENTER},
                                  46,
                                  5},
                      MissingCase{"listing", LISTING_ALL, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the state file, every state heading of the listing shows the error
// window in slot 3 anew, with its own lines (where the listing does not
// cover them), and the headings read "non trouve"; the listing is whole.
TEST_F(SearchE2e, ListingWithoutStateFile) {
    Data d = data();
    d.states.clear();
    const std::vector<Line> all = full_listing(d);
    remove("etats.txt");
    ASSERT_TRUE(open_entry(t_, LISTING_ALL, false));
    ASSERT_TRUE(until(
        t_,
        [&] {
            return t_.row_contains(12, "|Erreur|") && shows(t_, 27, 14, "Fichie") &&
                   shows(t_, 21, 15, "Passez d'abo") && shows(t_, 34, 4, "Etat: non trouve (AZ)") &&
                   t_.row_contains(2, "|Listing de tous les aeroports|");
        },
        "the listing under the error window"));
    EXPECT_TRUE(shows(t_, 34, 4, all[1].text));
    // The last heading's error window leaves the menu active: TAB, then the
    // listing scrolls.
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, [&] { return t_.attr(78, 2) == 0x7F && t_.attr(31, 2) == 0x78; }, "the listing active"));
    ASSERT_TRUE(page_to_end(t_, LISTING, all));
    EXPECT_TRUE(shows(t_, 34, LISTING.bottom - 2, "Total tous pays: " + std::to_string(d.airports.size())));
}

// Escape leaves the screen from the country field, windows untouched, and
// does nothing in the state field.
TEST_F(SearchE2e, ByStateEscapeLeavesOnlyFromTheCountryField) {
    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(type_field(t_, "U", 66, 4));
    ASSERT_TRUE(t_.wait_settled());
    const std::string before = t_.snapshot();
    t_.send(e2e::ESC);
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_TRUE(e2e::same_screen(before, t_.snapshot())) << "Escape clears nothing";
    t_.send("S");
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_EQ(t_.char_at(67, 4), static_cast<uint32_t>(' ')) << "the screen was left: no letter taken";
    t_.press(Key::F12);
    ASSERT_TRUE(until(t_, [&] { return e2e::main_menu_shown(t_); }, "main menu"));

    ASSERT_TRUE(open_entry(t_, BY_STATE));
    ASSERT_TRUE(type_field(t_, "US", 66, 4));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(t_, [&] { return t_.cursor_row() == 6 && t_.cursor_col() == 66; }, "the state field"));
    t_.send(e2e::ESC);
    ASSERT_TRUE(t_.wait_input_consumed());
    ASSERT_TRUE(type_field(t_, "NY", 66, 6));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour NEW YORK", state_list(data(), "US", "NY"), "the NY list"));
}

// ---------------------------------------------------------------------------
// Search by position.

// Paris (no states), Los Angeles airport itself (a state: the tab line), and
// the second of two lines that share one code: the line the scan measured is
// shown. Then the airport file removed: the error window takes slot 2 with
// its own lines, not after the answer's.
TEST_F(SearchE2e, ByPositionShowsTheThreeNearestWithTheirDistances) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    ASSERT_TRUE(until(t_, [&] { return position_input_ready(t_); }, "empty mask"));
    for (const std::string pos : {"48 51N 002 21E", "33 57N 118 24W", "43 18N 045 47E"}) {
        SCOPED_TRACE(pos);
        const std::vector<Near> near = nearest_three(d, pos);
        ASSERT_EQ(near.size(), 3u);
        ASSERT_TRUE(type_into(t_, pos.substr(0, 2) + pos.substr(3, 3) + pos.substr(7, 3) + pos.substr(11, 3),
                              MASK_COLS));
        t_.send(e2e::ENTER);
        const std::string title = "Resultats pour 0" + pos.substr(0, 6) + " " + pos.substr(7);
        ASSERT_TRUE(window_shows(t_, LIST, title, position_answer(d, near), "the three nearest"));
        EXPECT_TRUE(frame_drawn(t_, LIST, false));
        // The state part of a "Pays: ...<tab>Etat: ..." line stops at the
        // line's span: the inner right column and the frame stay as they are.
        for (int row = LIST.top + 1; row < LIST.bottom; ++row) {
            EXPECT_TRUE(t_.char_at(77, row) == ' ' && t_.bg(77, row) == 7 && t_.char_at(78, row) == VERTICAL &&
                        t_.bg(79, row) == 3)
                << "row " << row;
        }
        ASSERT_TRUE(until(t_, [&] { return position_input_ready(t_); }, "the mask again, empty"));
        EXPECT_TRUE(pos[0] != '3' || shows(t_, 34, 11, "Pays: UNITED STATES    Etat: CALIFORNIA (CA"));
    }
    EXPECT_TRUE(shows(t_, 34, 13, "Position: 43 18N 045 47E Distance:    0 km"));
    EXPECT_TRUE(t_.row_contains(12, "KHANKALA AIR BAS"));

    remove("aeroports.txt");
    ASSERT_TRUE(type_into(t_, "3357N11824W", MASK_COLS));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, MISSING, "Erreur", MISSING_AIRPORTS, "the missing-files window"));
    ASSERT_TRUE(until(t_, [&] { return position_input_ready(t_); }, "the mask again"));
}

// The mask takes only what each place allows, skips the fixed symbols both
// ways, and takes "O" for "W".
TEST_F(SearchE2e, ByPositionMaskTakesOnlyWhatEachPlaceAllows) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    ASSERT_TRUE(until(t_, [&] { return position_input_ready(t_); }, "empty mask"));
    // Each step: the key, the cell it must fill (0: refused), the cursor after.
    struct Step {
        std::string key;
        int col;
        char shown;
        int cursor;
    };
    const std::string bs = e2e::key_bytes(Key::Backspace);
    const Step steps[] = {
        {"9", 0, 0, 46},  {"4", 46, '4', 47}, {"8", 47, '8', 50}, {"6", 0, 0, 50},   {"5", 50, '5', 51},
        {"1", 51, '1', 53}, {"E", 0, 0, 53},  {"N", 53, 'N', 57}, {bs, 53, ' ', 53}, {"s", 53, 'S', 57},
        {"2", 0, 0, 57},  {"1", 57, '1', 58}, {"8", 0, 0, 58},   {"7", 58, '7', 59}, {"9", 59, '9', 62},
        {bs, 59, ' ', 59}, {"9", 59, '9', 62}, {"5", 62, '5', 63}, {"9", 63, '9', 65}, {"N", 0, 0, 65},
        {"o", 65, 'W', 66}, {bs, 65, ' ', 65}, {"O", 65, 'W', 66}, {"1", 0, 0, 66},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE("key " + st.key + " towards column " + std::to_string(st.col));
        const std::string before = t_.snapshot();
        t_.send(st.key);
        if (st.col == 0) {
            ASSERT_TRUE(t_.wait_input_consumed());
            EXPECT_TRUE(e2e::same_screen(before, t_.snapshot()));
        } else {
            ASSERT_TRUE(until(t_,
                              [&] {
                                  return t_.char_at(st.col, 5) == static_cast<uint32_t>(st.shown) &&
                                         t_.cursor_col() == st.cursor && t_.cursor_row() == 5;
                              },
                              "the mask cell"));
            EXPECT_EQ(t_.bg(st.col, 5), 8) << "field colours";
        }
    }
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Resultats pour 048 51S 179 59W",
                             position_answer(d, nearest_three(d, "48 51S 179 59W")), "the answer"));
    EXPECT_EQ(t_.char_at(48, 5), 0xB0u) << "degree sign";
}

// ---------------------------------------------------------------------------
// The full listing.

TEST_F(SearchE2e, ListingShowsEveryAirportAndTheTotal) {
    const Data& d = data();
    const std::vector<Line> all = full_listing(d);
    ASSERT_TRUE(open_entry(t_, LISTING_ALL));
    ASSERT_TRUE(window_shows(t_, LISTING, "Listing de tous les aeroports", all, "the first page"));
    EXPECT_TRUE(frame_drawn(t_, LISTING, true));
    ASSERT_TRUE(page_to_end(t_, LISTING, all));
    EXPECT_EQ(all.back().text, "Total tous pays: " + std::to_string(d.airports.size()));
    EXPECT_TRUE(shows(t_, 34, LISTING.bottom - 2, all.back().text));
    EXPECT_EQ(t_.row_trimmed(LISTING.bottom - 1).find("Total"), std::string::npos);

    // TAB: the menu, then the listing again as it was, not a new listing.
    const Frame menu{1, 31, 2, 10};
    const size_t last_page = all.size() - static_cast<size_t>(LISTING.inner_rows() - 1);
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, [&] { return frame_drawn(t_, menu, true) && frame_drawn(t_, LISTING, false); },
                      "the menu active"));
    t_.send(e2e::TAB);
    ASSERT_TRUE(until(t_, [&] { return frame_drawn(t_, LISTING, true) && frame_drawn(t_, menu, false); },
                      "the listing active again"));
    EXPECT_TRUE(list_problems(t_, LISTING, all, last_page).empty()) << list_problems(t_, LISTING, all, last_page);
    t_.press(Key::PageUp);
    ASSERT_TRUE(until(t_, [&] { return list_problems(t_, LISTING, all, last_page - 19).empty(); },
                      "one page back"));
}

// ---------------------------------------------------------------------------
// F12 back to the main menu.

struct F12Case {
    const char* name;
    Entry entry;
    std::vector<std::string> keys;  // typed, one at a time, before F12
    bool from_list;                 // F12 while a list is the active window
};

void PrintTo(const F12Case& c, std::ostream* os) { *os << c.name; }

class SearchF12E2e : public SearchE2e, public ::testing::WithParamInterface<F12Case> {};

TEST_P(SearchF12E2e, LeadsBackToTheMainMenu) {
    const F12Case& c = GetParam();
    ASSERT_TRUE(open_entry(t_, c.entry));
    for (const std::string& k : c.keys) {
        t_.send(k);
        ASSERT_TRUE(t_.wait_input_consumed());
    }
    if (c.from_list) {
        ASSERT_TRUE(until(t_, [&] { return t_.row_contains(9, "|Liste pour") && frame_drawn(t_, LIST, true); },
                          "the list active"));
    }
    t_.press(Key::F12);
    ASSERT_TRUE(until(t_, [&] { return e2e::main_menu_shown(t_) && t_.attr(21, 10) == 0x73; },
                      "the main menu"));
    ASSERT_TRUE(t_.wait_settled());
    const std::string screen = t_.screen_text();
    for (const char* stray : {"Recherche par", "Liste pour", "Listing", "Entrez", "Total", "Pays:"})
        EXPECT_EQ(screen.find(stray), std::string::npos) << stray << "\n" << screen;
    EXPECT_FALSE(t_.cursor_visible());
    // The main menu works: into the search menu again.
    ASSERT_TRUE(open_search_menu(t_));
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchF12E2e,
    ::testing::Values(F12Case{"code_field", BY_CODE, {"L", "F"}, false},
                      F12Case{"state_field", BY_STATE, {"U", "S", e2e::ENTER, "C"}, false},
                      F12Case{"position_mask", BY_POSITION, {"4", "8"}, false},
                      F12Case{"country_list", BY_COUNTRY, {"E", "S", e2e::ENTER}, true},
                      F12Case{"listing", LISTING_ALL, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A folder of two stations: a country without states whose pays.txt line is
// its code alone, and a state of a country named on the last line of a
// pays.txt written with CR LF and no final line feed.

// A station line of the station list: 83 characters.
std::string station(const std::string& state, const std::string& name, const std::string& code,
                    const std::string& lat, const std::string& lon, const std::string& country) {
    std::string l(83, ' ');
    l.replace(0, 2, state);
    l.replace(3, name.size(), name);
    l.replace(20, 4, code);
    l.replace(39, 6, lat);
    l.replace(47, 7, lon);
    l.replace(81, 2, country);
    return l + "\n";
}

class SearchTwoStationsE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.write_file("aeroports_base.txt",
                                    "! two stations\nZEQUORA\nCD\n" +
                                        station("  ", "NORTH POINT", "XNPT", "02 30N", "020 00E", "ZQ") +
                                        "\nWEST QUARRY\nCD\n" +
                                        station("WQ", "WELLSPRING FIELD", "XWSF", "41 07N", "105 20W", "NZ") + "\n"));
        ASSERT_TRUE(dir_.write_file("pays.txt", "ZQ\r\nNORTH ZEQUORA NZ"));
        ASSERT_TRUE(build_files(dir_));
        ASSERT_TRUE(e2e::start_at_main_menu(t_, dir_));
    }
    ::testing::AssertionResult back_to_main_menu() {
        t_.press(Key::F12);
        return until(t_, [&] { return e2e::main_menu_shown(t_) && t_.attr(21, 10) == 0x73; }, "main menu");
    }
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_F(SearchTwoStationsE2e, NamesAnswersAndDistancesFromTheEdgesOfTheFormats) {
    const Data d = load(dir_);
    ASSERT_EQ(d.airports.size(), 2u);
    EXPECT_EQ(d.country_name("ZQ"), "");
    EXPECT_EQ(d.country_name("NZ"), "NORTH ZEQUORA");

    // By code: the code alone names no country; the last line of pays.txt
    // keeps every letter of its name.
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "XNPT", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, {10, 70, 12, 18}, "Resultat pour XNPT",
                             {{" ", true}, {"Pays: ", false}, {"NORTH POINT", true},
                              {"Position: 02 30N 020 00E", false}},
                             "the XNPT answer"));
    ASSERT_TRUE(until(t_, [&] { return code_input_ready(t_); }, "input window"));
    ASSERT_TRUE(type_field(t_, "XWSF", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, {10, 70, 12, 19}, "Resultat pour XWSF",
                             {{" ", true}, {"Pays: NORTH ZEQUORA", false}, {"Etat: WEST QUARRY (WQ)", false},
                              {"WELLSPRING FIELD", true}, {"Position: 41 07N 105 20W", false}},
                             "the XWSF answer"));
    ASSERT_TRUE(back_to_main_menu());

    // By position, at the antipode of XNPT: XWSF, XNPT half the earth's
    // circumference away, and an empty third place. At this latitude the
    // cosine of the arc rounds below -1.
    ASSERT_TRUE(open_entry(t_, BY_POSITION));
    ASSERT_TRUE(type_into(t_, "0230S16000W", MASK_COLS));
    t_.send(e2e::ENTER);
    const std::vector<Near> near = nearest_three(d, "02 30S 160 00W");
    ASSERT_EQ(near.size(), 2u);
    ASSERT_EQ(near[1].line->substr(20, 4), "XNPT");
    EXPECT_EQ(near[1].km, 20037u);
    std::vector<Line> answer = position_answer(d, near);
    answer.push_back({" ", true});
    answer.push_back({"Reference d'aeroport incomplete", true});
    ASSERT_TRUE(window_shows(t_, LIST, "Resultats pour 002 30S 160 00W", answer, "the two answers"));
    EXPECT_TRUE(shows(t_, 34, 17, "Position: 02 30N 020 00E Distance: 20037 km"));
    ASSERT_TRUE(until(t_, [&] { return position_input_ready(t_); }, "the mask again"));
    ASSERT_TRUE(back_to_main_menu());

    // The listing: a heading of an empty name, and the state of NZ.
    ASSERT_TRUE(open_entry(t_, LISTING_ALL));
    ASSERT_TRUE(window_shows(t_, LISTING, "Listing de tous les aeroports", full_listing(d), "the listing"));
    EXPECT_TRUE(t_.row_contains(3, "Pays:"));
    EXPECT_TRUE(t_.row_contains(LISTING.top + 1 + static_cast<int>(full_listing(d).size()) - 1, "Total tous pays: 2"));
}

}  // namespace
