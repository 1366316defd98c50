// The headless console backend (see console_headless.h).
#include "console/console_headless.h"

#include "console/console_backend.h"
#include "console/key_decoder.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct ScriptedKey {
    std::vector<int> bytes;            // the bytes of one key
    int delay_ms;                      // after the previous key was read
    long long at_ms;                   // absolute arrival time, or -1
    std::function<void()> checkpoint;  // when set, no key: run once every key before it is read
    bool pasted;                       // a character of a paste
};

std::deque<ScriptedKey> script;
std::deque<int> arrived;      // bytes of the key being read
bool arrived_pasted = false;  // that key is a character of a paste
KeyStream terminal_stream;    // the paste state of headless_terminal_bytes
long long clock_ms = 0;
long long last_read_ms = 0;  // when the previous key was read
long long pauses = 0;
// Virtual time that a wait may run past the last key before
// HeadlessInputExhausted is thrown.
constexpr long long idle_limit_ms = 10 * 60 * 1000;

long long arrival_of_front() {
    const ScriptedKey& k = script.front();
    long long t = last_read_ms + k.delay_ms;
    if (k.at_ms >= 0) t = std::max(k.at_ms, last_read_ms);
    return t;
}

// Runs the checkpoints at the front of the script, once the keys before
// them have been read.
void run_checkpoints() {
    while (arrived.empty() && !script.empty() && script.front().checkpoint) {
        std::function<void()> check = std::move(script.front().checkpoint);
        script.pop_front();
        check();
    }
}

// Moves the front key to the arrived bytes when its time has come.
void deliver() {
    run_checkpoints();
    if (!arrived.empty() || script.empty()) return;
    if (arrival_of_front() > clock_ms) return;
    for (int b : script.front().bytes) arrived.push_back(b & 0xFF);
    arrived_pasted = script.front().pasted;
    script.pop_front();
}

void present() {}

int key_waiting() {
    deliver();
    return arrived.empty() ? 0 : 1;
}

int read_key() {
    deliver();
    if (arrived.empty()) {
        if (script.empty()) {
            clock_ms += idle_limit_ms;
            throw HeadlessInputExhausted();
        }
        clock_ms = std::max(clock_ms, arrival_of_front());
        deliver();
    }
    int b = arrived.front();
    arrived.pop_front();
    if (arrived.empty()) last_read_ms = clock_ms;
    return b;
}

int key_pasted() {
    deliver();
    return !arrived.empty() && arrived_pasted ? 1 : 0;
}

void pause(int ms) {
    ++pauses;
    if (ms > 0) clock_ms += ms;
    if (script.empty() && arrived.empty() && clock_ms - last_read_ms > idle_limit_ms) throw HeadlessInputExhausted();
}

const ConsoleBackend headless_backend = {present, key_waiting, read_key, pause, nullptr, key_pasted};

}  // namespace

void headless_start() {
    script.clear();
    arrived.clear();
    arrived_pasted = false;
    terminal_stream = KeyStream{};
    clock_ms = 0;
    last_read_ms = 0;
    pauses = 0;
    console_reset_screen();
    console_set_backend(&headless_backend);
}

void headless_key(std::initializer_list<int> bytes, int delay_ms) {
    script.push_back({std::vector<int>(bytes), delay_ms, -1, {}, false});
}

void headless_type(const std::string& text, int delay_ms) {
    for (unsigned char c : text) script.push_back({{c}, delay_ms, -1, {}, false});
}

void headless_key_at(long long at_ms, std::initializer_list<int> bytes) {
    script.push_back({std::vector<int>(bytes), 0, at_ms, {}, false});
}

void headless_terminal_bytes(const std::string& bytes, int delay_ms) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::vector<KeyBinding> no_bindings;
    size_t at = 0;
    int delay = delay_ms;
    while (at < bytes.size()) {
        KeyDecodeResult r = key_stream_decode(terminal_stream, in + at, bytes.size() - at, false, no_bindings);
        if (r.need_more) r = key_stream_decode(terminal_stream, in + at, bytes.size() - at, true, no_bindings);
        at += r.consumed;
        if (r.key_len == 0) continue;
        std::vector<int> key(r.key, r.key + r.key_len);
        script.push_back({std::move(key), delay, -1, {}, r.pasted});
        delay = 0;
    }
}

void headless_checkpoint(std::function<void()> check) { script.push_back({{}, 0, -1, std::move(check), false}); }

int headless_keys_pending() {
    int keys = arrived.empty() ? 0 : 1;
    for (const ScriptedKey& k : script) keys += k.checkpoint ? 0 : 1;
    return keys;
}
long long headless_clock_ms() { return clock_ms; }
long long headless_pause_count() { return pauses; }

unsigned char headless_char(int x, int y) { return console_screen().cells[y - 1][x - 1].ch; }
unsigned char headless_attr(int x, int y) { return console_screen().cells[y - 1][x - 1].attr; }

std::string headless_text(int row, int left, int right) {
    std::string s;
    for (int x = left; x <= right; ++x) s += static_cast<char>(headless_char(x, row));
    return s;
}
