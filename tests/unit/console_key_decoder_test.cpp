// The key decoder: terminal byte sequences to console key bytes.
#include "console/key_decoder.h"
#include "key_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using key_test::show;

struct DecodeCase {
    std::string input;  // bytes received
    bool timed_out;     // no further byte came within the delay
    size_t consumed;    // bytes taken (0 with need_more)
    bool need_more;
    std::vector<int> key;  // console key bytes produced
};

void check(const DecodeCase& c, const std::vector<KeyBinding>& bindings) {
    const auto* in = reinterpret_cast<const unsigned char*>(c.input.data());
    const KeyDecodeResult r = key_decode(in, c.input.size(), c.timed_out, bindings);
    SCOPED_TRACE("input: " + show(c.input) + (c.timed_out ? " (timed out)" : ""));
    EXPECT_EQ(r.need_more, c.need_more);
    EXPECT_EQ(r.consumed, c.consumed);
    std::vector<int> got(r.key, r.key + r.key_len);
    EXPECT_EQ(got, c.key);
}

const std::string E = "\x1b";
const std::vector<int> UP = {224, 72}, DOWN = {224, 80}, LEFT = {224, 75}, RIGHT = {224, 77};
const std::vector<int> PGUP = {224, 73}, PGDN = {224, 81}, F1 = {0, 59}, F11 = {224, 133}, F12 = {224, 134};
const std::vector<int> NONE = {};

TEST(ConsoleKeyDecoder, PlainBytes) {
    const std::vector<DecodeCase> cases = {
        {"a", false, 1, false, {'a'}},
        {"Z", false, 1, false, {'Z'}},
        {"7", false, 1, false, {'7'}},
        {"ab", false, 1, false, {'a'}},  // one key at a time
        {"\x7f", false, 1, false, {8}},  // Backspace as DEL
        {"\x08", false, 1, false, {8}},  // Backspace as BS
        {"\r", false, 1, false, {13}},
        {"\n", false, 1, false, {13}},  // Enter through a terminal that sends LF
        {"\t", false, 1, false, {9}},
        {"\x05", false, 1, false, {5}},                 // Ctrl+E
        {std::string(1, '\0'), false, 1, false, NONE},  // would pass for a prefix
        {"", false, 0, true, NONE},
        {"", true, 0, true, NONE},
    };
    for (const auto& c : cases) check(c, {});
}

TEST(ConsoleKeyDecoder, NonAsciiBytesAreSwallowedWhole) {
    // clang-format off
    const std::vector<DecodeCase> cases = {
        {"\xc3\xa9", false, 2, false, NONE},           // e acute
        {"\xe0\xa4\x85", false, 3, false, NONE},       // lead byte 224: never a prefix
        {"\xf0\x9f\x98\x80x", false, 4, false, NONE},  // emoji, then a key of its own
        {"\xe0", false, 0, true, NONE},                // unfinished, more may come
        {"\xe0\xa4", false, 0, true, NONE},
        {"\xe0", true, 1, false, NONE},                // and never came
        {"\xe0" "a", false, 1, false, NONE},           // broken off: the 'a' stays
        {"\x80", false, 1, false, NONE},               // stray continuation byte
        {"\xff", false, 1, false, NONE},
    };
    // clang-format on
    for (const auto& c : cases) check(c, {});
}

TEST(ConsoleKeyDecoder, LoneEscapeNeedsTheDelay) {
    // clang-format off
    const std::vector<DecodeCase> cases = {
        {E, false, 0, true, NONE},
        {E, true, 1, false, {27}},
        {E + E, false, 1, false, {27}},        // Esc, then another Esc
        {E + "\r", false, 1, false, {27}},     // Esc, then Enter
        {E + "[", false, 0, true, NONE},       // a sequence may follow
        {E + "[", true, 2, false, NONE},       // it did not: swallowed
        {E + "O", false, 0, true, NONE},
        {E + "O", true, 2, false, NONE},
        {E + "[1;", false, 0, true, NONE},
        {E + "[1;", true, 4, false, NONE},
        {E + "[[", false, 0, true, NONE},
        {E + "a", false, 2, false, NONE},      // Alt + a
    };
    // clang-format on
    for (const auto& c : cases) check(c, {});
}

