// A folder shared with another user, who plays the attacker: the tests run
// as root and run each side as an unprivileged user of its own (a victim, an
// attacker in the victim's group), every run bounded in time. The attacker
// plants links to the victim's private file and pipes under the names the
// programs read; the victim's runs refuse them and say why, and never wait.
#include "cli_users_support.h"

namespace {

using namespace cli_test;

constexpr uid_t VICTIM = NOBODY;
constexpr uid_t ATTACKER = SECOND_USER;
constexpr gid_t TEAM = 65530;  // a group the two share
constexpr uid_t ROOT = 0;

const char* const SECRET = "SECRET DE LA VICTIME: 7731-2280\n";

RunAs as(uid_t uid) {
    RunAs how;
    how.uid = uid;
    how.extra_group = uid == ROOT ? 0 : TEAM;
    how.timeout_ms = 10000;
    return how;
}

// A place for one case: the shared folder, a private folder of the
// victim's holding a file of theirs with mode 600, and a folder of root's
// that stands for the installed sample lists (/usr/share/aeroports).
class Place {
public:
    Place(uid_t folder_owner, mode_t folder_mode, uid_t victim) {
        ::chmod(top_.path().c_str(), 0755);
        fs::create_directory(shared());
        fs::create_directory(top_.path() / "private");
        fs::create_directory(installed());
        const fs::path sample = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
        for (const char* name : {"aeroports_base.txt", "pays.txt"}) fs::copy_file(sample / name, installed() / name);
        std::ofstream(secret()) << SECRET << SECRET;
        ::chown((top_.path() / "private").c_str(), victim, victim);
        ::chmod((top_.path() / "private").c_str(), 0700);
        ::chown(secret().c_str(), victim, victim);
        ::chmod(secret().c_str(), 0600);
        ::chown(shared().c_str(), folder_owner, TEAM);
        ::chmod(shared().c_str(), folder_mode);
    }
    fs::path shared() const { return top_.path() / "shared"; }
    fs::path installed() const { return top_.path() / "installed"; }
    fs::path secret() const { return top_.path() / "private" / "secret.txt"; }
    // 1 when some file of the shared folder holds the secret.
    bool leaked() const {
        for (const auto& e : fs::directory_iterator(shared()))
            if (!e.is_symlink() && e.is_regular_file() && read_file(e.path()).find("7731-2280") != std::string::npos)
                return true;
        return false;
    }

private:
    TempFolder top_;
};

// Makes a link at name in folder as the user who (really, by running ln).
void plant_link(const fs::path& folder, const fs::path& target, const char* name, uid_t who) {
    const Outcome made = run_as(folder, "/bin/ln", {"-s", target.string(), name}, as(who));
    ASSERT_EQ(made.status, 0) << "ln -s as " << who << ": " << made.err;
    struct stat st;
    ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, who);
}

