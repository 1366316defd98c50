// aeroports-motdepasse from a script: its options, and an input that never
// ends a line (refused at once, without reading it all).
#include "cli_users_support.h"

namespace {

using namespace cli_test;

constexpr const char* MOTDEPASSE = "aeroports-motdepasse";

TEST(MotdepasseOptions, HelpAndVersionPrintAndEndWithZeroOthersAreRefused) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // part of standard error ("" for none at all)
    };
    const std::string version = std::string("aeroports-motdepasse (aeroports) ") + AEROPORTS_VERSION + "\n";
    const Case cases[] = {
        {{"--help"}, 0, "Usage : aeroports-motdepasse", ""},
        {{"-h"}, 0, "Usage : aeroports-motdepasse", ""},
        {{"--version"}, 0, version.c_str(), ""},
        {{"-V"}, 0, version.c_str(), ""},
        {{"--versoin"}, 2, "", "argument inattendu : --versoin"},
        {{"Abcd1234"}, 2, "", "argument inattendu : Abcd1234"},
        {{"--help", "--version"}, 2, "", "argument inattendu : --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        TempFolder dir;
        const Outcome got = run_as(dir.path(), MOTDEPASSE, c.args, RunAs{});
        EXPECT_EQ(got.status, c.status) << got.err;
        EXPECT_EQ(got.out.rfind(c.out, 0), 0u) << got.out;
        if (*c.err == '\0') {
            EXPECT_EQ(got.err, "");
        } else {
            EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
            EXPECT_NE(got.err.find("Usage : aeroports-motdepasse"), std::string::npos) << got.err;
        }
        if (std::string(c.out).rfind("Usage", 0) == 0) {
            EXPECT_NE(got.out.find("--help"), std::string::npos) << "the help names every option";
            EXPECT_NE(got.out.find("--version"), std::string::npos) << "the help names every option";
        }
        EXPECT_FALSE(fs::exists(dir.path() / "aeroports.conf"));
    }
}

TEST(MotdepasseInput, ALineWithoutEndIsRefusedAtOnce) {
    TempFolder inputs;
    {
        std::ofstream(inputs.path() / "long") << std::string(1 << 20, 'A');  // 1 MB, no line end
        std::ofstream(inputs.path() / "sixty-four") << std::string(64, 'B') << "\n";
        std::ofstream(inputs.path() / "sixty-three") << std::string(63, 'C') << "\n";
    }
    struct Case {
        std::string stdin_path;
        const char* why;
    };
    const Case cases[] = {
        {"/dev/zero", "ligne trop longue"},
        {(inputs.path() / "long").string(), "ligne trop longue"},
        {(inputs.path() / "sixty-four").string(), "ligne trop longue"},
        {(inputs.path() / "sixty-three").string(), "exactement 8"},  // read whole, then refused as any
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stdin_path);
        TempFolder dir;
        RunAs how;
        how.stdin_path = c.stdin_path;
        how.timeout_ms = 5000;
        const Outcome got = run_as(dir.path(), MOTDEPASSE, {}, how);
        ASSERT_NE(got.status, TIMED_OUT) << "still reading after 5 s";
        EXPECT_EQ(got.status, 2) << got.err;
        EXPECT_NE(got.err.find(c.why), std::string::npos) << got.err;
        EXPECT_NE(got.err.find("Rien n'a ete modifie"), std::string::npos) << got.err;
        EXPECT_FALSE(fs::exists(dir.path() / "aeroports.conf"));
    }
}

}  // namespace
