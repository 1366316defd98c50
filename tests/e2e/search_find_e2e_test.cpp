// The find of a long list in the real program: "/" in the full listing and
// in a country's list, the field on row 25, the line found shown and
// highlighted, "n" and F3 (as the terminal sends it), going round, a text no
// line holds, Escape, and windows where the keys do nothing.
//
// The lines expected come from the built files through the tests' own
// reading (search_e2e_support.h), and the lines holding a text from a plain
// search of those, letters compared in capitals.
#include "search_e2e_support.h"

#include <algorithm>

namespace {

using namespace search_e2e;

const char* const STATUS = "<F12> - Menu Principal    <TAB> - Changer de fenetre";

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<size_t> lines_holding(const std::vector<Line>& lines, const std::string& text) {
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (upper(lines[i].text).find(upper(text)) != std::string::npos) found.push_back(i);
    return found;
}

std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Row 25 as one text, its blanks around it removed.
std::string status_row(const Terminal& t) { return trimmed(t.row_text(25)); }

// The window f shows lines from first on, and line k, on its row, in the
// highlight colours (its text's cells 0x73, the rest of the row 0x70).
bool shows_found(const Terminal& t, const Frame& f, const std::vector<Line>& lines, size_t first, size_t k) {
    if (!list_problems(t, f, lines, first).empty()) return false;
    const int row = f.top + 1 + static_cast<int>(k - first);
    const int from = place(f, lines[k].text, lines[k].centred);
    const int len = std::min<int>(static_cast<int>(lines[k].text.size()), f.span());
    for (int x = f.inner_left(); x <= f.right - 1; ++x) {
        const bool text_cell = x >= from && x < from + len;
        if (t.attr(x, row) != (text_cell ? 0x73 : 0x70)) return false;
    }
    return true;
}

// No cell of the window's inner rows in the highlight colours.
bool no_highlight(const Terminal& t, const Frame& f) {
    for (int y = f.top + 1; y < f.bottom; ++y)
        for (int x = f.inner_left(); x < f.right; ++x)
            if (t.attr(x, y) == 0x73) return false;
    return true;
}

// "/" and the text typed into the field, each key once it shows.
::testing::AssertionResult open_field_and_type(Terminal& t, const std::string& text) {
    t.send("/");
    auto r = until(
        t, [&] { return status_row(t) == "Chercher:" && t.cursor_visible() && t.cursor_col() == 12; },
        "the find field");
    if (!r) return r;
    return type_field(t, text, 12, 25);
}

// Follows finds through a list of n lines shown V + 1 rows at a time: where
// the window stands after the line k is found.
size_t offset_after(size_t offset, size_t k, size_t n, size_t v) {
    if (k >= offset && k <= offset + v) return offset;
    return std::min(k, n - v);
}

// ---------------------------------------------------------------------------

TEST_F(SearchE2e, FindInTheFullListingGoesThroughEveryLineHoldingTheText) {
    const Data& d = data();
    const std::vector<Line> all = full_listing(d);
    const std::vector<size_t> found = lines_holding(all, "paris");
    ASSERT_GE(found.size(), 3u);
    ASSERT_GT(found.back(), 100u) << "the lines found lie beyond the first pages";
    ASSERT_TRUE(open_entry(t_, LISTING_ALL));
    ASSERT_TRUE(window_shows(t_, LISTING, "Listing de tous les aeroports", all, "the first page"));
    ASSERT_EQ(status_row(t_), STATUS);

    ASSERT_TRUE(open_field_and_type(t_, "paris"));
    t_.send(e2e::ENTER);
    const size_t n = all.size(), v = static_cast<size_t>(LISTING.inner_rows() - 1);
    const std::string of = " sur " + std::to_string(n);
    size_t offset = 0;
    // Enter, then n and F3 in turn through every line found, and once more
    // round to the first.
    for (size_t step = 0; step <= found.size(); ++step) {
        const size_t k = found[step % found.size()];
        offset = offset_after(offset, k, n, v);
        const std::string where =
            "ligne " + std::to_string(k + 1) + of + (step == found.size() ? ", reprise au debut" : "");
        ASSERT_TRUE(until(
            t_,
            [&] { return shows_found(t_, LISTING, all, offset, k) && status_row(t_) == where && !t_.cursor_visible(); },
            "step " + std::to_string(step) + ": " + where))
            << list_problems(t_, LISTING, all, offset);
        if (step % 2 == 0)
            t_.send("n");
        else
            t_.press(Key::F3);
    }
    // The last key went on to the second line found.
    offset = offset_after(offset, found[1], n, v);
    ASSERT_TRUE(until(
        t_, [&] { return shows_found(t_, LISTING, all, offset, found[1]); }, "the second line again"));

    // Down: the status bar as it was, the highlight gone, one line further.
    t_.press(Key::Down);
    ASSERT_TRUE(until(
        t_,
        [&] {
            return status_row(t_) == STATUS && no_highlight(t_, LISTING) &&
                   list_problems(t_, LISTING, all, offset + 1).empty();
        },
        "Down after the find"));
    EXPECT_TRUE(frame_drawn(t_, LISTING, true));
}

TEST_F(SearchE2e, FindInACountryListNotFoundAndEscape) {
    const Data& d = data();
    const std::vector<Line> es = country_list(d, "ES");
    ASSERT_GT(es.size(), 40u);
    ASSERT_TRUE(open_entry(t_, BY_COUNTRY));
    ASSERT_TRUE(type_field(t_, "ES", 66, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(window_shows(t_, LIST, "Liste pour SPAIN", es, "the list of Spain"));
    t_.press(Key::PageDown);
    ASSERT_TRUE(until(
        t_, [&] { return list_problems(t_, LIST, es, 12).empty(); }, "the second page"));
    const std::string before = t_.snapshot();

    // A text no line holds: said on row 25, the list as it was.
    ASSERT_TRUE(open_field_and_type(t_, "zz-9"));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return status_row(t_) == "Introuvable: ZZ-9"; }, "not found"));
    EXPECT_TRUE(list_problems(t_, LIST, es, 12).empty());
    EXPECT_TRUE(no_highlight(t_, LIST));
    // Escape: everything as before "/".
    t_.send(e2e::ESC);
    ASSERT_TRUE(until(
        t_, [&] { return status_row(t_) == STATUS; }, "the status bar back"));
    EXPECT_TRUE(e2e::same_screen(before, t_.snapshot()));