TEST(ChercheSharedFolder, ALinkToAPrivateFileIsFollowedOnlyWhenNoOtherUserCouldHavePlantedIt) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the two sides as two users";
    struct Case {
        const char* what;
        uid_t folder_owner;
        mode_t folder_mode;
        uid_t link_owner;
        uid_t runner;   // who runs the creation: the victim, or root from a cron job
        bool followed;  // true: the links lead to the installed lists; false: to the private file
    };
    const Case cases[] = {
        {"the victim's team folder (3775), links by a teammate", VICTIM, 03775, ATTACKER, VICTIM, false},
        {"a group-writable folder without the sticky bit (2775)", VICTIM, 02775, ATTACKER, VICTIM, false},
        {"a folder like /tmp (1777, root's), links by another user", ROOT, 01777, ATTACKER, VICTIM, false},
        {"another user's own folder (755), root runs the creation there", ATTACKER, 0755, ATTACKER, ROOT, false},
        {"the user's own folder (755), the user's links to the installed lists", VICTIM, 0755, VICTIM, VICTIM, true},
        {"the user's team folder (3775), the user's own links", VICTIM, 03775, VICTIM, VICTIM, true},
        {"the user's own folder (755), links that root put there", VICTIM, 0755, ROOT, VICTIM, true},
        {"a folder like /tmp (1777, root's), root's links", ROOT, 01777, ROOT, VICTIM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place(c.folder_owner, c.folder_mode, c.runner);
        for (const char* name : {"aeroports_base.txt", "pays.txt"})
            plant_link(place.shared(), c.followed ? place.installed() / name : place.secret(), name, c.link_owner);
        const Outcome made = run_as(place.shared(), "aeroports-cherche", {"creer"}, as(c.runner));
        ASSERT_NE(made.status, NO_USER);
        if (c.followed) {
            EXPECT_EQ(made.status, 0) << made.err;
            EXPECT_TRUE(fs::exists(place.shared() / "aeroports.txt"));
        } else {
            EXPECT_EQ(made.status, 3) << made.err;
            EXPECT_NE(made.err.find("aeroports_base.txt refuse : lien symbolique d'un autre utilisateur"),
                      std::string::npos)
                << made.err;
            EXPECT_NE(made.err.find("pays.txt refuse : lien symbolique"), std::string::npos) << made.err;
            EXPECT_FALSE(fs::exists(place.shared() / "aeroports.txt"));
            EXPECT_FALSE(place.leaked()) << "the private file's text reached the shared folder";
        }
    }
}

TEST(ChercheSharedFolder, SearchesRefuseALinkedTextFilePlantedByATeammate) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the two sides as two users";
    Place place(VICTIM, 03775, VICTIM);
    for (const char* name : {"aeroports_base.txt", "pays.txt"})
        fs::copy_file(place.installed() / name, place.shared() / name);
    give_to(place.shared(), VICTIM);
    ::chown(place.shared().c_str(), VICTIM, TEAM);
    ASSERT_EQ(run_as(place.shared(), "aeroports-cherche", {"creer"}, as(VICTIM)).status, 0);
    // A name the searches read, gone (removed by its owner), and taken by
    // the teammate's link to the victim's private file.
    for (const char* name : {"aeroports.txt", "etats.txt", "pays.txt"}) {
        SCOPED_TRACE(name);
        const fs::path kept = place.shared() / (std::string(name) + ".kept");
        fs::rename(place.shared() / name, kept);
        plant_link(place.shared(), place.secret(), name, ATTACKER);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"code", "LFPG"}, {"tous"}}) {
            const Outcome got = run_as(place.shared(), "aeroports-cherche", args, as(VICTIM));
            EXPECT_EQ(got.status, 3) << describe(args) << got.err;
            EXPECT_NE(got.err.find(std::string(name) + " refuse : lien symbolique"), std::string::npos) << got.err;
            EXPECT_EQ(got.out.find("7731"), std::string::npos) << got.out;
        }
        fs::remove(place.shared() / name);
        fs::rename(kept, place.shared() / name);
    }
    EXPECT_EQ(run_as(place.shared(), "aeroports-cherche", {"code", "LFPG"}, as(VICTIM)).status, 0);
}

TEST(ChercheSharedFolder, TheImporterRefusesACsvFileLinkedByATeammate) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the two sides as two users";
    Place place(VICTIM, 03775, VICTIM);
    const fs::path opendata = fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata";
    for (const char* name : {"countries.csv", "regions.csv"}) fs::copy_file(opendata / name, place.shared() / name);
    give_to(place.shared(), VICTIM);
    ::chown(place.shared().c_str(), VICTIM, TEAM);
    plant_link(place.shared(), place.secret(), "airports.csv", ATTACKER);
    const Outcome got = run_as(place.shared(), "aeroports-cherche",
                               {"importer", "airports.csv", "countries.csv", "regions.csv"}, as(VICTIM));
    EXPECT_EQ(got.status, 3) << got.err;
    EXPECT_NE(got.err.find("lien symbolique d'un autre utilisateur"), std::string::npos) << got.err;
    EXPECT_FALSE(place.leaked()) << "the private file's text reached the shared folder";
    EXPECT_FALSE(fs::exists(place.shared() / "aeroports_base.txt"));
    // The victim's own link to the installed open data is followed.
    fs::remove(place.shared() / "airports.csv");
    plant_link(place.shared(), for_any_user(opendata / "airports.csv"), "airports.csv", VICTIM);
    const Outcome own = run_as(place.shared(), "aeroports-cherche",
                               {"importer", "airports.csv", "countries.csv", "regions.csv"}, as(VICTIM));
    EXPECT_EQ(own.status, 0) << own.err;
}

