// aeroports-motdepasse on a terminal, as a shell runs it: a line typed too
// long is refused, and what it read of it is all that the line gives up:
// the rest is dropped, never left for the shell to read as a command.
#include "harness.h"

#include <termios.h>

namespace {

TEST(MotdepasseTerminalE2e, TheRestOfALineTypedTooLongNeverReachesTheShell) {
    e2e::TempDir dir;
    e2e::Terminal t;
    // The shell reads the next line once the program has ended, as an
    // interactive shell would.
    ASSERT_TRUE(
        t.start("/bin/sh",
                {"-c", "\"$0\"; echo \"status=$?\"; IFS= read -r rest; echo \"rest=[$rest]\"", e2e::motdepasse_path()},
                dir.path()));
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Nouveau mot de passe") != std::string::npos; },
                             "the first question"));
    // Typed once the echo is off, as a person would type after the question.
    ASSERT_TRUE(t.wait_until([&] { return (t.current_termios().c_lflag & ECHO) == 0; }, "the echo turned off"));
    t.send_now(std::string(200, 'A') + "\r");
    ASSERT_TRUE(
        t.wait_until([&] { return t.screen_text().find("status=") != std::string::npos; }, "the program's end"));
    const std::string screen = t.screen_text();
    EXPECT_NE(screen.find("status=2"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ligne trop longue"), std::string::npos) << screen;
    t.send_now("next\r");
    ASSERT_TRUE(
        t.wait_until([&] { return t.screen_text().find("rest=[") != std::string::npos; }, "the shell's next line"));
    EXPECT_NE(t.screen_text().find("rest=[next]"), std::string::npos) << t.screen_text();
    EXPECT_EQ(t.screen_text().find("AAAA"), std::string::npos) << "the typed password shows:\n" << t.screen_text();
    EXPECT_TRUE(t.wait_exit().exited_with(0));
    EXPECT_FALSE(dir.exists("aeroports.conf"));
}

}  // namespace