TEST(ConsoleKeyDecoder, CommonSequencesWhateverTheTerminal) {
    // clang-format off
    const std::vector<DecodeCase> cases = {
        // Arrows, normal and application cursor mode.
        {E + "[A", false, 3, false, UP},     {E + "[B", false, 3, false, DOWN},
        {E + "[C", false, 3, false, RIGHT},  {E + "[D", false, 3, false, LEFT},
        {E + "OA", false, 3, false, UP},     {E + "OB", false, 3, false, DOWN},
        {E + "OC", false, 3, false, RIGHT},  {E + "OD", false, 3, false, LEFT},
        {E + "[Ax", false, 3, false, UP},    // the next key stays
        // Paging, home, end, insert, delete.
        {E + "[5~", false, 4, false, PGUP},  {E + "[6~", false, 4, false, PGDN},
        {E + "[H", false, 3, false, {224, 71}}, {E + "[F", false, 3, false, {224, 79}},
        {E + "[1~", false, 4, false, {224, 71}}, {E + "[4~", false, 4, false, {224, 79}},
        {E + "[7~", false, 4, false, {224, 71}}, {E + "[8~", false, 4, false, {224, 79}},
        {E + "[2~", false, 4, false, {224, 82}}, {E + "[3~", false, 4, false, {224, 83}},
        // Function keys: SS3, CSI numbers, the Linux console.
        {E + "OP", false, 3, false, F1},        {E + "OQ", false, 3, false, {0, 60}},
        {E + "OR", false, 3, false, {0, 61}},   {E + "OS", false, 3, false, {0, 62}},
        {E + "[11~", false, 5, false, F1},      {E + "[12~", false, 5, false, {0, 60}},
        {E + "[13~", false, 5, false, {0, 61}}, {E + "[14~", false, 5, false, {0, 62}},
        {E + "[15~", false, 5, false, {0, 63}}, {E + "[17~", false, 5, false, {0, 64}},
        {E + "[18~", false, 5, false, {0, 65}}, {E + "[19~", false, 5, false, {0, 66}},
        {E + "[20~", false, 5, false, {0, 67}}, {E + "[21~", false, 5, false, {0, 68}},
        {E + "[23~", false, 5, false, F11},     {E + "[24~", false, 5, false, F12},
        {E + "[[A", false, 4, false, F1},       {E + "[[B", false, 4, false, {0, 60}},
        {E + "[[C", false, 4, false, {0, 61}},  {E + "[[D", false, 4, false, {0, 62}},
        {E + "[[E", false, 4, false, {0, 63}},
        // Keypad in application mode.
        {E + "OM", false, 3, false, {13}},      {E + "Op", false, 3, false, {'0'}},
        {E + "Oy", false, 3, false, {'9'}},
    };
    // clang-format on
    for (const auto& c : cases) check(c, {});
}

TEST(ConsoleKeyDecoder, ModifiersGiveThePlainKey) {
    const std::vector<DecodeCase> cases = {
        {E + "[1;5A", false, 6, false, UP},    // Ctrl+Up
        {E + "[1;2B", false, 6, false, DOWN},  // Shift+Down
        {E + "[5;3~", false, 6, false, PGUP},  // Alt+PgUp
        {E + "[24;5~", false, 7, false, F12},  // Ctrl+F12
        {E + "[1;2P", false, 6, false, F1},    // Shift+F1, xterm
        {E + "O5P", false, 4, false, F1},      // Ctrl+F1, old xterm
        {E + "O2A", false, 4, false, UP},
    };
    for (const auto& c : cases) check(c, {});
}

TEST(ConsoleKeyDecoder, UnknownSequencesAreSwallowedWhole) {
    // clang-format off
    const std::vector<DecodeCase> cases = {
        {E + "[Z", false, 3, false, NONE},          // Shift+Tab
        {E + "[99~", false, 5, false, NONE},        // no such key
        {E + "[25~", false, 5, false, NONE},        // F13
        {E + "[16~", false, 5, false, NONE},        // gap between F5 and F6
        {E + "[?1;2c", false, 7, false, NONE},      // a terminal's reply
        {E + "[<0;10;5M", false, 10, false, NONE},  // mouse report
        {E + "[2 q", false, 5, false, NONE},        // intermediate byte
        {E + "[12;34R", false, 8, false, NONE},     // cursor position report
        {E + "[1\x01", false, 3, false, NONE},      // broken by a control byte: it stays
        {E + "Oz", false, 3, false, NONE},
        {E + "[[Z", false, 4, false, NONE},
    };
    // clang-format on
    for (const auto& c : cases) check(c, {});
}

TEST(ConsoleKeyDecoder, OverlongSequenceIsCut) {
    const std::string run = E + "[" + std::string(40, '1') + "~";
    const auto* in = reinterpret_cast<const unsigned char*>(run.data());
    const KeyDecodeResult r = key_decode(in, run.size(), false, {});
    EXPECT_FALSE(r.need_more);
    EXPECT_EQ(r.consumed, KEY_SEQUENCE_MAX);
    EXPECT_EQ(r.key_len, 0);
    // Not complete yet, and already too long: cut without waiting.
    const KeyDecodeResult partial = key_decode(in, KEY_SEQUENCE_MAX, false, {});
    EXPECT_FALSE(partial.need_more);
    EXPECT_EQ(partial.consumed, KEY_SEQUENCE_MAX);
}

