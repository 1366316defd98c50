// The key decoder (see key_decoder.h).
#include "console/key_decoder.h"

#include "console/key_bytes.h"

#include <cstring>

namespace {

constexpr unsigned char ESC = KEY_BYTE_ESCAPE;  // also what every sequence starts with
// Bytes of a terminal that stand for console key bytes of their own.
constexpr unsigned char TERMINAL_DELETE = 127;    // Backspace on most terminals
constexpr unsigned char TERMINAL_LINE_FEED = 10;  // Enter where the terminal sends it

KeyDecodeResult need_more() { return {0, true, 0, {0, 0}, false, KEY_PASTE_NONE}; }
KeyDecodeResult swallow(size_t n) { return {n, false, 0, {0, 0}, false, KEY_PASTE_NONE}; }
KeyDecodeResult one(size_t n, unsigned char b) { return {n, false, 1, {b, 0}, false, KEY_PASTE_NONE}; }
KeyDecodeResult two(size_t n, unsigned char prefix, unsigned char code) {
    return {n, false, 2, {prefix, code}, false, KEY_PASTE_NONE};
}
KeyDecodeResult paste_mark(size_t n, KeyPasteMark mark) { return {n, false, 0, {0, 0}, false, mark}; }
KeyDecodeResult pasted_char(unsigned char b) { return {1, false, 1, {b, 0}, true, KEY_PASTE_NONE}; }

constexpr size_t PASTE_MARK_LENGTH = sizeof KEY_PASTE_END_BYTES - 1;  // both marks
static_assert(sizeof KEY_PASTE_BEGIN_BYTES == sizeof KEY_PASTE_END_BYTES);

// Function key 1..12 as its console bytes.
KeyDecodeResult function_key(size_t n, int number) {
    if (number >= 1 && number <= 10)
        return two(n, KEY_PREFIX_FUNCTION, static_cast<unsigned char>(KEY_CODE_F1 + number - 1));
    if (number == 11) return two(n, KEY_PREFIX_EXTENDED, KEY_CODE_F11);
    if (number == 12) return two(n, KEY_PREFIX_EXTENDED, KEY_CODE_F12);
    return swallow(n);
}

KeyDecodeResult extended(size_t n, unsigned char code) { return two(n, KEY_PREFIX_EXTENDED, code); }

// A plain byte below 128.
KeyDecodeResult plain(unsigned char b) {
    switch (b) {
        case KEY_PREFIX_FUNCTION:  // would read as the prefix of a two-byte key
            return swallow(1);
        case TERMINAL_DELETE: return one(1, KEY_BYTE_BACKSPACE);
        case TERMINAL_LINE_FEED: return one(1, KEY_BYTE_ENTER);
        default: return one(1, b);
    }
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A byte of 128 or more: a UTF-8 sequence (or a stray byte), taken whole and
// swallowed.
KeyDecodeResult non_ascii(const unsigned char* in, size_t len, bool timed_out) {
    const unsigned char lead = in[0];
    size_t want = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        want = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        want = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        want = 4;
    size_t n = 1;
    while (n < want && n < len && is_continuation(in[n])) ++n;
    if (n < want && n == len && !timed_out) return need_more();
    return swallow(n);
}

bool is_param(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The keys that CSI and SS3 sequences both end with a letter for: arrows,
// Home, End and F1-F4. Sets key and returns true when f is one of them.
bool letter_key(unsigned char f, size_t n, KeyDecodeResult& key) {
    switch (f) {
        case 'A': key = extended(n, KEY_CODE_UP); return true;
        case 'B': key = extended(n, KEY_CODE_DOWN); return true;
        case 'C': key = extended(n, KEY_CODE_RIGHT); return true;
        case 'D': key = extended(n, KEY_CODE_LEFT); return true;
        case 'H': key = extended(n, KEY_CODE_HOME); return true;
        case 'F': key = extended(n, KEY_CODE_END); return true;
        case 'P': key = function_key(n, 1); return true;
        case 'Q': key = function_key(n, 2); return true;
        case 'R': key = function_key(n, 3); return true;
        case 'S': key = function_key(n, 4); return true;
        default: return false;
    }
}

// The key of a complete CSI sequence: params in[from..to), final byte f, n
// bytes in all.
KeyDecodeResult csi_key(const unsigned char* in, size_t from, size_t to, unsigned char f, size_t n) {
    // Only plain numeric parameters name keys; private forms (mouse reports,
    // '<', '?', ...) and intermediates are swallowed.
    int first = -1;  // the first parameter, -1 when absent
    bool in_first = true;
    for (size_t i = from; i < to; ++i) {
        const unsigned char b = in[i];
        if (b == ';') {
            in_first = false;
        } else if (b >= '0' && b <= '9') {
            if (in_first) {
                if (first < 0) first = 0;
                if (first < 1000) first = first * 10 + (b - '0');
            }
        } else {
            return swallow(n);
        }
    }
    // Keys with a letter as final byte carry no number, or 1 before their
    // modifier (ESC [ 1;5A); other numbers are replies such as a cursor
    // position report (ESC [ 12;34R), not keys.
    if (f != '~') {
        KeyDecodeResult key;
        return first <= 1 && letter_key(f, n, key) ? key : swallow(n);
    }
    // The numbered keys as a table: several numbers to a line.
    // clang-format off
    switch (first) {
    case 200:  // a paste begins (an end mark outside a paste is swallowed)
        return n == PASTE_MARK_LENGTH ? paste_mark(n, KEY_PASTE_BEGIN) : swallow(n);
    case 1: case 7: return extended(n, KEY_CODE_HOME);
    case 2: return extended(n, KEY_CODE_INSERT);
    case 3: return extended(n, KEY_CODE_DELETE);
    case 4: case 8: return extended(n, KEY_CODE_END);
    case 5: return extended(n, KEY_CODE_PAGE_UP);
    case 6: return extended(n, KEY_CODE_PAGE_DOWN);
    case 11: case 12: case 13: case 14: case 15: return function_key(n, first - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n, first - 11);
    case 23: case 24: return function_key(n, first - 12);
    default: return swallow(n);
    }
    // clang-format on
}

// ESC [ ...: len >= 2.
KeyDecodeResult decode_csi(const unsigned char* in, size_t len, bool timed_out) {
    if (len == 2) return timed_out ? swallow(2) : need_more();
    if (in[2] == '[') {  // Linux console: ESC [ [ A..E for F1..F5
        if (len == 3) return timed_out ? swallow(3) : need_more();
        const unsigned char b = in[3];
        if (b >= 'A' && b <= 'E') return function_key(4, b - 'A' + 1);
        return swallow(b >= 0x20 && b <= 0x7E ? 4 : 3);
    }
    const size_t limit = len < KEY_SEQUENCE_MAX ? len : KEY_SEQUENCE_MAX;
    size_t i = 2;
    while (i < limit && is_param(in[i])) ++i;
    const size_t params_end = i;
    while (i < limit && is_intermediate(in[i])) ++i;
    if (i == limit) {
        if (limit == KEY_SEQUENCE_MAX) return swallow(limit);  // too long: cut here
        return timed_out ? swallow(i) : need_more();
    }
    if (!is_final(in[i])) return swallow(i);  // broken off by a foreign byte
    if (i != params_end) return swallow(i + 1);
    return csi_key(in, 2, params_end, in[i], i + 1);
}

// ESC O ...: len >= 2.
KeyDecodeResult decode_ss3(const unsigned char* in, size_t len, bool timed_out) {
    const size_t limit = len < KEY_SEQUENCE_MAX ? len : KEY_SEQUENCE_MAX;
    size_t i = 2;  // modifiers, as in ESC O 5 P, are skipped
    while (i < limit && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
    if (i == limit) {
        if (limit == KEY_SEQUENCE_MAX) return swallow(limit);
        return timed_out ? swallow(i) : need_more();
    }
    const unsigned char f = in[i];
    const size_t n = i + 1;
    KeyDecodeResult key;
    if (letter_key(f, n, key)) return key;
    if (f == 'M') return one(n, KEY_BYTE_ENTER);                                           // keypad Enter
    if (f >= 'p' && f <= 'y') return one(n, static_cast<unsigned char>('0' + (f - 'p')));  // keypad digits
    if (is_final(f)) return swallow(n);
    return swallow(i);
}

// Input starting with ESC.
KeyDecodeResult decode_escape(const unsigned char* in, size_t len, bool timed_out,
                              const std::vector<KeyBinding>& bindings) {
    // The terminal's own sequences first, the longest that matches.
    const KeyBinding* best = nullptr;
    bool longer_possible = false;
    for (const KeyBinding& b : bindings) {
        const size_t n = b.sequence.size();
        if (n < 2 || (b.key_len != 1 && b.key_len != 2)) continue;
        if (n <= len) {
            if (std::memcmp(in, b.sequence.data(), n) == 0 && (!best || n > best->sequence.size())) best = &b;
        } else if (std::memcmp(in, b.sequence.data(), len) == 0) {
            longer_possible = true;
        }
    }
    if (best) {
        const size_t n = best->sequence.size();
        return best->key_len == 1 ? one(n, best->key[0]) : two(n, best->key[0], best->key[1]);
    }

    if (len == 1) {
        if (timed_out) return one(1, ESC);
        return need_more();
    }
    KeyDecodeResult r;
    const unsigned char c = in[1];
    if (c == '[') {
        r = decode_csi(in, len, timed_out);
    } else if (c == 'O') {
        r = decode_ss3(in, len, timed_out);
    } else if (c >= 0x20 && c <= 0x7E) {
        r = swallow(2);  // Alt + key
    } else {
        r = one(1, ESC);  // Esc, then another key (perhaps Esc again)
    }
    if (r.need_more) return r;
    // A sequence of the table that the bytes so far could still become.
    if (longer_possible && !timed_out && r.key_len == 0 && r.consumed == len) return need_more();
    return r;
}

// Input between a paste's marks: len >= 1.
KeyDecodeResult decode_pasted(const unsigned char* in, size_t len, bool timed_out,
                              const std::vector<KeyBinding>& bindings) {
    const unsigned char b = in[0];
    if (b == ESC) {
        const size_t n = len < PASTE_MARK_LENGTH ? len : PASTE_MARK_LENGTH;
        if (std::memcmp(in, KEY_PASTE_END_BYTES, n) == 0) {
            if (n == PASTE_MARK_LENGTH) return paste_mark(n, KEY_PASTE_END);
            if (!timed_out) return need_more();
        }
        // Any other sequence in the pasted text goes whole, as a key would,
        // and presses nothing.
        const KeyDecodeResult r = decode_escape(in, len, timed_out, bindings);
        return r.need_more ? r : swallow(r.consumed);
    }
    if (b >= 0x80) return non_ascii(in, len, timed_out);
    if (b >= 0x20 && b < 0x7F) return pasted_char(b);
    return swallow(1);  // a line feed, a tab, a control byte: typed by no one
}

}  // namespace

KeyDecodeResult key_decode(const unsigned char* input, size_t len, bool timed_out,
                           const std::vector<KeyBinding>& bindings, bool in_paste) {
    if (len == 0) return need_more();
    if (in_paste) return decode_pasted(input, len, timed_out, bindings);
    const unsigned char b = input[0];
    if (b == ESC) return decode_escape(input, len, timed_out, bindings);
    if (b >= 0x80) return non_ascii(input, len, timed_out);
    return plain(b);
}

KeyDecodeResult key_stream_decode(KeyStream& stream, const unsigned char* input, size_t len, bool timed_out,
                                  const std::vector<KeyBinding>& bindings) {
    const KeyDecodeResult r = key_decode(input, len, timed_out, bindings, stream.in_paste);
    if (r.mark == KEY_PASTE_BEGIN) stream.in_paste = true;
    if (r.mark == KEY_PASTE_END) stream.in_paste = false;
    return r;
}

namespace {

struct Capability {
    const char* name;
    unsigned char key[2];
    int key_len;
};

constexpr unsigned char FN = KEY_PREFIX_FUNCTION;
constexpr unsigned char EXT = KEY_PREFIX_EXTENDED;

// clang-format off
constexpr Capability CAPABILITIES[] = {
    {"kf1", {FN, KEY_CODE_F1}, 2},          {"kf2", {FN, KEY_CODE_F2}, 2},
    {"kf3", {FN, KEY_CODE_F3}, 2},          {"kf4", {FN, KEY_CODE_F4}, 2},
    {"kf5", {FN, KEY_CODE_F5}, 2},          {"kf6", {FN, KEY_CODE_F6}, 2},
    {"kf7", {FN, KEY_CODE_F7}, 2},          {"kf8", {FN, KEY_CODE_F8}, 2},
    {"kf9", {FN, KEY_CODE_F9}, 2},          {"kf10", {FN, KEY_CODE_F10}, 2},
    {"kf11", {EXT, KEY_CODE_F11}, 2},       {"kf12", {EXT, KEY_CODE_F12}, 2},
    {"kcuu1", {EXT, KEY_CODE_UP}, 2},       {"kcud1", {EXT, KEY_CODE_DOWN}, 2},
    {"kcub1", {EXT, KEY_CODE_LEFT}, 2},     {"kcuf1", {EXT, KEY_CODE_RIGHT}, 2},
    {"kpp", {EXT, KEY_CODE_PAGE_UP}, 2},    {"knp", {EXT, KEY_CODE_PAGE_DOWN}, 2},
    {"khome", {EXT, KEY_CODE_HOME}, 2},     {"kend", {EXT, KEY_CODE_END}, 2},
    {"kich1", {EXT, KEY_CODE_INSERT}, 2},   {"kdch1", {EXT, KEY_CODE_DELETE}, 2},
    {"kbs", {KEY_BYTE_BACKSPACE, 0}, 1},
};
// clang-format on

}  // namespace

const char* const KEY_CAPABILITY_NAMES[] = {
    "kf1",   "kf2",   "kf3",   "kf4",   "kf5", "kf6", "kf7",   "kf8",  "kf9",   "kf10",  "kf11", "kf12",
    "kcuu1", "kcud1", "kcub1", "kcuf1", "kpp", "knp", "khome", "kend", "kich1", "kdch1", "kbs",  nullptr,
};

int key_bytes_for_capability(const char* name, unsigned char key[2]) {
    if (!name) return 0;
    for (const Capability& c : CAPABILITIES)
        if (std::strcmp(c.name, name) == 0) {
            key[0] = c.key[0];
            key[1] = c.key[1];
            return c.key_len;
        }
    return 0;
}

size_t key_input_drop(unsigned char* input, size_t len, size_t n) {
    if (n > len) n = len;
    const size_t rest = len - n;
    if (rest > 0) std::memmove(input, input + n, rest);
    // A volatile store per byte, so that the wipe is not left out as a dead store.
    volatile unsigned char* tail = input + rest;
    for (size_t i = 0; i < n; ++i) tail[i] = 0;
    return rest;
}

void key_bindings_add(std::vector<KeyBinding>& bindings, const char* name, const char* sequence) {
    if (!sequence) return;
    unsigned char key[2];
    const int n = key_bytes_for_capability(name, key);
    if (n == 0) return;
    const size_t len = std::strlen(sequence);
    // Single bytes (kbs is 127 or 8) are decoded without the table; a
    // sequence that does not start with ESC would hijack a plain key.
    if (len < 2 || len > KEY_SEQUENCE_MAX || static_cast<unsigned char>(sequence[0]) != ESC) return;
    bindings.push_back({std::string(sequence, len), {key[0], key[1]}, n});
}
