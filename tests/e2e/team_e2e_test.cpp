// A team on one machine, with two real user ids: the data in a folder of
// the refresh account's that the team's group may read but not write; a
// member who starts the screens on it (by -C, or by AEROPORTS_DONNEES), sets
// a password of their own, kept in their own setting, and searches; the
// refresh account's aeroports.conf untouched; then the README's recipe run
// as written by a script. Skipped without root.
#include "search_e2e_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace search_e2e;

constexpr unsigned REFRESH = 65533;  // the refresh account, owner of the folder
constexpr unsigned MEMBER = 65534;   // a member of the team
constexpr unsigned TEAM = 65530;     // the team's group
constexpr const char OWNER_PASSWORD[] = "Proprio1";
constexpr const char MEMBER_PASSWORD[] = "Membre42";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string cherche_path() { return (fs::path(e2e::program_path()).parent_path() / "aeroports-cherche").string(); }

// setpriv's arguments that run command as uid, in the team's group.
std::vector<std::string> as_user(unsigned uid, const std::vector<std::string>& command) {
    std::vector<std::string> args = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                                     "--groups=" + std::to_string(TEAM)};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

struct FileState {
    std::string content;
    unsigned mode;
    unsigned uid;
};

FileState state_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return {read_file(path), static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid)};
}

// The team's folder, filled and with the refresh account's own password
// setting (mode 640, as an account with a group-readable umask leaves it),
// and the member's home folder.
class TeamE2e : public ::testing::TestWithParam<bool> {  // true: the folder through AEROPORTS_DONNEES
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the two sides as two users";
        ASSERT_EQ(::chmod(top_.path().c_str(), 0755), 0);
        data_ = top_.path() / "equipe";
        home_ = top_.path() / "membre";
        fs::create_directory(data_);
        fs::create_directory(home_);
        for (const char* name : {"aeroports_base.txt", "pays.txt"})
            fs::copy_file(fs::path(e2e::sample_dir()) / name, data_ / name);
        for (const auto& e : fs::directory_iterator(data_)) ASSERT_EQ(::chown(e.path().c_str(), REFRESH, TEAM), 0);
        ASSERT_EQ(::chown(data_.c_str(), REFRESH, TEAM), 0);
        ASSERT_EQ(::chmod(data_.c_str(), 02750), 0);
        ASSERT_EQ(::chown(home_.c_str(), MEMBER, MEMBER), 0);
        ASSERT_EQ(::chmod(home_.c_str(), 0700), 0);
        std::string out;
        ASSERT_EQ(e2e::run_captured("/usr/bin/setpriv",
                                    as_user(REFRESH, {cherche_path(), "-C", data_.string(), "creer", "-q"}),
                                    top_.path().string(), "", &out),
                  0)
            << out;
        ASSERT_EQ(e2e::run_captured("/usr/bin/setpriv",
                                    as_user(REFRESH, {"/usr/bin/env", "HOME=/nonexistent", e2e::motdepasse_path(), "-C",
                                                      data_.string()}),
                                    top_.path().string(), std::string(OWNER_PASSWORD) + "\n", &out),
                  0)
            << out;
        ASSERT_EQ(::chmod((data_ / "aeroports.conf").c_str(), 0640), 0);
        owner_setting_ = state_of(data_ / "aeroports.conf");
        ASSERT_EQ(owner_setting_.uid, REFRESH);
    }

    // Starts aeroports as the member, from the top folder (not the data
    // folder), naming the data folder as the parameter says.
    ::testing::AssertionResult start_member(e2e::Terminal& t) {
        std::vector<std::string> command = {e2e::program_path()};
        std::vector<std::string> env = {"HOME=" + home_.string(), "XDG_CONFIG_HOME="};
        if (GetParam())
            env.push_back("AEROPORTS_DONNEES=" + data_.string());
        else
            command.insert(command.end(), {"-C", data_.string()});
        return t.start("/usr/bin/setpriv", as_user(MEMBER, command), top_.path().string(), env);
    }

    fs::path member_setting() const { return home_ / ".config" / "aeroports" / "aeroports.conf"; }

    e2e::TempDir top_;
    fs::path data_, home_;
    FileState owner_setting_;
};

