// aeroports-motdepasse from a script: its options, and an input that never
// ends a line (refused at once, without reading it all).
#include "cli_users_support.h"

namespace {

using namespace cli_test;

// Has no slash, so run_as looks for it in the build's binary directory when the user is left
// unchanged.
constexpr const char* MOTDEPASSE = "aeroports-motdepasse";

// Each case starts in a new empty folder with /dev/null as input, so an answer can't depend on an
// existing setting or on a typed password.
TEST(MotdepasseOptions, HelpAndVersionPrintAndEndWithZeroOthersAreRefused) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // part of standard error ("" for none at all)
    };
    // Has to outlive the table below, which keeps only the pointer returned by c_str().
    const std::string version = std::string("aeroports-motdepasse (aeroports) ") + AEROPORTS_VERSION + "\n";
    // In the last case two options that are each accepted alone are refused together, and the
    // message names the first of them.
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
        // Searching from position 0 tests a prefix only, so the help text may go on after the part
        // given in the case.
        EXPECT_EQ(got.out.rfind(c.out, 0), 0u) << got.out;
        // The first character is tested because comparing the pointer with "" would compare
        // addresses, not text.
        if (*c.err == '\0') {
            EXPECT_EQ(got.err, "");
        } else {
            EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
            EXPECT_NE(got.err.find("Essayez \u00ab aeroports-motdepasse --help \u00bb."), std::string::npos) << got.err;
            // One line for the reason and one for the hint, with nothing more.
            EXPECT_EQ(split_lines(got.err).size(), 2u) << got.err;
        }
        if (std::string(c.out).rfind("Usage", 0) == 0) {
            EXPECT_NE(got.out.find("--help"), std::string::npos) << "the help names every option";
            EXPECT_NE(got.out.find("--version"), std::string::npos) << "the help names every option";
        }
        EXPECT_FALSE(fs::exists(dir.path() / "aeroports.conf"));
    }
}

// The cases bracket the length limit: 63 characters and a line end reach the password check, while
// 64 are already too long even though their line does end.
TEST(MotdepasseInput, ALineWithoutEndIsRefusedAtOnce) {
    TempFolder inputs;
    {
        // Each unnamed stream is closed at the end of its statement, so the file is complete
        // before a child reads it.
        std::ofstream(inputs.path() / "long") << std::string(1 << 20, 'A');  // 1 MB, no line end
        std::ofstream(inputs.path() / "sixty-four") << std::string(64, 'B') << "\n";
        std::ofstream(inputs.path() / "sixty-three") << std::string(63, 'C') << "\n";
    }
    struct Case {
        std::string stdin_path;
        const char* why;
    };
    // /dev/zero gives neither a line end nor an end of file, so only the program's own limit can
    // stop the reading.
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
        // A run killed at the deadline ends the test here, since its other results would say
        // nothing about the refusal.
        ASSERT_NE(got.status, TIMED_OUT) << "still reading after 5 s";
        EXPECT_EQ(got.status, 2) << got.err;
        EXPECT_NE(got.err.find(c.why), std::string::npos) << got.err;
        EXPECT_NE(got.err.find("Rien n'a ete modifie"), std::string::npos) << got.err;
        EXPECT_FALSE(fs::exists(dir.path() / "aeroports.conf"));
    }
}

}  // namespace

namespace {

// A setting that others could change is not read but replaced: the new one
// is a file of its own (one link, mode 0600), and the message says what was
// wrong with the old one; a sound setting is replaced without a word.
TEST(MotdepasseSetting, AnExposedSettingIsReplacedByAFileOfItsOwnAndSaidSo) {
    struct Case {
        const char* what;
        mode_t mode;
        bool second_name;
        const char* said;  // "" for no word about the old file
    };
    const Case cases[] = {
        {"sound", 0600, false, ""},
        {"group-writable", 0660, false, "ses droits 0660 le laissent modifiable par le groupe"},
        {"a second name", 0600, true, "il a 2 liens"},
    };
    TempFolder input;
    std::ofstream(input.path() / "password") << "Abcd1234\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path conf = dir.path() / "aeroports.conf";
        std::ofstream(conf) << "scrambled_password=old\n";
        // Set explicitly because the mode at creation depends on the umask of whoever runs the
        // tests.
        ASSERT_EQ(::chmod(conf.c_str(), c.mode), 0);
        // Both names share one inode, which brings the link count to the 2 quoted in the expected
        // message.
        if (c.second_name) fs::create_hard_link(conf, dir.path() / "copie");
        RunAs how;
        how.stdin_path = (input.path() / "password").string();
        const Outcome got = run_as(dir.path(), "aeroports-motdepasse", {}, how);
        EXPECT_EQ(got.status, 0) << got.err;
        if (*c.said) {
            EXPECT_NE(got.err.find("L'ancien aeroports.conf n'etait pas protege"), std::string::npos) << got.err;
            EXPECT_NE(got.err.find(c.said), std::string::npos) << got.err;
        } else {
            EXPECT_EQ(got.err.find("pas protege"), std::string::npos) << got.err;
        }
        struct stat st;
        ASSERT_EQ(::stat(conf.c_str(), &st), 0);
        // The mask drops the file type bits but keeps setuid, setgid and sticky, so none of these
        // may be set either.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_NE(read_file(conf).find("$argon2id$"), std::string::npos);
        // Writing into the old file in place would show through this second name; its unchanged
        // text proves that a new file took over the name aeroports.conf.
        if (c.second_name) {
            EXPECT_EQ(read_file(dir.path() / "copie"), "scrambled_password=old\n");
        }
    }
}

}  // namespace
