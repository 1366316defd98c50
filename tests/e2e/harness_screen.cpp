// The screen the program drew, as libvterm holds it (see harness.h): the
// program's output fed in (the alternate screen kept as it was left),
// cells, colours as the program's attribute bytes, text, the cursor, and
// whole-screen dumps for messages and comparisons.
#include "harness.h"
#include "harness_detail.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace e2e {

namespace {

// Turns the bytes a program writes into a grid of cells that tests can query. feed takes each
// block read from the pty, holds back a possible start of the leave sequence, and passes the rest
// through feed_now to libvterm, which calls TerminalCallbacks with answers and with cursor and
// screen properties. Text and colours of the current screen are read through cell, which counts
// columns and rows from 1 while libvterm counts from 0. open_screen must come before any feeding.
// The copy in last_alt_ outlives the alternate screen it was taken from.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits give 3, the lower six give 29 hex.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2502 becomes E2 94 82, with 4, 6 and 6 bits in the three bytes.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Terminal palette index 0..15 <-> PC colour number: red and blue swap.
int pc_colour(int index) { return (index & 0x0A) | ((index & 1) << 2) | ((index & 4) >> 2); }

}  // namespace

// libvterm's callbacks into a Terminal.
struct TerminalCallbacks {
    static void output(const char* s, size_t len, void* user) {
        auto* t = static_cast<Terminal*>(user);
        if (t->master_ < 0) return;
        // Counted before the write, because note_sent must read the program's counter before these
        // bytes can be read.
        t->note_sent(len);
        harness_detail::write_all(t->master_, s, len);  // answers to the program's queries
    }
    static int termprop(VTermProp prop, VTermValue* val, void* user) {
        auto* t = static_cast<Terminal*>(user);
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE: t->cursor_visible_ = val->boolean != 0; break;
            case VTERM_PROP_ALTSCREEN: t->alt_screen_ = val->boolean != 0; break;
            case VTERM_PROP_CURSORSHAPE: t->cursor_shape_ = val->number; break;
            default: break;
        }
        // 1 tells libvterm that the property was accepted.
        return 1;
    }
};

void Terminal::open_screen(int cols, int rows) {
    // libvterm takes rows before columns, the reverse of this class.
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TerminalCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer to this table and does not copy it.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &TerminalCallbacks::termprop;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without this the screen layer has no second buffer, and the normal text would not come back
    // when the program leaves the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

void Terminal::close_screen() {
    // This frees the screen object too, so both pointers are cleared and a second call does
    // nothing.
    if (vt_) vterm_free(vt_);
    vt_ = nullptr;
    screen_ = nullptr;
}

void Terminal::resize_screen(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    vterm_set_size(vt_, rows, cols);
}

void Terminal::feed_now(const char* bytes, size_t n) {
    if (n == 0) return;
    vterm_input_write(vt_, bytes, n);
    vterm_screen_flush_damage(screen_);
}

void Terminal::keep_alt_screen() {
    last_alt_.clear();
    // The width is stored with the copy, since a later resize changes cols_ but not the layout of
    // last_alt_.
    last_alt_cols_ = cols_;
    for (int y = 1; y <= rows_; ++y)
        for (int x = 1; x <= cols_; ++x) last_alt_.push_back(cell(x, y));
    last_alt_cursor_col_ = cursor_col();
    last_alt_cursor_row_ = cursor_row();
}

Cell Terminal::left_alt_cell(int col, int row) const {
    if (last_alt_cols_ <= 0 || col < 1 || col > last_alt_cols_ || row < 1) return Cell{};
    // Row by row: in an 80-column copy, column 5 of row 3 is at 2 * 80 + 4 = 164. A row below the
    // copy runs past the end and gives a blank cell.
    const size_t i = static_cast<size_t>(row - 1) * static_cast<size_t>(last_alt_cols_) + static_cast<size_t>(col - 1);
    return i < last_alt_.size() ? last_alt_[i] : Cell{};
}

// Output goes to libvterm as it comes, except that the alternate screen is
// copied just before each sequence that leaves it (ESC [ ? 1049 l, as in
// the terminfo entry), so tests can see the program's last frame. Bytes that
// could begin that sequence wait for the next read.
void Terminal::feed(const char* bytes, size_t n) {
    static const std::string leave = "\x1b[?1049l";
    // output_ records the raw bytes as they arrive, including those that are held back from the
    // screen.
    output_.append(bytes, n);
    std::string data = held_ + std::string(bytes, n);
    held_.clear();
    size_t from = 0;
    for (;;) {
        const size_t at = data.find(leave, from);
        if (at == std::string::npos) break;
        feed_now(data.data() + from, at - from);
        // On the normal screen the sequence leaves nothing, so an earlier copy is not overwritten.
        if (alt_screen_) keep_alt_screen();
        feed_now(data.data() + at, leave.size());
        from = at + leave.size();
    }
    // A tail that is a prefix of the sequence waits.
    size_t keep = 0;
    // Longest match first, at most 7 of the 8 bytes and only from data not yet fed. A block that
    // ends in ESC [ ? 1 0 keeps those 5 bytes.
    for (size_t k = std::min(leave.size() - 1, data.size() - from); k > 0; --k)
        if (data.compare(data.size() - k, k, leave, 0, k) == 0) {
            keep = k;
            break;
        }
    feed_now(data.data() + from, data.size() - from - keep);
    held_ = data.substr(data.size() - keep);
}

Cell Terminal::cell(int col, int row) const {
    Cell out;
    if (!screen_ || col < 1 || row < 1 || col > cols_ || row > rows_) return out;
    VTermScreenCell c{};
    VTermPos pos;
    pos.row = row - 1;
    pos.col = col - 1;
    if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
    // 0 is an empty cell and 0xFFFFFFFF the right half of a wide character; both read as a space.
    // Combining characters after the first code point are dropped.
    out.ch = (c.chars[0] == 0 || c.chars[0] == 0xFFFFFFFFu) ? ' ' : c.chars[0];
    VTermState* state = vterm_obtain_state(vt_);
    // The colour comes by value, so converting it to RGB leaves the cell alone. Default colours
    // are tested first and count as 7 on 0.
    auto index_of = [&](VTermColor col_value, bool foreground) {
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&col_value)) return 7;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&col_value)) return 0;
        if (VTERM_COLOR_IS_INDEXED(&col_value) && col_value.indexed.idx < 16) return int(col_value.indexed.idx);
        // Any other colour: the nearest of the 16 palette colours.
        vterm_state_convert_color_to_rgb(state, &col_value);
        int best = 0;
        long best_d = -1;
        for (int i = 0; i < 16; ++i) {
            VTermColor p;
            vterm_state_get_palette_color(state, i, &p);
            vterm_state_convert_color_to_rgb(state, &p);
            const long dr = long(p.rgb.red) - col_value.rgb.red;
            const long dg = long(p.rgb.green) - col_value.rgb.green;
            const long db = long(p.rgb.blue) - col_value.rgb.blue;
            const long d = dr * dr + dg * dg + db * db;
            // The distance is the sum of squared differences; -1 means none yet, and on a tie the
            // lower index stays.
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        return best;
    };
    out.fg = index_of(c.fg, true);
    out.bg = index_of(c.bg, false);
    out.bold = c.attrs.bold != 0;
    out.reverse = c.attrs.reverse != 0;
    // fg and bg are given as seen on the screen, so attr needs no case for reverse video.
    if (out.reverse) std::swap(out.fg, out.bg);
    return out;
}

