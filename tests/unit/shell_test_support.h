// Shared set-up for the shell tests: a scratch directory to run in (the
// creation runs and the password setting use fixed names in the current
// directory).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// Makes a fresh directory under /tmp the current directory while it lives;
// the previous one comes back and the scratch is removed afterwards.
class ShellScratchDir {
public:
    ShellScratchDir() {
        char pattern[] = "/tmp/aeroports-shell-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ShellScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ShellScratchDir(const ShellScratchDir&) = delete;
    ShellScratchDir& operator=(const ShellScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