TEST(ConsoleKeyDecoder, TerminfoBindingsComeFirst) {
    std::vector<KeyBinding> b;
    key_bindings_add(b, "kf1", "\x1b[11~");
    key_bindings_add(b, "kcuu1", "\x1bOA");
    key_bindings_add(b, "kf12", "\x1b[zz");     // a terminal's own odd form
    key_bindings_add(b, "knp", "\x1b[6;9;9X");  // longer than the common form's prefix
    key_bindings_add(b, "kbs", "\x7f");         // single bytes decode without the table
    key_bindings_add(b, "kf1", "P");            // not an escape sequence: would hijack 'P'
    key_bindings_add(b, "kxyz", "\x1b[Q");      // unknown capability
    key_bindings_add(b, "kf2", nullptr);
    ASSERT_EQ(b.size(), 4u);
    // clang-format off
    const std::vector<DecodeCase> cases = {
        {E + "[zz", false, 4, false, F12},
        {E + "[z", false, 0, true, NONE},           // could still become the binding
        {E + "[z", true, 3, false, NONE},
        {E + "[6;9;9X", false, 8, false, PGDN},
        {E + "[6;9", false, 0, true, NONE},
        {E + "OA", false, 3, false, UP},
        {E + "[A", false, 3, false, UP},            // the common form still works
        {"P", false, 1, false, {'P'}},
        {"\x7f", false, 1, false, {8}},
    };
    // clang-format on
    for (const auto& c : cases) check(c, b);
}

TEST(ConsoleKeyDecoder, CapabilityNames) {
    unsigned char key[2];
    struct Named {
        const char* name;
        std::vector<int> key;
    };
    // clang-format off
    const std::vector<Named> names = {
        {"kf1", F1},          {"kf10", {0, 68}}, {"kf11", F11},  {"kf12", F12},     {"kcuu1", UP},
        {"kcud1", DOWN},      {"kcub1", LEFT},   {"kcuf1", RIGHT}, {"kpp", PGUP},   {"knp", PGDN},
        {"khome", {224, 71}}, {"kend", {224, 79}}, {"kich1", {224, 82}}, {"kdch1", {224, 83}}, {"kbs", {8}},
        {"kf13", {}},         {"", {}},
    };
    // clang-format on
    for (const auto& n : names) {
        const int len = key_bytes_for_capability(n.name, key);
        EXPECT_EQ(std::vector<int>(key, key + len), n.key) << n.name;
    }
    EXPECT_EQ(key_bytes_for_capability(nullptr, key), 0);
    int listed = 0;
    for (const char* const* p = KEY_CAPABILITY_NAMES; *p; ++p, ++listed)
        EXPECT_GT(key_bytes_for_capability(*p, key), 0) << *p;
    EXPECT_EQ(listed, 23);
}

// Decoding a stream key by key, as the terminal backend does.
TEST(ConsoleKeyDecoder, StreamOfKeys) {
    const std::string stream = "A" + E + "[B" + E + "OP\x7f" + E + "[1;5C\r" + E;
    std::vector<int> keys;
    size_t at = 0;
    while (at < stream.size()) {
        const auto* in = reinterpret_cast<const unsigned char*>(stream.data()) + at;
        KeyDecodeResult r = key_decode(in, stream.size() - at, false, {});
        if (r.need_more) r = key_decode(in, stream.size() - at, true, {});
        ASSERT_GT(r.consumed, 0u);
        at += r.consumed;
        keys.insert(keys.end(), r.key, r.key + r.key_len);
    }
    EXPECT_EQ(keys, (std::vector<int>{'A', 224, 80, 0, 59, 8, 224, 77, 13, 27}));
}

TEST(ConsoleKeyDecoder, DroppedInputLeavesNoCopyBehind) {
    struct Case {
        std::string input;
        size_t drop;
        std::string rest;
    };
    const Case cases[] = {
        {"Abcd1234\r", 9, ""},                   // the whole entry decoded at once
        {"Abcd1234\r" + E + "[B", 9, E + "[B"},  // a sequence still waiting
        {"xy", 0, "xy"},
        {"Q", 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> buf(c.input.begin(), c.input.end());
        const size_t left = key_input_drop(buf.data(), buf.size(), c.drop);
        SCOPED_TRACE("input: " + show(c.input) + ", drop " + std::to_string(c.drop));
        EXPECT_EQ(left, c.rest.size());
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(left)), c.rest);
        // Every byte past the rest is zero: nothing of the dropped keys stays.
        EXPECT_EQ(std::string(buf.begin() + static_cast<long>(left), buf.end()), std::string(buf.size() - left, '\0'));
    }
}

}  // namespace
