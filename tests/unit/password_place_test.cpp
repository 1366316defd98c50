// Where the password setting is: the data folder's own file first, else the
// user's own setting under $XDG_CONFIG_HOME (or ~/.config); another user's
// file in the data folder passed over; a new setting in the data folder only
// when the user owns it and may write it; the user's folder checked as the
// file is, and made 0700.
#include "password_test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

using password_test::file_mode;
using password_test::ScratchDir;

namespace {

// Sets an environment variable for one test, and puts it back.
class EnvSet {
public:
    EnvSet(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvSet() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A data folder (the current folder during the test) and a home folder.
class PasswordPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_.enter();
        home_path_ = home_.path().string();
    }
    std::string user_file() const { return home_path_ + "/.config/aeroports/aeroports.conf"; }
    ScratchDir data_, home_;
    std::string home_path_;
};

TEST_F(PasswordPlaceTest, TheUsersSettingFollowsXdgConfigHomeElseHome) {
    struct Case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string path;
    };
    const std::vector<Case> cases = {
        {nullptr, "/home/ana", "/home/ana/.config/aeroports/aeroports.conf"},
        {"", "/home/ana", "/home/ana/.config/aeroports/aeroports.conf"},
        {"/etc/xdg-ana", "/home/ana", "/etc/xdg-ana/aeroports/aeroports.conf"},
        {"/etc/xdg-ana/", "/home/ana", "/etc/xdg-ana/aeroports/aeroports.conf"},
        // A relative value is not a configuration folder: ignored.
        {"conf", "/home/ana", "/home/ana/.config/aeroports/aeroports.conf"},
        {nullptr, "/home/ana/", "/home/ana/.config/aeroports/aeroports.conf"},
    };
    for (const Case& c : cases) {
        EnvSet xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(password_user_setting_path(), c.path) << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
    }
    // Without HOME, the account's home folder.
    EnvSet xdg("XDG_CONFIG_HOME", nullptr), home("HOME", nullptr);
    const std::string found = password_user_setting_path();
    EXPECT_TRUE(found.empty() ||
                (found[0] == '/' && found.find("/.config/aeroports/aeroports.conf") != std::string::npos))
        << found;
}

TEST_F(PasswordPlaceTest, TheDataFoldersOwnFileFirstElseTheUsersSetting) {
    EnvSet xdg("XDG_CONFIG_HOME", nullptr), home("HOME", home_path_.c_str());
    bool passed_over = true;
    // Nothing anywhere: the user's setting is the one to read (and missing);
    // a new one goes to the data folder, which is the user's and writable.
    PasswordPlace place = password_setting_locate(&passed_over);
    EXPECT_EQ(place.kind, PLACE_USER);
    EXPECT_EQ(place.path, user_file());
    EXPECT_FALSE(passed_over);
    EXPECT_EQ(password_setting_load(place, nullptr, nullptr), SETTING_MISSING);
    EXPECT_EQ(password_new_setting_place().kind, PLACE_DATA_FOLDER);

    // A file of the user's own in the data folder is the one, whatever it holds.
    data_.write("aeroports.conf", "garbage\n");
    place = password_setting_locate(&passed_over);
    EXPECT_EQ(place.kind, PLACE_DATA_FOLDER);
    EXPECT_EQ(place.path, "aeroports.conf");
    EXPECT_EQ(password_setting_load(place, nullptr, nullptr), SETTING_MALFORMED);
}

TEST_F(PasswordPlaceTest, AnotherUsersFileInTheDataFolderIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    EnvSet xdg("XDG_CONFIG_HOME", nullptr), home("HOME", home_path_.c_str());
    ASSERT_TRUE(password_setting_write("aeroports.conf", password_test::setting(), nullptr));
    ASSERT_EQ(::chown("aeroports.conf", 65533, 65533), 0);
    bool passed_over = false;
    const PasswordPlace place = password_setting_locate(&passed_over);
    EXPECT_TRUE(passed_over);
    EXPECT_EQ(place.kind, PLACE_USER);
    // Nor can a new one replace it: it goes to the user's setting.
    EXPECT_EQ(password_new_setting_place().kind, PLACE_USER);
    // Even a link or a pipe of theirs: never opened.
    ASSERT_EQ(::unlink("aeroports.conf"), 0);
    ASSERT_EQ(::mkfifo("aeroports.conf", 0666), 0);
    ASSERT_EQ(::lchown("aeroports.conf", 65533, 65533), 0);
    EXPECT_EQ(password_setting_locate(nullptr).kind, PLACE_USER);
    // A data folder of another user's: the new setting is the user's own.
    ASSERT_EQ(::unlink("aeroports.conf"), 0);
    ASSERT_EQ(::chown(data_.path().c_str(), 65533, 65533), 0);
    EXPECT_EQ(password_new_setting_place().kind, PLACE_USER);
    ASSERT_EQ(::chown(data_.path().c_str(), 0, 0), 0);
}