    // The code of the first airport of the list, held by its line alone,
    // above the window: found going round; F3 finds it again, going round
    // once more; Escape brings the window back to the second page.
    const std::string code = es[1].text.substr(17, 4);
    ASSERT_EQ(lines_holding(es, code), std::vector<size_t>{1});
    ASSERT_TRUE(open_field_and_type(t_, code));
    t_.send(e2e::ENTER);
    const std::string where = "ligne 2 sur " + std::to_string(es.size()) + ", reprise au debut";
    ASSERT_TRUE(until(
        t_, [&] { return shows_found(t_, LIST, es, 1, 1) && status_row(t_) == where; }, "found going round"));
    t_.press(Key::F3);
    ASSERT_TRUE(t_.wait_input_consumed());
    EXPECT_TRUE(shows_found(t_, LIST, es, 1, 1));
    EXPECT_EQ(status_row(t_), where);
    t_.send(e2e::ESC);
    ASSERT_TRUE(until(
        t_, [&] { return status_row(t_) == STATUS && list_problems(t_, LIST, es, 12).empty(); },
        "Escape after the find"));
    EXPECT_TRUE(e2e::same_screen(before, t_.snapshot()));
}

TEST_F(SearchE2e, FindKeysDoNothingInTheMenuNorInAShortAnswer) {
    // The answer of a search by code fits its window; TAB goes to it, then
    // to the menu: "/", "n" and F3 change nothing in either.
    ASSERT_TRUE(open_entry(t_, BY_CODE));
    ASSERT_TRUE(type_field(t_, "LFPO", 65, 5));
    t_.send(e2e::ENTER);
    ASSERT_TRUE(until(
        t_, [&] { return t_.row_contains(12, "Resultat pour LFPO") && code_input_ready(t_); }, "the answer"));
    for (const char* where : {"the answer", "the menu"}) {
        SCOPED_TRACE(where);
        t_.send(e2e::TAB);
        ASSERT_TRUE(t_.wait_settled());
        const std::string before = t_.snapshot();
        t_.send("/");
        ASSERT_TRUE(t_.wait_input_consumed());
        t_.send("n");
        ASSERT_TRUE(t_.wait_input_consumed());
        t_.press(Key::F3);
        ASSERT_TRUE(t_.wait_input_consumed());
        EXPECT_TRUE(e2e::same_screen(before, t_.snapshot()));
    }
}

}  // namespace
