// Pasted text: the decoder's paste marks and pasted characters, then, on the
// headless console fed with terminal bytes, the readers that discard keys
// typed ahead (read_command, the password entry) taking a paste whole, each
// character through their own rules.
#include "commands/commands.h"
#include "console/console.h"
#include "console/console_headless.h"
#include "console/key_decoder.h"
#include "key_test_support.h"
#include "password_test_support.h"
#include "shell/password_screen.h"
#include "windows/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using key_test::show;

const std::string E = "\x1b";
const std::string BEGIN = KEY_PASTE_BEGIN_BYTES;
const std::string END = KEY_PASTE_END_BYTES;

std::string paste(const std::string& text) { return BEGIN + text + END; }

struct PasteCase {
    std::string input;
    bool in_paste;  // decoded as lying inside a paste
    bool timed_out;
    size_t consumed;  // 0 with need_more
    bool need_more;
    std::vector<int> key;
    bool pasted;
    KeyPasteMark mark;
};

TEST(PasteDecoder, MarksAndWhatAPasteTypes) {
    const std::vector<PasteCase> cases = {
        // Outside a paste: the begin mark, whole or not yet.
        {BEGIN + "x", false, false, 6, false, {}, false, KEY_PASTE_BEGIN},
        {E + "[20", false, false, 0, true, {}, false, KEY_PASTE_NONE},
        {E + "[200", false, true, 5, false, {}, false, KEY_PASTE_NONE},  // cut short: swallowed
        {END, false, false, 6, false, {}, false, KEY_PASTE_NONE},        // a stray end: nothing
        {E + "[200;5~", false, false, 8, false, {}, false, KEY_PASTE_NONE},
        {"a", false, false, 1, false, {'a'}, false, KEY_PASTE_NONE},  // typed keys unmarked
        {"\r", false, false, 1, false, {13}, false, KEY_PASTE_NONE},
        // Inside: printable characters are pasted keys, one at a time.
        {"ab", true, false, 1, false, {'a'}, true, KEY_PASTE_NONE},
        {" ", true, false, 1, false, {' '}, true, KEY_PASTE_NONE},
        {"~", true, false, 1, false, {'~'}, true, KEY_PASTE_NONE},
        // What no one typed presses nothing: line ends, tab, control bytes.
        {"\r", true, false, 1, false, {}, false, KEY_PASTE_NONE},
        {"\n", true, false, 1, false, {}, false, KEY_PASTE_NONE},
        {"\t", true, false, 1, false, {}, false, KEY_PASTE_NONE},
        {"\x7f", true, false, 1, false, {}, false, KEY_PASTE_NONE},
        {"\x05", true, false, 1, false, {}, false, KEY_PASTE_NONE},
        {std::string(1, '\0'), true, false, 1, false, {}, false, KEY_PASTE_NONE},
        // Sequences inside go whole, keys and lone ESC alike.
        {E + "[B" + "x", true, false, 3, false, {}, false, KEY_PASTE_NONE},
        {E + "[24~", true, false, 5, false, {}, false, KEY_PASTE_NONE},
        {E + "OP", true, false, 3, false, {}, false, KEY_PASTE_NONE},
        {E, true, true, 1, false, {}, false, KEY_PASTE_NONE},
        {BEGIN, true, false, 6, false, {}, false, KEY_PASTE_NONE},  // no nesting
        // Non-ASCII text goes whole.
        {"\xc3\xa9x", true, false, 2, false, {}, false, KEY_PASTE_NONE},
        {"\xe2\x82", true, false, 0, true, {}, false, KEY_PASTE_NONE},
        // The end mark, whole, split, or broken off.
        {END + "x", true, false, 6, false, {}, false, KEY_PASTE_END},
        {E, true, false, 0, true, {}, false, KEY_PASTE_NONE},
        {E + "[201", true, false, 0, true, {}, false, KEY_PASTE_NONE},
        {E + "[201", true, true, 5, false, {}, false, KEY_PASTE_NONE},
        {E + "[2x", true, false, 4, false, {}, false, KEY_PASTE_NONE},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE("input: " + show(c.input) + (c.in_paste ? " in a paste" : "") +
                     (c.timed_out ? " (timed out)" : ""));
        const auto* in = reinterpret_cast<const unsigned char*>(c.input.data());
        const KeyDecodeResult r = key_decode(in, c.input.size(), c.timed_out, {}, c.in_paste);
        EXPECT_EQ(r.need_more, c.need_more);
        EXPECT_EQ(r.consumed, c.consumed);
        EXPECT_EQ(std::vector<int>(r.key, r.key + r.key_len), c.key);
        EXPECT_EQ(r.pasted, c.pasted);
        EXPECT_EQ(r.mark, c.mark);
    }
}

// A terminal's own sequence for a key that begins like the begin mark
// (xterm's F9 is ESC [ 20 ~) stays that key.
TEST(PasteDecoder, BindingsThatShareThePrefixStayTheirKeys) {
    std::vector<KeyBinding> b;
    key_bindings_add(b, "kf9", "\x1b[20~");
    const std::string f9 = E + "[20~";
    const auto* in = reinterpret_cast<const unsigned char*>(f9.data());
    const KeyDecodeResult r = key_decode(in, f9.size(), false, b);
    EXPECT_EQ(std::vector<int>(r.key, r.key + r.key_len), (std::vector<int>{0, 67}));
    const auto* mark = reinterpret_cast<const unsigned char*>(BEGIN.data());
    EXPECT_EQ(key_decode(mark, BEGIN.size(), false, b).mark, KEY_PASTE_BEGIN);
}