TEST_P(TeamE2e, AMemberSetsTheirOwnPasswordAndSearchesTheTeamsData) {
    const std::vector<std::string> names_before = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(data_)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }();
    {
        e2e::Terminal t;
        ASSERT_TRUE(start_member(t));
        // The refresh account's setting is passed over: a first start.
        ASSERT_TRUE(t.wait_until([&] { return t.row_contains(10, "Nouveau mot de passe :"); }, "the first start"));
        ASSERT_TRUE(e2e::type_password(t, MEMBER_PASSWORD));
        t.send(e2e::ENTER);
        ASSERT_TRUE(
            t.wait_until([&] { return t.row_contains(10, "Confirmez le mot de passe :"); }, "the confirmation"));
        ASSERT_TRUE(e2e::type_password(t, MEMBER_PASSWORD));
        t.send(e2e::ENTER);
        // Where it went, said in the window: the folder is not the member's.
        ASSERT_TRUE(t.wait_until(
            [&] { return t.row_contains(9, "Mot de passe enregistre") || e2e::main_menu_shown(t); }, "the saved line"));
        EXPECT_TRUE(t.row_contains(10, "dans votre reglage personnel")) << t.screen_text();
        ASSERT_TRUE(t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu", 10000));

        // A search on the team's data.
        ASSERT_TRUE(open_entry(t, BY_CODE));
        ASSERT_TRUE(t.wait_until([&] { return code_input_ready(t); }, "empty code field"));
        ASSERT_TRUE(type_field(t, "LFPG", 65, 5));
        t.send(e2e::ENTER);
        ASSERT_TRUE(
            t.wait_until([&] { return t.row_contains(12, "|Resultat pour LFPG|") && shows(t, 11, 14, "Pays: FRANCE"); },
                         "the answer for LFPG"));
        t.press(e2e::Key::F12);
        ASSERT_TRUE(t.wait_until([&] { return e2e::main_menu_shown(t); }, "the main menu again"));
        ASSERT_TRUE(e2e::quit_from_main_menu(t));
        // Once the terminal is back, the setting's path in full.
        EXPECT_NE(t.screen_text().find("aeroports: mot de passe enregistre dans " + home_.string().substr(0, 20)),
                  std::string::npos)
            << t.screen_text();
    }
    // The member's own setting, private; the owner's as it was; nothing new
    // in the team's folder.
    const FileState mine = state_of(member_setting());
    EXPECT_EQ(mine.uid, MEMBER);
    EXPECT_EQ(mine.mode, 0600u);
    EXPECT_EQ(mine.content.rfind("scrambled_password=$argon2id$", 0), 0u) << mine.content;
    EXPECT_EQ(state_of(member_setting().parent_path()).mode, 0700u);
    const FileState owner = state_of(data_ / "aeroports.conf");
    EXPECT_EQ(owner.content, owner_setting_.content);
    EXPECT_EQ(owner.mode, 0640u);
    EXPECT_EQ(owner.uid, REFRESH);
    std::vector<std::string> names_after;
    for (const auto& e : fs::directory_iterator(data_)) names_after.push_back(e.path().filename().string());
    std::sort(names_after.begin(), names_after.end());
    EXPECT_EQ(names_after, names_before);

    // The next start asks for the member's password: the owner's is wrong.
    e2e::Terminal again;
    ASSERT_TRUE(start_member(again));
    ASSERT_TRUE(
        again.wait_until([&] { return again.row_contains(10, "Entrez le mot de passe :"); }, "the password prompt"));
    ASSERT_TRUE(e2e::type_password(again, OWNER_PASSWORD));
    again.send(e2e::ENTER);
    ASSERT_TRUE(
        again.wait_until([&] { return again.row_contains(9, "MOT DE PASSE INCORRECT"); }, "the owner's refused"));
    ASSERT_TRUE(e2e::type_password(again, MEMBER_PASSWORD));
    again.send(e2e::ENTER);
    ASSERT_TRUE(again.wait_until([&] { return e2e::main_menu_shown(again); }, "the main menu for the member's"));
    ASSERT_TRUE(e2e::quit_from_main_menu(again));
    EXPECT_EQ(state_of(data_ / "aeroports.conf").content, owner_setting_.content);
}

INSTANTIATE_TEST_SUITE_P(Folder, TeamE2e, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "by_variable" : "by_option"; });

// The README's recipe, run as written by a script: the group and the folder,
// the nightly import as the refresh account, searches by both, a member's
// write refused, a cut download refused.
TEST(TeamRecipeE2e, TheRecipeRunsAsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the two sides as two users";
    e2e::TempDir top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string script = (fs::path(AEROPORTS_SOURCE_DIR) / "tests" / "e2e" / "team_recipe.sh").string();
    std::string out;
    const int status =
        e2e::run_captured("/bin/bash",
                          {script, fs::path(e2e::program_path()).parent_path().string(),
                           (fs::path(AEROPORTS_SOURCE_DIR) / "data" / "opendata").string(), top.path().string(),
                           std::to_string(TEAM), std::to_string(REFRESH), std::to_string(MEMBER)},
                          top.path().string(), "", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("a cut download: refused"), std::string::npos) << out;
}

}  // namespace