TEST(ChercheSharedFolder, APipePlantedUnderANameIsRefusedAtOnce) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run the two sides as two users";
    struct Case {
        const char* name;               // the name taken by the teammate's pipe
        std::vector<std::string> args;  // the victim's command
        int status;
        const char* said;  // part of standard error
    };
    const Case cases[] = {
        {"aeroports_base.txt", {"creer"}, 3, "aeroports_base.txt refuse : ce n'est pas un fichier ordinaire"},
        {"pays.txt", {"creer"}, 3, "pays.txt refuse : ce n'est pas un fichier ordinaire"},
        {"aeroports.txt", {"code", "LFPG"}, 3, "aeroports.txt refuse : ce n'est pas un fichier ordinaire"},
        {"etats.txt", {"pays", "US"}, 3, "etats.txt refuse : ce n'est pas un fichier ordinaire"},
        {"aeroportsOACI.idx", {"code", "LFPG"}, 3, "aeroportsOACI.idx refuse : ce n'est pas un fichier ordinaire"},
        {"pays.idx", {"--json", "tous"}, 3, "pays.idx refuse : ce n'est pas un fichier ordinaire"},
        // Another user's setting is passed over, never opened: the victim's
        // password goes to their own setting and the pipe stays.
        {"aeroports.conf", {}, 0, "/.config/aeroports/aeroports.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place place(VICTIM, 03775, VICTIM);
        for (const char* name : {"aeroports_base.txt", "pays.txt"})
            fs::copy_file(place.installed() / name, place.shared() / name);
        give_to(place.shared(), VICTIM);
        ::chown(place.shared().c_str(), VICTIM, TEAM);
        if (c.args != std::vector<std::string>{"creer"}) {
            ASSERT_EQ(run_as(place.shared(), "aeroports-cherche", {"creer"}, as(VICTIM)).status, 0);
        }
        fs::remove(place.shared() / c.name);
        const Outcome made = run_as(place.shared(), "/usr/bin/mkfifo", {c.name}, as(ATTACKER));
        ASSERT_EQ(made.status, 0) << made.err;
        RunAs victim = as(VICTIM);
        victim.timeout_ms = 5000;
        const bool setting = std::string(c.name) == "aeroports.conf";
        if (setting) {
            TempFolder input;
            ::chmod(input.path().c_str(), 0755);
            fs::create_directory(input.path() / "home");
            ::chown((input.path() / "home").c_str(), VICTIM, VICTIM);
            victim.env = {"HOME=" + (input.path() / "home").string(), "XDG_CONFIG_HOME="};
            std::ofstream(input.path() / "password") << "Abcd1234\n";
            victim.stdin_path = (input.path() / "password").string();
            const Outcome got = run_as(place.shared(), "aeroports-motdepasse", c.args, victim);
            ASSERT_NE(got.status, TIMED_OUT) << "still waiting after 5 s";
            EXPECT_EQ(got.status, c.status) << got.err;
            EXPECT_NE(got.err.find(c.said), std::string::npos) << got.err;
        } else {
            const Outcome got = run_as(place.shared(), "aeroports-cherche", c.args, victim);
            ASSERT_NE(got.status, TIMED_OUT) << "still waiting after 5 s";
            EXPECT_EQ(got.status, c.status) << got.err;
            EXPECT_NE(got.err.find(c.said), std::string::npos) << got.err;
        }
        struct stat st;
        ASSERT_EQ(::lstat((place.shared() / c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced or removed";
    }
}

}  // namespace
