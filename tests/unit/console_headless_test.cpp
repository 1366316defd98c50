#include "console/console.h"
#include "console/console_headless.h"

#include <gtest/gtest.h>

TEST(HeadlessConsole, KeysArriveAfterTypeAheadIsDiscarded) {
    headless_start();
    headless_type("A");
    EXPECT_EQ(console_key_waiting(), 0);  // not yet: a reader's discard misses it
    console_pause(10);
    ASSERT_NE(console_key_waiting(), 0);
    EXPECT_EQ(console_read_key(), 'A');
    EXPECT_THROW(console_read_key(), HeadlessInputExhausted);
}

TEST(HeadlessConsole, ExtendedKeyBytesArriveTogether) {
    headless_start();
    headless_key({224, 134});
    EXPECT_EQ(console_read_key(), 224);  // a blocking read waits for the key
    EXPECT_NE(console_key_waiting(), 0);
    EXPECT_EQ(console_read_key(), 134);
    EXPECT_EQ(console_key_waiting(), 0);
}
