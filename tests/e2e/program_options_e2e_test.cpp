// aeroports before it takes the terminal: --help and --version print and
// end, an unknown argument is refused, and a terminal it cannot draw on (one
// that cannot place the cursor, an unknown one, an output that is no
// terminal) is refused with a message and status 1, the terminal left as it
// was and no key acted on.
#include "harness.h"

#include <fstream>
#include <sstream>

namespace {

TEST(ProgramOptionsE2e, HelpAndVersionPrintAndEndWithoutATerminal) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage : aeroports [OPTION]"},
        {{"-h"}, 0, "--version"},
        {{"--version"}, 0, "aeroports (aeroports) "},
        {{"-V"}, 0, "aeroports (aeroports) "},
        {{"--aide"}, 2, "argument inattendu : --aide"},
        {{"--help", "x"}, 2, "argument inattendu : --help"},
        {{"-C"}, 2, "l'option -C attend un dossier"},
        {{"-C", "/nulle/part"}, 3, "dossier de donnees introuvable : /nulle/part"},
        {{"-C/nulle/part"}, 3, "dossier de donnees introuvable : /nulle/part"},
        {{"-C", "/etc/hostname"}, 3, "le dossier de donnees n'est pas un dossier : /etc/hostname"},
        {{"-C", "/tmp", "--version"}, 0, "aeroports (aeroports) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        e2e::TempDir dir;
        std::string out;
        // No terminal at all: standard input and output are pipes.
        EXPECT_EQ(e2e::run_captured(e2e::program_path(), c.args, dir.path(), "", &out), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_FALSE(dir.exists("aeroports.conf")) << "the program started";
    }
    // The version is the build's, on one line.
    e2e::TempDir dir;
    std::string out;
    ASSERT_EQ(e2e::run_captured(e2e::program_path(), {"--version"}, dir.path(), "", &out), 0);
    std::string motdepasse;
    ASSERT_EQ(e2e::run_captured(e2e::motdepasse_path(), {"--version"}, dir.path(), "", &motdepasse), 0);
    EXPECT_EQ(out.substr(out.find(") ")), motdepasse.substr(motdepasse.find(") "))) << out << motdepasse;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST(ProgramOptionsE2e, ATerminalThatCannotBeDrawnOnIsRefused) {
    struct Case {
        const char* term;
        const char* says;
    };
    const Case cases[] = {
        {"TERM=dumb", "ne sait pas placer le curseur"},
        {"TERM=aeroports-no-such-terminal", "terminal inutilisable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        e2e::TempDir dir;
        e2e::Terminal t;
        ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path(), {c.term}));
        const e2e::ExitResult end = t.wait_exit();
        EXPECT_TRUE(end.exited_with(1)) << end.describe() << "\n" << t.screen_text();
        EXPECT_NE(t.screen_text().find(c.says), std::string::npos) << t.screen_text();
        EXPECT_FALSE(t.left_alt_screen()) << "the program drew on it";
        EXPECT_TRUE(t.terminal_restored());
        EXPECT_FALSE(dir.exists("aeroports.conf")) << "the password screen ran";
    }
}

TEST(ProgramOptionsE2e, AnOutputThatIsNoTerminalIsRefused) {
    e2e::TempDir dir;
    e2e::Terminal t;
    // Keys come from the terminal, the screen would go to a file.
    ASSERT_TRUE(
        t.start("/bin/sh", {"-c", "exec \"$0\" > \"$1\"", e2e::program_path(), dir.file("screen")}, dir.path()));
    const e2e::ExitResult end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(1)) << end.describe() << "\n" << t.screen_text();
    EXPECT_NE(t.screen_text().find("la sortie standard n'est pas un terminal"), std::string::npos) << t.screen_text();
    std::ifstream screen(dir.file("screen"), std::ios::binary);
    std::ostringstream written;
    written << screen.rdbuf();
    EXPECT_EQ(written.str(), "") << "the program drew into the file";
    EXPECT_TRUE(t.terminal_restored());
    EXPECT_FALSE(dir.exists("aeroports.conf"));
}

}  // namespace
