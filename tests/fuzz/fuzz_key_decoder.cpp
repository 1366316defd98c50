// Feeds arbitrary bytes to the key decoder, as a terminal could send them:
// every result must stay inside the input, a timed-out decode must make
// progress, a plain key byte must never pass for a prefix, and a paste only
// ever gives printable characters.
#include "console/key_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void check(const KeyDecodeResult& r, size_t len, bool timed_out) {
    require(r.consumed <= len);
    require(r.key_len >= 0 && r.key_len <= 2);
    if (r.need_more) {
        require(r.consumed == 0 && r.key_len == 0);
        require(!timed_out || len == 0);
    } else {
        require(r.consumed > 0);
    }
    if (r.key_len == 2) require(r.key[0] == 0 || r.key[0] == 224);
    if (r.key_len == 1) require(r.key[0] != 0 && r.key[0] != 224);
    if (r.pasted) require(r.key_len == 1 && r.key[0] >= 32 && r.key[0] < 127);
    if (r.mark != KEY_PASTE_NONE) require(r.key_len == 0 && !r.pasted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the terminal's bindings and whether the input
    // starts inside a paste; the rest is the input.
    std::vector<KeyBinding> bindings;
    if (size > 0 && (data[0] & 1)) {
        key_bindings_add(bindings, "kf1", "\x1bOP");
        key_bindings_add(bindings, "kcuu1", "\x1bOA");
        key_bindings_add(bindings, "kf12", "\x1b[24~");
        key_bindings_add(bindings, "knp", "\x1b[6;9;9X");
    }
    KeyStream stream;
    if (size > 0) {
        stream.in_paste = (data[0] & 2) != 0;
        ++data;
        --size;
    }
    // Decode the whole stream as the backend does: wait for more while the
    // decoder asks, then give up waiting at the end of the input.
    size_t at = 0;
    size_t steps = 0;
    while (at < size) {
        const size_t len = size - at;
        const bool in_paste = stream.in_paste;
        KeyDecodeResult r = key_stream_decode(stream, data + at, len, false, bindings);
        check(r, len, false);
        if (r.need_more) {
            // More bytes do not come: only a prefix of the rest is given.
            for (size_t part = 1; part < len && part <= KEY_SEQUENCE_MAX; ++part)
                check(key_decode(data + at, part, false, bindings, in_paste), part, false);
            r = key_stream_decode(stream, data + at, len, true, bindings);
            check(r, len, true);
        }
        require(r.pasted == false || in_paste);
        at += r.consumed;
        require(++steps <= size);
    }
    check(key_decode(data, 0, true, bindings), 0, true);
    return 0;
}