// Background in the high digit, foreground in the low one: palette 6 on 7 becomes 3 on 7, so 7 *
// 16 + 3 = 0x73. Bold has no part in it.
int Terminal::attr(int col, int row) const {
    const Cell c = cell(col, row);
    return pc_colour(c.bg) * 16 + pc_colour(c.fg);
}

// len counts cells, not bytes, and the text stops at the right edge, so it can be shorter than
// asked.
std::string Terminal::text_at(int col, int row, int len) const {
    std::string out;
    for (int x = col; x < col + len && x <= cols_; ++x) append_utf8(out, cell(x, row).ch);
    return out;
}

std::string Terminal::row_text(int row) const { return text_at(1, row, cols_); }

std::string Terminal::row_trimmed(int row) const {
    std::string s = row_text(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool Terminal::row_contains(int row, const std::string& text) const {
    return row_text(row).find(text) != std::string::npos;
}

// Needs an open screen; libvterm's position from 0 becomes one from 1.
int Terminal::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int Terminal::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

std::string Terminal::screen_text() const { return dump(true); }
// Leaves out the place of a hidden cursor, so two snapshots are equal when only that has moved.
std::string Terminal::snapshot() const { return dump(false); }

::testing::AssertionResult same_screen(const std::string& before, const std::string& now) {
    if (before == now) return ::testing::AssertionSuccess();
    std::istringstream a(before), b(now);
    std::string la, lb;
    auto r = ::testing::AssertionFailure();
    r << "the screen changed; differing lines (before / now):\n";
    int shown = 0;
    // Ends after 12 differing pairs or when both texts have run out.
    while (shown < 12) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb) break;
        if (la != lb) {
            r << "  - " << la << "\n  + " << lb << "\n";
            ++shown;
        }
        if (!ga) la.clear();
        if (!gb) lb.clear();
    }
    return r << "whole screen now:\n" << now;
}

std::string Terminal::dump(bool hidden_cursor_place) const {
    std::ostringstream out;
    out << "screen " << cols_ << "x" << rows_;
    if (cursor_visible_ || hidden_cursor_place) out << ", cursor at (" << cursor_col() << ", " << cursor_row() << ")";
    out << " " << (cursor_visible_ ? "visible" : "hidden") << " (shape " << cursor_shape_ << "), "
        << (alt_screen_ ? "alternate" : "normal") << " screen\n";
    out << "    ";
    // The tens digit stands above every tenth column: 8 at column 80, 0 at column 100.
    for (int x = 1; x <= cols_; ++x) out << (x % 10 == 0 ? char('0' + (x / 10) % 10) : ' ');
    out << "\n    ";
    for (int x = 1; x <= cols_; ++x) out << char('0' + x % 10);
    out << "\n";
    for (int y = 1; y <= rows_; ++y) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d |", y);
        out << num << row_text(y) << "|\n";
    }
    // Colours, one run of equal attributes at a time: "first-last:attr".
    out << "attributes (columns:hex):\n";
    for (int y = 1; y <= rows_; ++y) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d ", y);
        out << num;
        int start = 1;
        int a = attr(1, y);
        // Goes one column past the edge, where -1 differs from every attribute and so closes the
        // last run. A highlight might read 1-25:07 26-40:73 41-80:07.
        for (int x = 2; x <= cols_ + 1; ++x) {
            const int b = x <= cols_ ? attr(x, y) : -1;
            if (b == a) continue;
            char run[32];
            std::snprintf(run, sizeof run, " %d-%d:%02X", start, x - 1, a);
            out << run;
            start = x;
            a = b;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace e2e
