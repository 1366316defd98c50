// read_command: the key table, skipped keys, type-ahead and the idle wait
// that starts the screen saver.
#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "commands/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the idle action saw each time read_command ran it.
struct SaverCall {
    long long pauses;    // console_pause calls so far
    int cursor_visible;  // cursor state when the saver started
};
std::vector<SaverCall> saver_calls;

void record_saver_call() { saver_calls.push_back({headless_pause_count(), console_screen().cursor_visible}); }

class ShellReadCommand : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        saver_calls.clear();
        read_command_set_idle_action(record_saver_call);
    }
    void TearDown() override { read_command_set_idle_action(nullptr); }
};

std::string bytes_text(const std::vector<int>& bytes) {
    std::string s;
    for (int b : bytes) s += std::to_string(b) + " ";
    return s;
}

void script(const std::vector<int>& bytes, int delay_ms = 10) {
    if (bytes.size() == 1)
        headless_key({bytes[0]}, delay_ms);
    else
        headless_key({bytes[0], bytes[1]}, delay_ms);
}

}  // namespace

TEST_F(ShellReadCommand, MapsEveryKeyOfTheTable) {
    struct Case {
        std::vector<int> bytes;
        CommandCode code;
    };
    // clang-format off
    std::vector<Case> cases = {
        {{27}, CMD_ESCAPE},        {{8}, CMD_BACKSPACE},        {{13}, CMD_ENTER},
        {{9}, CMD_TAB},            {{0, 59}, CMD_F1},           {{0, 60}, CMD_F2},
        {{0, 64}, CMD_F6},         {{0, 68}, CMD_F10},          {{224, 133}, CMD_F11},
        {{224, 134}, CMD_F12},     {{224, 72}, CMD_UP},         {{224, 80}, CMD_DOWN},
        {{224, 75}, CMD_LEFT},     {{224, 77}, CMD_RIGHT},      {{224, 73}, CMD_PAGE_UP},
        {{224, 81}, CMD_PAGE_DOWN}, {{224, 71}, CMD_HOME},       {{224, 79}, CMD_END},
        {{'0'}, 48},                {{'9'}, 57},
        {{'A'}, 65},               {{'Z'}, 90},                 {{'a'}, 65},
        {{'m'}, 77},               {{'z'}, 90},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("bytes " + bytes_text(c.bytes));
        headless_start();
        script(c.bytes);
        EXPECT_EQ(read_command(), c.code);
        EXPECT_EQ(headless_keys_pending(), 0);
    }
    // Codes of the table are the documented numbers.
    EXPECT_EQ(CMD_ESCAPE, 900);
    EXPECT_EQ(CMD_F12, 1211);
    EXPECT_EQ(CMD_PAGE_DOWN, 1241);
}

// A key without a code is consumed whole (both bytes of a pair) and the next
// key byte is read at once: no poll, no idle count, no screen saver, even
// when the next key comes a minute later.
TEST_F(ShellReadCommand, SkippedKeysAreReadOnWithoutIdleCount) {
    // clang-format off
    const std::vector<std::vector<int>> skipped = {
        {224, 82},  // Insert ('R')
        {224, 83},  // Delete ('S')
        {' '},      {'!'}, {'.'}, {5},  // blank, punctuation, Ctrl+E
        {0, 72},    // 0-prefixed code of an arrow: no code
        {0, 84},    // Shift+F1
        {0, 133},   // F11's code behind the wrong prefix
        {224, 59},  // F1's code behind the wrong prefix
        {224, 13},  // Enter's byte as a second byte
    };
    // clang-format on
    for (const auto& key : skipped) {
        SCOPED_TRACE("bytes " + bytes_text(key));
        headless_start();
        saver_calls.clear();
        script(key);
        headless_key({'q'}, 60000);
        EXPECT_EQ(read_command(), 'Q');
        EXPECT_EQ(headless_pause_count(), 1);  // the one poll before the first key
        EXPECT_TRUE(saver_calls.empty());
    }
}

TEST_F(ShellReadCommand, DiscardsKeysTypedAhead) {
    // Already waiting when read_command starts: a plain key and an extended
    // key, whose second byte must not be taken for a key of its own.
    headless_key_at(0, {'B'});
    headless_key_at(0, {224, 80});
    headless_key({'c'}, 10);
    EXPECT_EQ(read_command(), 'C');
    EXPECT_EQ(headless_keys_pending(), 0);
}

TEST_F(ShellReadCommand, ScreenSaverStartsAfter4001IdlePolls) {
    struct Case {
        long long key_at_ms;               // when the key arrives
        std::vector<long long> at_pauses;  // pause counts at the saver calls
    };
    const std::vector<Case> cases = {
        {40000, {}},            // arrives at the 4000th poll
        {40010, {}},            // at the 4001st: seen before the saver
        {40020, {4001}},        // one poll later
        {80020, {4001}},        // 4001 further polls bring the next call...
        {80030, {4001, 8002}},  // ...only after them
        {200000, {4001, 8002, 12003, 16004}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key at " + std::to_string(c.key_at_ms) + " ms");
        headless_start();
        saver_calls.clear();
        console_show_cursor(1);
        headless_key_at(c.key_at_ms, {'x'});
        EXPECT_EQ(read_command(), 'X');
        ASSERT_EQ(saver_calls.size(), c.at_pauses.size());
        for (size_t i = 0; i < saver_calls.size(); ++i) {
            EXPECT_EQ(saver_calls[i].pauses, c.at_pauses[i]);
            EXPECT_EQ(saver_calls[i].cursor_visible, 0);  // hidden before the saver
        }
    }
}

TEST_F(ShellReadCommand, EveryCallStartsItsIdleCountAfresh) {
    // Two waits of 30 s each: neither reaches the saver.
    headless_key({'a'}, 30000);
    headless_key({'b'}, 30000);
    EXPECT_EQ(read_command(), 'A');
    EXPECT_EQ(read_command(), 'B');
    EXPECT_TRUE(saver_calls.empty());
}
