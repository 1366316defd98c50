// The search screens on data that may only be read: a user's own folder
// without write permission (the program run as an unprivileged user, since
// root writes whatever the modes say) and a read-only bind mount (the
// program in a mount namespace of its own). The answers are those of a
// writable folder, and no file changes.
#include "search_e2e_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace {

using namespace search_e2e;
namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

std::map<std::string, std::string> snapshot(const e2e::TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[e.path().filename().string()] = text.str();
    }
    return files;
}

// The search by code in the screens, for codes of a country without states
// and of one with: both name files are read.
void search_codes(Terminal& t) {
    const Data& d = data();
    ASSERT_TRUE(open_entry(t, BY_CODE));
    for (const char* code : {"LFPG", "KJFK"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(until(
            t, [&] { return code_input_ready(t); }, "empty code field"));
        ASSERT_TRUE(type_field(t, code, 65, 5));
        t.send(e2e::ENTER);
        const std::string* line = d.airport(code);
        ASSERT_NE(line, nullptr);
        const std::vector<Line> answer = code_answer(d, *line);
        const Frame f{10, 70, 12, 12 + static_cast<int>(answer.size()) + 1};
        ASSERT_TRUE(window_shows(t, f, std::string("Resultat pour ") + code, answer, "the airport's answer"));
    }
    t.send(e2e::CTRL_C);
    const e2e::ExitResult end = t.wait_exit();
    EXPECT_TRUE(end.ended) << end.describe();
}

class ReadOnlyE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user and to mount";
        const e2e::TempDir& src = built();
        for (const char* name : BUILT_FILES) {
            std::error_code ec;
            fs::copy_file(src.file(name), dir_.file(name), ec);
            ASSERT_FALSE(ec) << name << ": " << ec.message();
        }
        ASSERT_TRUE(e2e::use_test_password(dir_));
    }
    e2e::TempDir dir_;
    Terminal t_;
};

TEST_F(ReadOnlyE2e, SearchesByAnotherUserInTheirOwnFolderWithoutWritePermission) {
    for (const auto& e : fs::directory_iterator(dir_.path())) {
        ASSERT_EQ(chown(e.path().c_str(), NOBODY, NOBODY), 0);
        ASSERT_EQ(chmod(e.path().c_str(), 0400), 0);
    }
    ASSERT_EQ(chown(dir_.path().c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
    const auto before = snapshot(dir_);
    ASSERT_TRUE(t_.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::program_path()},
                         dir_.path()));
    ASSERT_TRUE(e2e::reach_main_menu(t_, e2e::TEST_PASSWORD));
    search_codes(t_);
    EXPECT_TRUE(snapshot(dir_) == before) << "a file changed";
    chmod(dir_.path().c_str(), 0755);
}

TEST_F(ReadOnlyE2e, SearchesOnAReadOnlyMount) {
    // Zero only when the mount is made and a file cannot be created on it.
    const std::string try_it =
        "unshare -m /bin/sh -c 'mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
        "! touch \"$0/.w\" 2>/dev/null' " +
        dir_.path().string();
    if (std::system(try_it.c_str()) != 0) GTEST_SKIP() << "this machine allows no read-only bind mount";
    const auto before = snapshot(dir_);
    ASSERT_TRUE(t_.start("/usr/bin/unshare",
                         {"-m", "/bin/sh", "-c",
                          "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && cd \"$0\" && exec \"$1\"",
                          dir_.path(), e2e::program_path()},
                         dir_.path()));
    ASSERT_TRUE(e2e::reach_main_menu(t_, e2e::TEST_PASSWORD));
    search_codes(t_);
    EXPECT_TRUE(snapshot(dir_) == before) << "a file changed";
}

}  // namespace
