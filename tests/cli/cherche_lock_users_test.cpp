// The folder's lock between two real users (the tests run as root and run
// each side as an unprivileged id of its own): a co-user's lock file that
// the user may not read never switches the lock off for a creation, which
// refuses and names it, while searches answer; a co-user who holds the lock
// file is told as such, never as a creation under way.
#include "cli_users_support.h"

#include "store/folder_lock.h"

#include <sys/file.h>

#include <thread>

namespace {

using namespace cli_test;

constexpr uid_t OWNER = NOBODY;
constexpr uid_t CO_USER = SECOND_USER;

RunAs as(uid_t uid) {
    RunAs how;
    how.uid = uid;
    how.timeout_ms = 30000;
    return how;
}

// A folder of the given owner and mode, holding the sample lists and the
// set that the owner's creer makes from them, all the owner's.
class SharedPlace {
public:
    SharedPlace(uid_t folder_owner, mode_t mode) {
        ::chmod(top_.path().c_str(), 0755);
        fs::create_directory(folder());
        const fs::path sample = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
        for (const char* name : {"aeroports_base.txt", "pays.txt"}) fs::copy_file(sample / name, folder() / name);
        for (const auto& e : fs::directory_iterator(folder())) ::chown(e.path().c_str(), OWNER, OWNER);
        ::chown(folder().c_str(), folder_owner, folder_owner);
        ::chmod(folder().c_str(), mode);
        made_ = run_as(folder(), "aeroports-cherche", {"creer"}, as(OWNER));
    }
    fs::path folder() const { return top_.path() / "dossier"; }
    const Outcome& made() const { return made_; }
    // Every file of the folder with its bytes, owner and mode.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder())) {
            struct stat st;
            ::lstat(e.path().c_str(), &st);
            files[e.path().filename().string()] = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " " +
                                                  (S_ISREG(st.st_mode) ? read_file(e.path()) : std::string());
        }
        return files;
    }

private:
    TempFolder top_;
    Outcome made_;
};

TEST(ChercheLockUsers, ACoUsersUnreadableLockFileRefusesTheCreationAndLetsSearchesAnswer) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the two sides as two users";
    // A folder like /tmp: anyone may make a name there, nobody replace another's file.
    SharedPlace place(0, 01777);
    ASSERT_EQ(place.made().status, 0) << place.made().err;
    // The owner's lock file gone (as after a clean-up), the co-user takes the name.
    ASSERT_EQ(run_as(place.folder(), "/bin/rm", {FOLDER_LOCK_FILE}, as(OWNER)).status, 0);
    const Outcome planted =
        run_as(place.folder(), "/bin/sh", {"-c", "touch aeroports.lock && chmod 600 aeroports.lock"}, as(CO_USER));
    ASSERT_EQ(planted.status, 0) << planted.err;
    const auto before = place.snapshot();
    for (const char* command : {"creer", "importer"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command};
        if (std::string(command) == "importer") {
            const fs::path opendata = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata";
            for (const char* csv : {"airports.csv", "countries.csv", "regions.csv"})
                args.push_back(for_any_user(opendata / csv).string());
        }
        const Outcome refused = run_as(place.folder(), "aeroports-cherche", args, as(OWNER));
        EXPECT_EQ(refused.status, CHERCHE_NOT_WRITTEN) << refused.err;
        EXPECT_NE(refused.err.find(FOLDER_LOCK_FOREIGN_TEXT), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("chmod 644 aeroports.lock"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find(FOLDER_BUSY_TEXT), std::string::npos) << refused.err;
        EXPECT_TRUE(place.snapshot() == before) << "a file of the folder changed";
    }
    // The searches answer from the set in place.
    const Outcome lfpg = run_as(place.folder(), "aeroports-cherche", {"code", "LFPG"}, as(OWNER));
    EXPECT_EQ(lfpg.status, 0) << lfpg.err;
    EXPECT_NE(lfpg.out.find("CHARLES DE GAULL"), std::string::npos) << lfpg.out;
    EXPECT_EQ(lfpg.err, "");
    EXPECT_EQ(run_as(place.folder(), "aeroports-cherche", {"tous"}, as(OWNER)).status, 0);
    EXPECT_TRUE(place.snapshot() == before);
}

TEST(ChercheLockUsers, ACoUserHoldingTheLockFileIsToldAsSuch) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the two sides as two users";
    // The owner's folder, which the co-user may read: so may hold its lock.
    SharedPlace place(OWNER, 0755);
    ASSERT_EQ(place.made().status, 0) << place.made().err;
    const auto before = place.snapshot();
    ChildRun holder;
    holder.binary = "/usr/bin/flock";
    holder.args = {"-o", "-x", FOLDER_LOCK_FILE, "sleep", "30"};  // -o: the lock is flock's own, not sleep's
    holder.folder = place.folder();
    holder.after_chdir = [] { return ::setgid(CO_USER) != 0 || ::setuid(CO_USER) != 0 ? NO_USER : 0; };
    ChildGuard held(start_child(holder));
    ASSERT_GT(held.pid, 0);
    // Until the co-user's flock holds the file.
    const fs::path lock_file = place.folder() / FOLDER_LOCK_FILE;
    for (int i = 0; i < 500; ++i) {
        const int fd = ::open(lock_file.c_str(), O_RDONLY | O_CLOEXEC);
        const bool taken = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        if (taken) break;
        if (::waitpid(held.pid, nullptr, WNOHANG) == held.pid) {
            held.release();  // reaped: its pid is free, and may be another process's already
            FAIL() << "flock ended";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A search and a creation at once: each waits its bound, then names the holder.
    Outcome search{}, creation{};
    std::thread a([&] { search = run_as(place.folder(), "aeroports-cherche", {"code", "LFPG"}, as(OWNER)); });
    std::thread b([&] { creation = run_as(place.folder(), "aeroports-cherche", {"creer"}, as(OWNER)); });
    a.join();
    b.join();
    held.kill();
    for (const Outcome* o : {&search, &creation}) {
        EXPECT_EQ(o->status, CHERCHE_NOT_WRITTEN) << o->err;
        EXPECT_NE(o->err.find(FOLDER_HELD_TEXT), std::string::npos) << o->err;
        EXPECT_EQ(o->err.find(FOLDER_BUSY_TEXT), std::string::npos) << o->err;
        EXPECT_EQ(o->out, "");
    }
    EXPECT_TRUE(place.snapshot() == before) << "a file of the folder changed";
    EXPECT_EQ(run_as(place.folder(), "aeroports-cherche", {"creer"}, as(OWNER)).status, 0);
}

}  // namespace
