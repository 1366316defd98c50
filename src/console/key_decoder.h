// Decoding of the bytes a terminal sends for keys into console key bytes.
//
// A pure function: it looks at the bytes received but not decoded yet and
// says how many of them make up the first key and which console key bytes
// that key gives. The console key bytes are those of a PC console: a plain
// key one byte, a function, arrow or paging key a prefix (0 or 224) and a
// code:
//
//   Backspace (127 or 8) 8     Enter (13 or 10) 13     Tab 9     Esc 27
//   F1..F10  0, 59..68         F11 224, 133            F12 224, 134
//   Up 224, 72   Down 224, 80  Left 224, 75            Right 224, 77
//   PgUp 224, 73 PgDn 224, 81  Home 224, 71            End 224, 79
//   Insert 224, 82             Delete 224, 83
//
// Other printable ASCII bytes and control bytes 1..31 come out as themselves.
// Bytes that would be mistaken for a prefix (0 and 224) and every non-ASCII
// byte (a UTF-8 sequence is taken whole) are swallowed: they give no key.
//
// Escape sequences: those of a table built from the terminal's description
// (see KeyBinding) and, whatever the terminal, the common ones: CSI
// (ESC [ ... final byte) and SS3 (ESC O x) arrows, paging and function keys,
// with modifiers such as ESC [ 1;5A read as the plain key, and the Linux
// console's ESC [ [ A..E for F1..F5. A sequence not recognised is swallowed
// whole; none of its bytes ever leaks out as a letter. ESC followed by a
// printable byte (Alt + key) is swallowed too. A lone ESC is the Escape key
// only once no further byte has come within a short delay (the caller's
// timeout; see key_decode).
//
// Pastes: a terminal in bracketed paste mode (the terminal layer sets it)
// sends a paste between two marks, ESC [ 200 ~ and ESC [ 201 ~. The marks
// give no key. Between them each printable ASCII byte (32..126) is a key of
// its own, marked pasted, and nothing else is a key: line feeds, tabs, other
// control bytes, escape sequences and non-ASCII text are swallowed, so that
// a paste only ever types characters and never presses Enter, TAB, Escape or
// a function key. The decoder itself keeps no state: the caller says whether
// the input lies inside a paste, or lets KeyStream carry it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One key sequence that the terminal's description names.
struct KeyBinding {
    std::string sequence;  // the bytes the terminal sends; starts with ESC
    unsigned char key[2];  // the console key bytes it gives
    int key_len;           // 1 or 2
};

// A paste's mark, as key_decode reports it.
enum KeyPasteMark : unsigned char {
    KEY_PASTE_NONE,   // not a mark
    KEY_PASTE_BEGIN,  // ESC [ 200 ~: the bytes after it are pasted
    KEY_PASTE_END,    // ESC [ 201 ~ inside a paste: typed keys again
};

// The marks as the terminal sends them.
constexpr char KEY_PASTE_BEGIN_BYTES[] = "\x1b[200~";
constexpr char KEY_PASTE_END_BYTES[] = "\x1b[201~";

// What key_decode found at the start of the input.
struct KeyDecodeResult {
    size_t consumed;       // input bytes taken; 0 only when need_more is set
    bool need_more;        // the input is the unfinished start of a sequence
    int key_len;           // console key bytes produced: 0 (swallowed), 1 or 2
    unsigned char key[2];  // those bytes
    bool pasted;           // the key is a character of a paste (key_len 1)
    KeyPasteMark mark;     // the bytes taken were a paste's mark (key_len 0)
};

// Longest escape sequence taken as one; a longer run is cut there.
constexpr size_t KEY_SEQUENCE_MAX = 32;

// Decodes the first key of input[0..len). With len 0 the result is need_more.
// When timed_out is false and the input could be the start of a longer
// sequence, the result is need_more: call again when more bytes have come, or
// with timed_out set once about 25 ms have passed without one. With
// timed_out set, the result always consumes at least one byte (len > 0):
// a lone ESC gives 27 and an unfinished sequence is swallowed. in_paste
// says that the input lies between a paste's marks (see above): then only
// the end mark and printable characters count.
KeyDecodeResult key_decode(const unsigned char* input, size_t len, bool timed_out,
                           const std::vector<KeyBinding>& bindings, bool in_paste = false);

// A stream of terminal bytes decoded key after key: whether the next byte
// lies inside a paste, carried from one key to the next.
struct KeyStream {
    bool in_paste = false;  // a begin mark came, and its end mark not yet
};

// key_decode of the next key of the stream, which then follows the paste
// marks the result reports.
KeyDecodeResult key_stream_decode(KeyStream& stream, const unsigned char* input, size_t len, bool timed_out,
                                  const std::vector<KeyBinding>& bindings);

// The console key bytes for a terminfo key capability name ("kf1".."kf12",
// "kcuu1", "kcud1", "kcub1", "kcuf1", "kpp", "knp", "khome", "kend", "kich1",
// "kdch1", "kbs"). Returns the number of bytes written to key (1 or 2), or 0
// for a name it does not know.
int key_bytes_for_capability(const char* name, unsigned char key[2]);

// The capability names that key_bytes_for_capability knows, ending with null.
extern const char* const KEY_CAPABILITY_NAMES[];

// Drops the first n of the len bytes of input (n <= len): the rest moves to the
// front and the n bytes freed at the end are zeroed, so that no
// copy of a key typed (a password, say) stays behind in the buffer. Returns
// the new length, len - n.
size_t key_input_drop(unsigned char* input, size_t len, size_t n);

// Adds a binding for capability name with the given sequence, when the name is
// known and the sequence is usable (starts with ESC, 2..KEY_SEQUENCE_MAX bytes).
void key_bindings_add(std::vector<KeyBinding>& bindings, const char* name, const char* sequence);
