// A scratch folder for a test, shared by the unit, command-line and
// end-to-end suites: a fresh folder under the temporary directory, removed
// with everything in it when the object goes.
//
//     test_support::ScratchFolder dir{"aeroports-data", test_support::ScratchFolder::step_in};
//     // ... the current directory is dir.path() until dir goes ...
//
// The programs under test write fixed names in their current directory, so
// a test either enters the folder (step_in, or enter(): the previous current
// directory comes back at leave() or at the end) or passes its path to a child. A test
// may take rights away inside the folder (a read-only folder, a file of mode
// 0): the removal gives the owner's rights back first, without following
// links, so that a link planted by a test never makes it touch a file
// outside the folder.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

class ScratchFolder {
public:
    enum Cwd { stay_out, step_in };

    // Makes "<under>/<prefix>-XXXXXX"; under empty: the temporary directory
    // ($TMPDIR, else /tmp). Throws when the folder cannot be made.
    explicit ScratchFolder(const std::string& prefix = "aeroports-test", Cwd cwd = stay_out,
                           const std::filesystem::path& under = {}) {
        std::error_code ec;
        const std::filesystem::path base = under.empty() ? std::filesystem::temp_directory_path(ec) : under;
        std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
        if (cwd == step_in) enter();
    }
    ~ScratchFolder() {
        leave();
        if (keep_) return;
        std::error_code ec;
        give_rights_back();
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a name in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Makes the folder the current directory (again); leave() or the end
    // brings the previous one back.
    void enter() {
        if (!entered_) previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        entered_ = true;
    }
    void leave() {
        if (!entered_) return;
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        entered_ = false;
    }
    // Leaves the folder in place at the end, for a look after the test.
    void keep() { keep_ = true; }

private:
    // The owner's full rights on the folder and on every folder inside it;
    // links are neither followed nor changed.
    void give_rights_back() const {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::recursive_directory_iterator it(path_, ec), end;
        while (!ec && it != end) {
            if (it->symlink_status(ec).type() == fs::file_type::directory)
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                                ec);
            ec.clear();
            it.increment(ec);
        }
    }

    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool entered_ = false;
    bool keep_ = false;
};

}  // namespace test_support