TEST_F(PasswordPlaceTest, AFolderThatTheUserMayNotWriteTakesNoNewSetting) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
    ASSERT_EQ(::chmod(data_.path().c_str(), 0555), 0);
    EXPECT_EQ(password_new_setting_place().kind, PLACE_USER);
    ::chmod(data_.path().c_str(), 0755);
}

TEST_F(PasswordPlaceTest, TheUsersSettingIsMadeInAPrivateFolderAndCheckedAsTheFileIs) {
    EnvSet xdg("XDG_CONFIG_HOME", nullptr), home("HOME", home_path_.c_str());
    const PasswordPlace place = password_place(PLACE_USER);
    std::string problem;
    ASSERT_TRUE(password_setting_store(place, password_test::setting(), &problem)) << problem;
    EXPECT_EQ(file_mode(home_path_ + "/.config"), 0700);
    EXPECT_EQ(file_mode(home_path_ + "/.config/aeroports"), 0700);
    EXPECT_EQ(file_mode(user_file()), 0600);
    PasswordSetting read{};
    EXPECT_EQ(password_setting_load(place, &read, &problem), SETTING_OK) << problem;
    EXPECT_EQ(std::string(read.hash), std::string(password_test::setting().hash));
    EXPECT_EQ(data_.listing(), "") << "nothing in the data folder";

    // A folder that the group or the others may write: refused, with the mend.
    struct Case {
        mode_t mode;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {0700, SETTING_OK, ""},
        {0750, SETTING_OK, ""},
        {0770, SETTING_UNSAFE, "(droits 0770) est modifiable par le groupe\nchmod 700 "},
        {0707, SETTING_UNSAFE, "(droits 0707) est modifiable par les autres\nchmod 700 "},
        {0777, SETTING_UNSAFE, "est modifiable par le groupe et les autres\nchmod 700 "},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod((home_path_ + "/.config/aeroports").c_str(), c.mode), 0);
        problem.clear();
        EXPECT_EQ(password_setting_load(place, nullptr, &problem), c.status) << std::oct << c.mode;
        EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    }
    ASSERT_EQ(::chmod((home_path_ + "/.config/aeroports").c_str(), 0700), 0);
    // The file itself with today's checks.
    ASSERT_EQ(::chmod(user_file().c_str(), 0660), 0);
    EXPECT_EQ(password_setting_load(place, nullptr, &problem), SETTING_UNSAFE);
    EXPECT_NE(problem.find("chmod 600 " + user_file()), std::string::npos) << problem;
}

TEST_F(PasswordPlaceTest, AUsersFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a folder to another user";
    EnvSet xdg("XDG_CONFIG_HOME", nullptr), home("HOME", home_path_.c_str());
    const PasswordPlace place = password_place(PLACE_USER);
    ASSERT_TRUE(password_setting_store(place, password_test::setting(), nullptr));
    ASSERT_EQ(::chown((home_path_ + "/.config/aeroports").c_str(), 65533, 65533), 0);
    std::string problem;
    EXPECT_EQ(password_setting_load(place, nullptr, &problem), SETTING_UNREADABLE);
    EXPECT_NE(problem.find("appartient a un autre utilisateur"), std::string::npos) << problem;
}

// A store meets the folder as a read does: into a folder that the group may
// write, or that another user owns, nothing is written.
TEST_F(PasswordPlaceTest, AStoreRefusesTheFoldersThatAReadRefuses) {
    EnvSet xdg("XDG_CONFIG_HOME", nullptr), home("HOME", home_path_.c_str());
    const PasswordPlace place = password_place(PLACE_USER);
    ASSERT_TRUE(password_setting_store(place, password_test::setting(), nullptr));
    const std::string folder = home_path_ + "/.config/aeroports";
    auto content = [&] {
        std::ifstream in(user_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = content();
    PasswordSetting other = password_test::setting();
    other.hash[0] = other.hash[0] == 'x' ? 'y' : 'x';
    std::string problem;
    ASSERT_EQ(::chmod(folder.c_str(), 0770), 0);
    EXPECT_FALSE(password_setting_store(place, other, &problem));
    EXPECT_NE(problem.find("chmod 700 " + folder), std::string::npos) << problem;
    EXPECT_EQ(content(), before);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    if (::geteuid() != 0) return;  // giving the folder away needs root
    ASSERT_EQ(::chown(folder.c_str(), 65533, 65533), 0);
    problem.clear();
    EXPECT_FALSE(password_setting_store(place, other, &problem));
    EXPECT_NE(problem.find("appartient a un autre utilisateur"), std::string::npos) << problem;
    EXPECT_EQ(content(), before);
}

TEST_F(PasswordPlaceTest, WithoutAnyHomeNothingIsWritten) {
    EnvSet xdg("XDG_CONFIG_HOME", "relative"), home("HOME", "relative");
    const PasswordPlace place{PLACE_USER, ""};
    std::string problem;
    EXPECT_EQ(password_setting_load(place, nullptr, &problem), SETTING_MISSING);
    EXPECT_FALSE(password_setting_store(place, password_test::setting(), &problem));
    EXPECT_NE(problem.find("HOME"), std::string::npos) << problem;
    EXPECT_EQ(data_.listing(), "");
}

}  // namespace
