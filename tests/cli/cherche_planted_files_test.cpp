// A folder shared by two users, each with a real user id: what one of them
// puts under the names of a commit (a journal, a temporary file, a pipe, a
// directory, a file in the way in a sticky folder) is never followed,
// renamed or removed by the other's commands, which say so and go on (a
// search) or change nothing (a creation).
//
// The test runs as root and drops, in each child, to one of two
// unprivileged ids sharing a group; skipped with a message otherwise. Every
// child has an alarm, so that a command hanging (on a pipe) fails the test
// instead of blocking it.
#include "cherche_test_support.h"

#include <grp.h>
#include <sys/stat.h>

using namespace cli_test;

namespace {

constexpr gid_t TEAM = 64000;
constexpr uid_t VICTIM = 64001;
constexpr uid_t MALLORY = 64002;
constexpr unsigned CHILD_SECONDS = 30;  // far longer than any command takes

// The built program as a child in folder, as user uid of the team.
Outcome run_as(uid_t uid, const fs::path& folder, const std::vector<std::string>& args) {
    ChildRun child;
    child.binary = program_for_any_user("aeroports-cherche");
    child.args = args;
    // The folder is entered as the user, once the rights are dropped.
    child.after_chdir = [uid, &folder] {
        const gid_t groups[] = {TEAM};
        if (::setgroups(1, groups) != 0 || ::setgid(TEAM) != 0 || ::setuid(uid) != 0) return 125;
        if (::chdir(folder.c_str()) != 0) return 124;
        ::umask(002);
        ::alarm(CHILD_SECONDS);  // kept across exec
        return 0;
    };
    return run_child(child);
}

void write_as(uid_t uid, const fs::path& path, const std::string& bytes, mode_t mode = 0666) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ASSERT_EQ(::chown(path.c_str(), uid, TEAM), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::string owner_of(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "<none>";
    return std::to_string(st.st_uid);
}

class ChercheCommitOwner : public ::testing::Test {
protected:
    TempFolder top;
    fs::path team;  // the shared folder
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the commands as two users";
        ::chmod(top.path().c_str(), 0755);
        team = top.path() / "equipe";
        fs::create_directory(team);
    }
    // The folder owned by owner, with mode; the victim's lists and set in it.
    void make_folder(uid_t owner, mode_t mode) {
        ASSERT_EQ(::chown(team.c_str(), owner, TEAM), 0);
        ASSERT_EQ(::chmod(team.c_str(), mode), 0);
        const fs::path sample = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
        for (const char* name : {"aeroports_base.txt", "pays.txt"})
            write_as(VICTIM, team / name, read_file(sample / name), 0644);
        const Outcome made = run_as(VICTIM, team, {"creer"});
        ASSERT_EQ(made.status, 0) << made.err;
    }
};

const std::string LFPG_NAME = "CHARLES DE GAULL";

TEST_F(ChercheCommitOwner, WhatAnotherUserPlantsIsNeitherFollowedNorRemoved) {
    const struct {
        const char* what;
        const char* left;  // the planted names, all told by the victim's commands
        void (*plant)(const fs::path& team);
    } cases[] = {
        {"a journal and the airport file it names", "aeroports.commit aeroports.txt.tmp",
         [](const fs::path& team) {
             std::string forged = read_file(team / "aeroports.txt");
             forged.replace(forged.find(LFPG_NAME), LFPG_NAME.size(), "PWNED BY MALLORY");
             write_as(MALLORY, team / "aeroports.txt.tmp", forged);
             write_as(MALLORY, team / "aeroports.commit", "aeroports.txt\n");
         }},
        {"a temporary name taken", "aeroports.txt.tmp",
         [](const fs::path& team) { write_as(MALLORY, team / "aeroports.txt.tmp", "x"); }},
        {"a pipe as the journal", "aeroports.commit",
         [](const fs::path& team) {
             ASSERT_EQ(::mkfifo((team / "aeroports.commit").c_str(), 0666), 0);
             ASSERT_EQ(::chown((team / "aeroports.commit").c_str(), MALLORY, TEAM), 0);
         }},
        {"a directory as the journal", "aeroports.commit",
         [](const fs::path& team) {
             fs::create_directory(team / "aeroports.commit");
             ASSERT_EQ(::chown((team / "aeroports.commit").c_str(), MALLORY, TEAM), 0);
         }},
        {"a link as a temporary file", "etats.idx.tmp",
         [](const fs::path& team) {
             fs::create_symlink("/etc/passwd", team / "etats.idx.tmp");
             ASSERT_EQ(::lchown((team / "etats.idx.tmp").c_str(), MALLORY, TEAM), 0);
         }},
    };
    // The team folder of the victim, group-writable, sticky.
    make_folder(VICTIM, 03775);
    const std::string lfpg = run_as(VICTIM, team, {"code", "LFPG"}).out;
    ASSERT_NE(lfpg.find(LFPG_NAME), std::string::npos) << lfpg;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(team);
        const auto before = folder_snapshot(team);
        std::vector<std::string> left;
        for (std::istringstream names(c.left); names;) {
            std::string n;
            if (names >> n) left.push_back(n);
        }
        // A search answers from the files in place and tells each name.
        const Outcome search = run_as(VICTIM, team, {"code", "LFPG"});
        EXPECT_EQ(search.status, 0) << search.err;
        EXPECT_EQ(search.out, lfpg);
        for (const std::string& n : left)
            EXPECT_NE(search.err.find("fichier d'un autre utilisateur: " + n), std::string::npos) << search.err;
        // A creation changes nothing and says why.
        const Outcome made = run_as(VICTIM, team, {"creer"});
        EXPECT_EQ(made.status, CHERCHE_NOT_WRITTEN) << made.out;
        EXPECT_NE(made.err.find("fichier d'un autre utilisateur: " + left.front()), std::string::npos) << made.err;
        EXPECT_TRUE(folder_snapshot(team) == before);
        for (const std::string& n : left) EXPECT_EQ(owner_of(team / n), std::to_string(MALLORY)) << n;
        EXPECT_EQ(owner_of(team / "aeroports.txt"), std::to_string(VICTIM));
        // Once the names are free again, the victim's run goes through.
        for (const std::string& n : left) fs::remove_all(team / n);
        const Outcome again = run_as(VICTIM, team, {"creer"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(run_as(VICTIM, team, {"code", "LFPG"}).out, lfpg);
    }
}

TEST_F(ChercheCommitOwner, AnotherUsersFileInTheWayInASharedTmpIsToldBeforeAnythingChanges) {
    // A /tmp-like folder of root's: mode 1777. The victim's set is there; the
    // other user's file stands under one of its names.
    make_folder(0, 01777);
    fs::remove(team / "etats.idx");
    write_as(MALLORY, team / "etats.idx", "x", 0644);
    const auto before = folder_snapshot(team);
    const Outcome made = run_as(VICTIM, team, {"creer"});
    EXPECT_EQ(made.status, CHERCHE_NOT_WRITTEN);
    EXPECT_NE(made.err.find("fichier d'un autre utilisateur: etats.idx"), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("les anciens fichiers restent en place"), std::string::npos) << made.err;
    EXPECT_TRUE(folder_snapshot(team) == before);
    EXPECT_FALSE(fs::exists(team / "aeroports.commit"));
    for (const auto& e : fs::directory_iterator(team)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

}  // namespace
