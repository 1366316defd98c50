// Running the built programs as an operator would in a shared place: as
// another user (the tests run as root and drop privileges in the child), on
// a read-only bind mount of a folder (in a mount namespace of the child's
// own, so nothing is left mounted if the test dies), with a chosen standard
// input, and always bounded in time: a program still running at the deadline
// is killed and the outcome says so.
#pragma once

#include "cherche_test_support.h"

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace cli_test {

constexpr uid_t NOBODY = 65534;       // the unprivileged user of the tests
constexpr uid_t SECOND_USER = 65533;  // a second one, for the attacker or the victim
constexpr int NO_MOUNT = 124;         // the child could not make the read-only mount

struct RunAs {
    uid_t uid = 0;                 // 0: as the test itself; else that user (and group of the same number)
    gid_t extra_group = 0;         // with uid: a supplementary group, 0 for none
    bool read_only_mount = false;  // the folder bind-mounted read-only over itself first
    std::string stdin_path = "/dev/null";
    int timeout_ms = 20000;
    std::vector<std::string> env;  // "NAME=value" entries added to the environment
};

// 1 when the tests may switch users: they run as root.
inline bool can_switch_users() { return ::geteuid() == 0; }

inline Outcome run_as(const fs::path& folder, const std::string& program, const std::vector<std::string>& args,
                      const RunAs& how) {
    ChildRun child;
    child.binary = program.find('/') != std::string::npos ? program
                   : how.uid != 0                         ? program_for_any_user(program)
                                                          : (fs::path(AEROPORTS_BINARY_DIR) / program).string();
    child.args = args;
    child.folder = folder;
    child.stdin_path = how.stdin_path;
    if (how.read_only_mount)
        child.before_chdir = [&folder] {
            const bool mounted =
                ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            return mounted ? 0 : NO_MOUNT;
        };
    child.after_chdir = [&how] {
        if (how.uid != 0) {
            const gid_t groups[1] = {how.extra_group};
            if (::setgroups(how.extra_group ? 1 : 0, groups) != 0 || ::setgid(how.uid) != 0 || ::setuid(how.uid) != 0)
                return NO_USER;
        }
        for (const std::string& e : how.env) ::putenv(const_cast<char*>(e.c_str()));
        return 0;
    };
    return run_child(child, how.timeout_ms);
}

// Gives a folder and everything in it to uid (group the same number).
inline void give_to(const fs::path& folder, uid_t uid) {
    ASSERT_EQ(::chown(folder.c_str(), uid, uid), 0);
    for (const auto& e : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0) << e.path();
}

}  // namespace cli_test
