// Opening data files by name: the link rule as a table, then the rule on
// real links (the test's own, root's, chains, links to a pipe or a device),
// each open bounded in time: a pipe must never hold it up.
#include "store/input_open.h"
#include "data_test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr uid_t ME = 1000, OTHER = 1001, ROOT = 0;

TEST(InputLinkRule, FollowsOnlyLinksThatNoOtherUserCouldHavePlanted) {
    struct Case {
        const char* what;
        uid_t link_owner, folder_owner;
        mode_t folder_mode;
        int followed;
    };
    const Case cases[] = {
        {"my link, anywhere", ME, OTHER, 01777, 1},
        {"my link in my team folder", ME, ME, 03775, 1},
        {"another's link in my folder that no one else can write", OTHER, ME, 0755, 1},
        {"another's link in root's folder that no one else can write", OTHER, ROOT, 0755, 1},
        {"root's link in root's sticky /tmp", ROOT, ROOT, 01777, 1},
        {"another's link in my group-writable folder", OTHER, ME, 0775, 0},
        {"another's link in my sticky team folder", OTHER, ME, 03775, 0},
        {"another's link in my world-writable folder", OTHER, ME, 0757, 0},
        {"another's link in root's sticky /tmp", OTHER, ROOT, 01777, 0},
        {"the folder owner's link in their sticky world-writable folder", OTHER, OTHER, 01777, 0},
        {"the folder owner's link in their own folder", OTHER, OTHER, 0755, 0},
        {"root's link in my group-writable folder", ROOT, ME, 0775, 0},
        {"root's link in my folder", ROOT, ME, 0755, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(input_link_trusted(ME, c.link_owner, c.folder_owner, c.folder_mode), c.followed) << c.what;
}

// The refusal input_check gives for name, in a child with a 5-second alarm;
// -1 when the alarm ended it.
int bounded_check(const std::string& name) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        ::_exit(static_cast<int>(input_check(name.c_str())));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

class InputOpen : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream("real.txt") << "LFPG\n";
        ASSERT_EQ(::mkfifo("pipe", 0600), 0);
        fs::create_directory("folder");
    }
    ScratchDir dir;
};

TEST_F(InputOpen, TakesRegularFilesThroughTheUsersOwnLinksAndNothingElse) {
    fs::create_directory("sticky");
    ASSERT_EQ(::chmod("sticky", 01777), 0);
    const fs::path here = fs::current_path();
    fs::create_symlink(here / "real.txt", "absolute");
    fs::create_symlink("real.txt", "relative");
    fs::create_symlink("relative", "chain");
    fs::create_symlink("pipe", "to-pipe");
    fs::create_symlink("/dev/zero", "to-device");
    fs::create_symlink("nowhere.txt", "dangling");
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    // In a sticky world-writable folder: a link of another user, and the
    // user's own link that leads to it.
    fs::create_symlink(here / "real.txt", "sticky/theirs");
    ASSERT_EQ(::lchown("sticky/theirs", 65534, 65534), 0);
    fs::create_symlink("sticky/theirs", "to-theirs");
    struct Case {
        const char* name;
        InputRefusal why;
    };
    // clang-format off
    const Case cases[] = {
        {"real.txt", INPUT_OPENED},
        {"absolute", INPUT_OPENED},
        {"relative", INPUT_OPENED},
        {"chain", INPUT_OPENED},
        {"pipe", INPUT_NOT_REGULAR},
        {"to-pipe", INPUT_NOT_REGULAR},
        {"to-device", INPUT_NOT_REGULAR},
        {"folder", INPUT_NOT_REGULAR},
        {"missing.txt", INPUT_MISSING},
        {"dangling", INPUT_MISSING},
        {"loop-a", INPUT_UNREADABLE},
        {"sticky/theirs", INPUT_UNTRUSTED_LINK},
        {"to-theirs", INPUT_UNTRUSTED_LINK},
    };
    // clang-format on
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
    for (const Case& c : cases) EXPECT_EQ(bounded_check(c.name), static_cast<int>(c.why)) << c.name;

    InputRefusal why = INPUT_MISSING;
    const int fd = input_open("chain", &why);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(why, INPUT_OPENED);
    char bytes[8] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
    EXPECT_STREQ(bytes, "LFPG\n");
    ::close(fd);
    EXPECT_EQ(input_open("to-theirs", &why), -1);
    EXPECT_EQ(why, INPUT_UNTRUSTED_LINK);
    EXPECT_NE(std::string(input_refusal_text(why)).find("lien symbolique"), std::string::npos);
}

}  // namespace
