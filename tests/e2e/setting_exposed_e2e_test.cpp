// The start on a setting file that other users could change: the program
// refuses it as it refuses a bad setting (the message once the terminal is
// restored, status 1), says why and how to mend it, and changes nothing;
// once mended, the same folder starts. Then the attack itself with two real
// users: a teammate writes a hash of their own through the group's write
// bit, and the victim's start refuses it; a teammate's pipe under the
// setting's name is passed over at once (it is not the victim's), and the
// victim's start goes on to their own setting.
#include "harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the program in dir and checks that it refuses the setting.
void expect_refused(e2e::Terminal& t, const std::string& program, const std::vector<std::string>& args,
                    const std::string& dir, const std::string& why, const std::string& mend) {
    ASSERT_TRUE(t.start(program, args, dir));
    const e2e::ExitResult end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(1)) << end.describe() << "\n" << t.screen_text();
    EXPECT_TRUE(t.terminal_restored());
    const std::string screen = t.screen_text();
    EXPECT_NE(screen.find("aeroports.conf n'est pas protege"), std::string::npos) << screen;
    EXPECT_NE(screen.find(why), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pour corriger : " + mend), std::string::npos) << screen;
    EXPECT_EQ(screen.find("MENU PRINCIPAL"), std::string::npos) << screen;
}

TEST(SettingExposedE2e, AGroupOrWorldWritableOrLinkedSettingIsRefusedWithTheMend) {
    struct Case {
        const char* what;
        mode_t mode;
        bool second_name;
        const char* why;
        const char* mend;
    };
    // clang-format off
    const Case cases[] = {
        {"group-writable", 0660, false, "ses droits 0660 le laissent modifiable par le groupe", "chmod 600 aeroports.conf"},
        {"world-writable", 0606, false, "ses droits 0606 le laissent modifiable par les autres", "chmod 600 aeroports.conf"},
        {"a second name", 0600, true, "il a 2 liens", "aeroports-motdepasse"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::TempDir dir;
        ASSERT_TRUE(e2e::use_test_password(dir));
        ASSERT_EQ(chmod(dir.file("aeroports.conf").c_str(), c.mode), 0);
        if (c.second_name) {
            ASSERT_EQ(link(dir.file("aeroports.conf").c_str(), dir.file("copie").c_str()), 0);
        }
        const std::string before = read_file(dir.file("aeroports.conf"));
        {
            e2e::Terminal t;
            expect_refused(t, e2e::program_path(), {}, dir.path(), c.why, c.mend);
        }
        EXPECT_EQ(read_file(dir.file("aeroports.conf")), before);
        // Mended as the message says, the folder starts.
        if (c.second_name) {
            ASSERT_TRUE(e2e::set_password(dir.path(), e2e::TEST_PASSWORD));
        } else {
            ASSERT_EQ(chmod(dir.file("aeroports.conf").c_str(), 0600), 0);
        }
        e2e::Terminal t;
        ASSERT_TRUE(t.start(e2e::program_path(), {}, dir.path()));
        ASSERT_TRUE(e2e::reach_main_menu(t, e2e::TEST_PASSWORD));
        t.send(e2e::CTRL_C);
        EXPECT_TRUE(t.wait_exit().ended);
    }
}

TEST(SettingExposedE2e, ATeammatesHashWrittenThroughTheGroupBitIsNeverTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the two sides as two users";
    constexpr const char* VICTIM = "65534";
    constexpr const char* ATTACKER = "65533";
    constexpr const char* TEAM = "65530";
    e2e::TempDir dir, theirs;
    // The teammate's own setting, for a password of theirs.
    ASSERT_TRUE(e2e::set_password(theirs.path(), "Mallory1"));
    ASSERT_EQ(chmod(theirs.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(theirs.file("aeroports.conf").c_str(), 0644), 0);
    // The victim's folder of the team, and a setting the group may write.
    ASSERT_TRUE(e2e::use_test_password(dir));
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65530), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 02770), 0);
    ASSERT_EQ(chown(dir.file("aeroports.conf").c_str(), 65534, 65530), 0);
    ASSERT_EQ(chmod(dir.file("aeroports.conf").c_str(), 0660), 0);
    std::string output;
    const std::string write_theirs = "cat \"$0\" > aeroports.conf";
    ASSERT_EQ(e2e::run_captured("/usr/bin/setpriv",
                                {std::string("--reuid=") + ATTACKER, std::string("--regid=") + ATTACKER,
                                 std::string("--groups=") + TEAM, "/bin/sh", "-c", write_theirs,
                                 theirs.file("aeroports.conf")},
                                dir.path(), "", &output),
              0)
        << output;
    ASSERT_EQ(read_file(dir.file("aeroports.conf")), read_file(theirs.file("aeroports.conf")));
    struct stat st;
    ASSERT_EQ(stat(dir.file("aeroports.conf").c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, 65534u) << "the file is still the victim's";

    e2e::Terminal t;
    expect_refused(t, "/usr/bin/setpriv",
                   {std::string("--reuid=") + VICTIM, std::string("--regid=") + VICTIM, std::string("--groups=") + TEAM,
                    e2e::program_path()},
                   dir.path(), "ses droits 0660 le laissent modifiable par le groupe", "chmod 600 aeroports.conf");
    chmod(dir.path().c_str(), 0755);
}

TEST(SettingExposedE2e, APipePlantedAsTheSettingIsPassedOverAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the two sides as two users";
    e2e::TempDir dir;
    e2e::TempDir home;
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65530), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 03775), 0);
    ASSERT_EQ(chown(home.path().c_str(), 65534, 65534), 0);
    std::string output;
    ASSERT_EQ(
        e2e::run_captured("/usr/bin/setpriv",
                          {"--reuid=65533", "--regid=65533", "--groups=65530", "/usr/bin/mkfifo", "aeroports.conf"},
                          dir.path(), "", &output),
        0)
        << output;
    e2e::Terminal t;
    ASSERT_TRUE(t.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--groups=65530", e2e::program_path()},
                        dir.path(), {"HOME=" + home.path().string(), "XDG_CONFIG_HOME="}));
    // No setting of the victim's own anywhere: the first start, which would
    // put the new one in the victim's setting, not over the pipe.
    ASSERT_TRUE(t.wait_until([&] { return t.row_contains(10, "Nouveau mot de passe :"); }, "the first start"))
        << t.screen_text();
    t.press(e2e::Key::F12);
    const e2e::ExitResult end = t.wait_exit();
    EXPECT_TRUE(end.exited_with(0)) << end.describe() << "\n" << t.screen_text();
    EXPECT_TRUE(t.terminal_restored());
    struct stat st;
    ASSERT_EQ(lstat(dir.file("aeroports.conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    chmod(dir.path().c_str(), 0755);
}

}  // namespace
