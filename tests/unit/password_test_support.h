// Shared by the password tests: a scratch folder, and one setting for the
// test password made once per run (each hash costs about 64 MiB and a tenth
// of a second, so the tests share it).
#pragma once

#include "shell/password_setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace password_test {

constexpr const char PASSWORD[] = "Abcd1234";

// The setting for PASSWORD, hashed on first use.
inline const PasswordSetting& setting() {
    static PasswordSetting made{};
    static bool done = false;
    if (!done) {
        done = true;
        if (!password_setting_make(PASSWORD, &made)) ADD_FAILURE() << "the test setting could not be made";
    }
    return made;
}

// A fresh folder under the temporary directory, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "aeroports-pw-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        else ADD_FAILURE() << "mkdtemp failed";
    }
    ~ScratchDir() {
        std::error_code ec;
        // Give back any rights a test took away, so that everything goes.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            chmod(e.path().c_str(), e.is_directory() ? 0700 : 0600);
        chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names in the folder, sorted, separated by blanks.
    std::string listing() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string s;
        for (auto& n : names) s += n + " ";
        return s;
    }

private:
    std::string path_;
};

// The permission bits of a file, or -1 when it cannot be examined.
inline int file_mode(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace password_test
