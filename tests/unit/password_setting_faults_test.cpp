// The password setting's own open and read failing through the file layer:
// the reader says which step failed and why, takes no setting from it, and
// the file stays as it was for the next start.
#include "password/password_setting.h"

#include "files/file_io.h"
#include "password_test_support.h"

#include <gtest/gtest.h>

#include <string>

using password_test::ScratchDir;

namespace {

TEST(PasswordSettingFaults, AFailedOpenOrReadIsToldAndTheFileStays) {
    // clang-format off
    const struct {
        const char* what;
        FileIoCall call;
        FileIoFault fault;
        int result;
        const char* told;  // in the problem, empty for none
    } cases[] = {
        {"the open fails", FileIoCall::open_read, FileIoFault::fail_once, SETTING_UNREADABLE,
         "ouverture impossible ("},
        {"the file goes before the open", FileIoCall::open_read, FileIoFault::missing, SETTING_MISSING, ""},
        {"the read fails", FileIoCall::read, FileIoFault::fail_once, SETTING_UNREADABLE,
         "lecture impossible ("},
        {"a read takes half", FileIoCall::read, FileIoFault::short_write, SETTING_OK, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file(PASSWORD_SETTING_FILE);
        const std::string text = std::string(PASSWORD_SETTING_KEY) + password_test::setting().hash + "\n";
        dir.write(PASSWORD_SETTING_FILE, text);
        PasswordSetting got{};
        std::string problem;
        file_io_inject_named(c.call, path, 1, c.fault);
        const int result = password_setting_read(path.c_str(), &got, &problem);
        const long struck = file_io_calls();
        file_io_reset();
        EXPECT_GE(struck, 1) << "the fault was never reached";
        EXPECT_EQ(result, c.result) << problem;
        if (*c.told) {
            EXPECT_NE(problem.find(c.told), std::string::npos) << problem;
        }
        if (result == SETTING_OK) {
            EXPECT_EQ(std::string(got.hash), password_test::setting().hash);
        }
        EXPECT_EQ(dir.read(PASSWORD_SETTING_FILE), text);
        EXPECT_EQ(dir.listing(), std::string(PASSWORD_SETTING_FILE) + " ");
        EXPECT_EQ(password_setting_read(path.c_str(), nullptr, &problem), SETTING_OK) << problem;
    }
}

}  // namespace
