// Shared by the password tests: a scratch folder, and one setting for the
// test password made once per run (each hash costs about 64 MiB and a tenth
// of a second, so the tests share it).
#pragma once

#include "password/password_setting.h"
#include "support/scratch_folder.h"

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

// A scratch folder, removed at the end (with any rights a test took away
// given back first), and whole files in it by name.
class ScratchDir : public test_support::ScratchFolder {
public:
    ScratchDir() : ScratchFolder("aeroports-pw") {}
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
        for (auto& e : std::filesystem::directory_iterator(path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string s;
        for (auto& n : names) s += n + " ";
        return s;
    }
};

// The permission bits of a file, or -1 when it cannot be examined.
inline int file_mode(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace password_test