// A stream decoded as the terminal backend does, bytes arriving in pieces:
// the paste state goes from one key to the next, and across the pieces.
TEST(PasteDecoder, StreamFollowsTheMarks) {
    struct Key {
        int byte;
        bool pasted;
        bool operator==(const Key& o) const { return byte == o.byte && pasted == o.pasted; }
    };
    const std::string stream = "a" + BEGIN + "b\r\n" + E + "[Bc" + END + "d" + E + "[A";
    for (size_t piece : {stream.size(), size_t{1}, size_t{2}, size_t{5}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        KeyStream s;
        std::string received;
        std::vector<Key> keys;
        for (size_t sent = 0; sent < stream.size();) {
            const size_t n = std::min(piece, stream.size() - sent);
            received += stream.substr(sent, n);
            sent += n;
            for (;;) {
                const auto* in = reinterpret_cast<const unsigned char*>(received.data());
                const KeyDecodeResult r = key_stream_decode(s, in, received.size(), false, {});
                if (r.need_more) break;
                ASSERT_GT(r.consumed, 0u);
                for (int i = 0; i < r.key_len; ++i) keys.push_back({r.key[i], r.pasted});
                received.erase(0, r.consumed);
            }
        }
        EXPECT_TRUE(received.empty());
        EXPECT_FALSE(s.in_paste);
        const std::vector<Key> want = {{'a', false}, {'b', true}, {'c', true}, {'d', false}, {224, false}, {72, false}};
        EXPECT_TRUE(keys == want);
    }
}

class PastedKeys : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
};

// Typed keys that come together are still dropped; a paste that comes
// together is read whole, the typed key before it dropped.
TEST_F(PastedKeys, ReadCommandKeepsAPasteAndDropsTypeAhead) {
    headless_terminal_bytes("xy");  // a typed burst: y is typed ahead of the second read
    headless_terminal_bytes("z", 50);
    EXPECT_EQ(read_command(), 'X');
    EXPECT_EQ(read_command(), 'Z');

    headless_start();
    headless_key_at(0, {'q'});                        // already there: typed ahead
    headless_terminal_bytes(paste("eG 1-l\r\n"), 0);  // with it, the paste
    headless_terminal_bytes("w", 40);
    std::vector<CommandCode> codes;
    for (int i = 0; i < 5; ++i) codes.push_back(read_command());
    // The blank and "-" have no code and are skipped; CR and LF type nothing.
    EXPECT_EQ(codes, (std::vector<CommandCode>{'E', 'G', '1', 'L', 'W'}));
    EXPECT_EQ(headless_keys_pending(), 0);
}

TEST_F(PastedKeys, NothingWaitingIsNothingPasted) {
    EXPECT_EQ(console_key_pasted(), 0);
    headless_terminal_bytes(paste("AB"), 0);
    ASSERT_NE(console_key_waiting(), 0);
    EXPECT_NE(console_key_pasted(), 0);
    EXPECT_EQ(console_read_key(), 'A');
    EXPECT_NE(console_key_pasted(), 0);
    EXPECT_EQ(console_read_key(), 'B');
    EXPECT_EQ(console_key_pasted(), 0);
    // A paste left open goes on in the next bytes, until its end.
    headless_terminal_bytes(BEGIN + "C", 0);
    headless_terminal_bytes("D" + END + "E", 0);
    std::string read;
    std::vector<int> pasted;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(console_key_waiting(), 0);
        pasted.push_back(console_key_pasted());
        read += static_cast<char>(console_read_key());
    }
    EXPECT_EQ(read, "CDE");
    EXPECT_EQ(pasted, (std::vector<int>{1, 1, 0}));
}

class PastedPassword : public PastedKeys {
protected:
    void SetUp() override {
        PastedKeys::SetUp();
        windows_reset();
        password_test::setting();  // hashed before any virtual time runs
    }
    void TearDown() override { windows_reset(); }
};

int star_count() {
    int n = 0;
    for (int x = 1; x <= 80; ++x) n += headless_char(x, 11) == '*';
    return n;
}

TEST_F(PastedPassword, APastedPasswordIsTypedWhole) {
    struct Case {
        const char* name;
        std::string bytes;  // all arriving together, before the entry's first key
        int stars;          // after them, before F12
        bool accepted;      // Enter then lets the user in
    };
    const std::string pw = password_test::PASSWORD;
    const Case cases[] = {
        {"the password", paste(pw), 8, true},
        {"with its line end: no Enter", paste(pw + "\r\n"), 8, true},
        {"blanks and marks skipped", paste(" " + pw.substr(0, 4) + "-" + pw.substr(4) + "."), 8, true},
        {"typed ahead before it is dropped", "Z" + paste(pw), 8, true},
        {"only 24 echoed", paste(std::string(30, 'k')), 24, false},
        {"a pasted F12 leaves nothing", paste(E + "[24~" + pw), 8, true},
        {"8 first stored", paste(pw + "xyz"), 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_start();
        windows_reset();
        int stars = -1;
        headless_terminal_bytes(c.bytes, 0);
        // A key the entry ignores: the stars are counted once it is read,
        // after the echo of the paste's last character.
        headless_key({224, 75});
        headless_checkpoint([&] { stars = star_count(); });
        headless_key({13});
        if (!c.accepted) headless_key({224, 134});
        int result = -1;
        EXPECT_NO_THROW(result = password_prompt(password_test::setting()));
        EXPECT_EQ(stars, c.stars);
        EXPECT_EQ(result, c.accepted ? PASSWORD_ACCEPTED : PASSWORD_LEFT);
        EXPECT_EQ(headless_keys_pending(), 0);
    }
}

}  // namespace
