// Where aeroports-motdepasse writes: where aeroports reads the setting (the
// data folder's own file, else the user's setting), a first one where the
// first start would put it, or the place asked for; the data folder named by
// -C or AEROPORTS_DONNEES.
#include "cli_users_support.h"

using namespace cli_test;

namespace {

constexpr const char* MOTDEPASSE = "aeroports-motdepasse";

// A folder of the test's, the home of the one who runs, and the password on
// a file for standard input.
class MotdepassePlaces : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(top_.path().c_str(), 0755);
        data_ = top_.path() / "donnees";
        home_ = top_.path() / "home";
        fs::create_directory(data_);
        fs::create_directory(home_);
        std::ofstream(top_.path() / "password") << "Abcd1234\n";
        ::chmod((top_.path() / "password").c_str(), 0644);
    }
    RunAs how(uid_t uid = 0, std::vector<std::string> env = {}) const {
        RunAs r;
        r.uid = uid;
        r.stdin_path = (top_.path() / "password").string();
        r.env = {"HOME=" + home_.string(), "XDG_CONFIG_HOME="};
        r.env.insert(r.env.end(), env.begin(), env.end());
        return r;
    }
    fs::path user_setting() const { return home_ / ".config" / "aeroports" / "aeroports.conf"; }
    TempFolder top_;
    fs::path data_, home_;
};

TEST_F(MotdepassePlaces, TheSamePlaceAsTheProgramOrTheOneAskedFor) {
    // A first one in the user's own folder: there.
    Outcome got = run_as(data_, MOTDEPASSE, {}, how());
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "Mot de passe enregistre dans aeroports.conf.\n");
    EXPECT_TRUE(fs::exists(data_ / "aeroports.conf"));
    EXPECT_FALSE(fs::exists(user_setting()));

    // Asked for: the user's setting, in a private folder.
    got = run_as(data_, MOTDEPASSE, {"--utilisateur"}, how());
    ASSERT_EQ(got.status, 0) << got.err;
    // Said to wait behind the data folder's, which aeroports reads first.
    EXPECT_EQ(got.err,
              "Mot de passe enregistre dans " + user_setting().string() +
                  ".\nAttention : aeroports lit d'abord aeroports.conf du dossier de donnees, qui est a vous.\n");
    struct stat st;
    ASSERT_EQ(::stat(user_setting().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(user_setting().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // With both, the data folder's own file is the one the program reads,
    // so the one replaced; without it, the user's setting.
    const std::string mine = read_file(user_setting());
    got = run_as(data_, MOTDEPASSE, {}, how());
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read_file(user_setting()), mine);
    fs::remove(data_ / "aeroports.conf");
    got = run_as(data_, MOTDEPASSE, {}, how());
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(read_file(user_setting()), mine) << "a new hash, new salt";
    EXPECT_FALSE(fs::exists(data_ / "aeroports.conf"));

    // Asked for: the data folder's, named from elsewhere (by -C, then by
    // the variable), which the message names.
    for (const bool by_variable : {false, true}) {
        fs::remove(data_ / "aeroports.conf");
        got = by_variable ? run_as(top_.path(), MOTDEPASSE, {"--dossier-donnees"},
                                   how(0, {"AEROPORTS_DONNEES=" + data_.string()}))
                          : run_as(top_.path(), MOTDEPASSE, {"-C", data_.string(), "--dossier-donnees"}, how());
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.err, "Mot de passe enregistre dans aeroports.conf (dossier " + data_.string() + ").\n");
        EXPECT_TRUE(fs::exists(data_ / "aeroports.conf"));
        EXPECT_FALSE(fs::exists(top_.path() / "aeroports.conf"));
    }
}

TEST_F(MotdepassePlaces, UsageAndFolderErrorsChangeNothing) {
    const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases = {
        {{"--dossier-donnees", "--utilisateur"}, 2, "--dossier-donnees et --utilisateur s'excluent"},
        {{"-C"}, 2, "l'option -C attend un dossier"},
        {{"-C", "/nulle/part"}, 3, "dossier de donnees introuvable : /nulle/part"},
        {{"-C", (top_.path() / "password").string()}, 3, "le dossier de donnees n'est pas un dossier"},
    };
    for (const auto& [args, status, said] : cases) {
        SCOPED_TRACE(describe(args));
        const Outcome got = run_as(data_, MOTDEPASSE, args, how());
        EXPECT_EQ(got.status, status);
        EXPECT_NE(got.err.find(said), std::string::npos) << got.err;
        if (status == 2) {
            EXPECT_EQ(split_lines(got.err).size(), 2u) << got.err;
        }
        EXPECT_FALSE(fs::exists(data_ / "aeroports.conf"));
        EXPECT_FALSE(fs::exists(home_ / ".config"));
    }
}

// A member in a folder they may read but not write: the user's setting by
// default, and a refusal when the folder's is asked for.
TEST_F(MotdepassePlaces, AMemberInAFolderTheyCannotWriteGetsTheirOwnSetting) {
    if (!can_switch_users()) GTEST_SKIP() << "needs root, to run as another user";
    ::chmod(data_.c_str(), 0755);
    ASSERT_EQ(::chown(home_.c_str(), NOBODY, NOBODY), 0);
    Outcome got = run_as(data_, MOTDEPASSE, {"--dossier-donnees"}, how(NOBODY));
    EXPECT_EQ(got.status, 1) << got.err;
    EXPECT_NE(got.err.find("impossible d'ecrire aeroports.conf"), std::string::npos) << got.err;
    EXPECT_FALSE(fs::exists(data_ / "aeroports.conf"));
    got = run_as(top_.path(), MOTDEPASSE, {"-C", data_.string()}, how(NOBODY));
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "Mot de passe enregistre dans " + user_setting().string() + ".\n");
    struct stat st;
    ASSERT_EQ(::stat(user_setting().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(data_ / "aeroports.conf"));
}

}  // namespace
