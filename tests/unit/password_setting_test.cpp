// The password setting file: hashing and checking, reading every kind of bad
// file, and the atomic 0600 write.
#include "password/password_setting.h"

#include "files/file_io.h"
#include "password_test_support.h"
#include "password/scramble.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using password_test::file_mode;
using password_test::PASSWORD;
using password_test::ScratchDir;

namespace {

std::string hash_text() { return password_test::setting().hash; }

// A valid Argon2id hash of the scrambled test password with other costs.
std::string hash_with_costs(unsigned long long ops, size_t mem) {
    unsigned char scrambled[8];
    scramble_password(PASSWORD, 8, scrambled);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, reinterpret_cast<const char*>(scrambled), 8, ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return "";
    return out;
}

}  // namespace

TEST(PasswordSetting, TextRules) {
    struct Case {
        std::string text;
        int valid;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Abcd1234", 1}, {"ZZZZZZZZ", 1}, {"00000000", 1}, {"zzzzzzzz", 1},
        {"Abcd123", 0},  {"Abcd12345", 0}, {"", 0},       {"Abcd 234", 0},
        {"Abcd-234", 0}, {"Abcd\xe9""234", 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(password_text_valid(c.text.data(), static_cast<int>(c.text.size())), c.valid)
            << "\"" << c.text << "\"";
    // A NUL inside the 8 bytes is not a letter.
    EXPECT_EQ(password_text_valid("Abc\0"
                                  "1234",
                                  8),
              0);
}

TEST(PasswordSetting, MatchesOnlyTheExactPassword) {
    ASSERT_TRUE(password_crypto_ready());
    const PasswordSetting& s = password_test::setting();
    EXPECT_EQ(std::string(s.hash).rfind("$argon2id$", 0), 0u) << s.hash;
    EXPECT_EQ(
        crypto_pwhash_str_needs_rehash(s.hash, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
        0);
    struct Case {
        std::string typed;
        int match;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Abcd1234", 1},
        {"abcd1234", 0},   // case matters
        {"ABCD1234", 0},
        {"Abcd1243", 0},   // two characters of the second half swapped
        {"Abcd123", 0},    // 7: never hashed
        {"Abcd12345", 0},  // 9: the first 8 are right, still wrong
        {"", 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(password_setting_matches(s, c.typed.data(), static_cast<int>(c.typed.size())), c.match)
            << "\"" << c.typed << "\"";
    // The hash holds neither the password nor its scrambled bytes.
    unsigned char scrambled[8];
    scramble_password(PASSWORD, 8, scrambled);
    EXPECT_EQ(std::strstr(s.hash, PASSWORD), nullptr);
    EXPECT_EQ(memmem(s.hash, std::strlen(s.hash), scrambled, 8), nullptr);
}

TEST(PasswordSetting, EachSettingHasItsOwnSaltAndInvalidTextsAreNotHashed) {
    PasswordSetting other{};
    ASSERT_EQ(password_setting_make(PASSWORD, &other), 1);
    EXPECT_STRNE(other.hash, password_test::setting().hash);
    EXPECT_EQ(password_setting_matches(other, PASSWORD, 8), 1);
    PasswordSetting refused{};
    EXPECT_EQ(password_setting_make("Abcd123!", &refused), 0);
    EXPECT_EQ(password_setting_make("Abcd123", &refused), 0);  // 7 letters and the NUL
    EXPECT_EQ(refused.hash[0], 0);
}

TEST(PasswordSetting, ReadsAGoodFileInItsLineEndings) {
    ScratchDir dir;
    for (const std::string ending : {"\n", "\r\n", ""}) {
        dir.write("aeroports.conf", "scrambled_password=" + hash_text() + ending);
        PasswordSetting got{};
        std::string problem;
        ASSERT_EQ(password_setting_read(dir.file("aeroports.conf").c_str(), &got, &problem), SETTING_OK)
            << "ending " << ending.size() << ": " << problem;
        EXPECT_EQ(std::string(got.hash), hash_text());
        EXPECT_EQ(password_setting_matches(got, PASSWORD, 8), 1);
    }
}

TEST(PasswordSetting, RefusesMalformedFiles) {
    ScratchDir dir;
    const std::string h = hash_text();
    std::string raw(8, '\0');
    scramble_password(PASSWORD, 8, reinterpret_cast<unsigned char*>(raw.data()));
    struct Case {
        std::string name;
        std::string content;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"key only", "scrambled_password=\n"},
        {"other key", "password=" + h + "\n"},
        {"no key", h + "\n"},
        {"key in other case", "SCRAMBLED_PASSWORD=" + h + "\n"},
        {"blank before the key", " scrambled_password=" + h + "\n"},
        {"second line", "scrambled_password=" + h + "\nscrambled_password=" + h + "\n"},
        {"blank in the hash", "scrambled_password=" + h.substr(0, 20) + " " + h.substr(20) + "\n"},
        {"the 8 scrambled bytes themselves", "scrambled_password=" + raw + "\n"},
        {"the password in the clear", "scrambled_password=Abcd1234\n"},
        {"Argon2i hash", "scrambled_password=$argon2i$v=19$m=32768,t=4,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                         "kBgpP3ceptnMWkJlATR8GiWhR/RXI6UpTaq5Mzdyh4M\n"},
        {"cut hash", "scrambled_password=" + h.substr(0, h.size() / 2) + "\n"},
        {"hash with bad base64", "scrambled_password=$argon2id$v=19$m=65536,t=2,p=1$!!!!$????\n"},
        {"too long", "scrambled_password=" + std::string(2000, 'A') + "\n"},
        {"NUL inside", std::string("scrambled_password=$argon2id$\0rest\n", 35)},
    };
    // clang-format on
    for (const Case& c : cases) {
        dir.write("aeroports.conf", c.content);
        PasswordSetting got{};
        std::string problem;
        EXPECT_EQ(password_setting_read(dir.file("aeroports.conf").c_str(), &got, &problem), SETTING_MALFORMED)
            << c.name;
        EXPECT_FALSE(problem.empty()) << c.name;
        EXPECT_EQ(dir.read("aeroports.conf"), c.content) << c.name << ": the file was changed";
    }
}

TEST(PasswordSetting, RefusesAHashWithOtherCosts) {
    ScratchDir dir;
    // Cheaper than the interactive level (so the test stays quick): a real
    // Argon2id hash of the right password, still refused.
    const std::string cheap = hash_with_costs(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    ASSERT_FALSE(cheap.empty());
    dir.write("aeroports.conf", "scrambled_password=" + cheap + "\n");
    std::string problem;
    EXPECT_EQ(password_setting_read(dir.file("aeroports.conf").c_str(), nullptr, &problem), SETTING_MALFORMED);
    EXPECT_NE(problem.find("couts"), std::string::npos) << problem;
}

TEST(PasswordSetting, MissingAndUnreadableFiles) {
    ScratchDir dir;
    std::string problem;
    EXPECT_EQ(password_setting_read(dir.file("aeroports.conf").c_str(), nullptr, &problem), SETTING_MISSING);

    ASSERT_EQ(mkdir(dir.file("aeroports.conf").c_str(), 0700), 0);
    EXPECT_EQ(password_setting_read(dir.file("aeroports.conf").c_str(), nullptr, &problem), SETTING_UNREADABLE);
    EXPECT_NE(problem.find("dossier"), std::string::npos) << problem;
    rmdir(dir.file("aeroports.conf").c_str());

    if (geteuid() != 0) {  // root reads whatever the mode says
        dir.write("aeroports.conf", "scrambled_password=" + hash_text() + "\n");
        ASSERT_EQ(chmod(dir.file("aeroports.conf").c_str(), 0), 0);
        problem.clear();
        EXPECT_EQ(password_setting_read(dir.file("aeroports.conf").c_str(), nullptr, &problem), SETTING_UNREADABLE);
        EXPECT_FALSE(problem.empty());
    }
}

TEST(PasswordSetting, ASpecialFileIsRefusedWithoutWaitingOnIt) {
    // A pipe named like the setting: opening it to read would wait for a
    // writer for ever; the start must refuse it at once instead.
    ScratchDir dir;
    const std::string path = dir.file("aeroports.conf");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string problem;
    auto reading =
        std::async(std::launch::async, [&] { return password_setting_read(path.c_str(), nullptr, &problem); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "password_setting_read waits on a pipe";
        // Let the stuck reader go, so that the test can end.
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    EXPECT_EQ(reading.get(), SETTING_UNREADABLE);
    EXPECT_NE(problem.find("pas un fichier ordinaire"), std::string::npos) << problem;
}

TEST(PasswordSetting, WritesAtomicallyWithMode0600) {
    ScratchDir dir;
    const std::string path = dir.file("aeroports.conf");
    const mode_t old_mask = umask(0);  // even a permissive umask gives 0600
    std::string problem;
    const int wrote = password_setting_write(path.c_str(), password_test::setting(), &problem);
    umask(old_mask);
    ASSERT_EQ(wrote, 1) << problem;
    EXPECT_EQ(file_mode(path), 0600);
    EXPECT_EQ(dir.read("aeroports.conf"), "scrambled_password=" + hash_text() + "\n");
    EXPECT_EQ(dir.listing(), "aeroports.conf ");

    // Replacing a readable old file: the new one is 0600 too.
    dir.write("aeroports.conf", "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(password_setting_write(path.c_str(), password_test::setting(), &problem), 1) << problem;
    EXPECT_EQ(file_mode(path), 0600);
    PasswordSetting back{};
    ASSERT_EQ(password_setting_read(path.c_str(), &back, &problem), SETTING_OK) << problem;
    EXPECT_EQ(password_setting_matches(back, PASSWORD, 8), 1);
    EXPECT_EQ(dir.listing(), "aeroports.conf ");
}

TEST(PasswordSetting, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    std::string problem;
    EXPECT_EQ(password_setting_write(dir.file("absent/aeroports.conf").c_str(), password_test::setting(), &problem), 0);
    EXPECT_FALSE(problem.empty());

    PasswordSetting empty{};
    EXPECT_EQ(password_setting_write(dir.file("aeroports.conf").c_str(), empty, &problem), 0);
    EXPECT_EQ(dir.listing(), "");

    // The rename fails (a folder is in the way): the temporary file goes.
    ASSERT_EQ(mkdir(dir.file("aeroports.conf").c_str(), 0700), 0);
    dir.write("aeroports.conf/inside", "kept\n");
    problem.clear();
    EXPECT_EQ(password_setting_write(dir.file("aeroports.conf").c_str(), password_test::setting(), &problem), 0);
    EXPECT_NE(problem.find("remplacement"), std::string::npos) << problem;
    EXPECT_EQ(dir.listing(), "aeroports.conf ");
    EXPECT_EQ(dir.read("aeroports.conf/inside"), "kept\n");
    unlink(dir.file("aeroports.conf/inside").c_str());
    rmdir(dir.file("aeroports.conf").c_str());

    if (geteuid() != 0) {  // root writes into a read-only folder
        dir.write("aeroports.conf", "old\n");
        ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
        problem.clear();
        EXPECT_EQ(password_setting_write(dir.file("aeroports.conf").c_str(), password_test::setting(), &problem), 0);
        EXPECT_FALSE(problem.empty());
        chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(dir.read("aeroports.conf"), "old\n");
        EXPECT_EQ(dir.listing(), "aeroports.conf ");
    }
}

// Each file call of the write failing through the file layer: the old
// setting stays whole, no temporary file is left, and the problem names the
// step.
TEST(PasswordSetting, AFailingFileCallLeavesTheOldSetting) {
    const struct {
        const char* what;
        FileIoCall call;
        FileIoFault fault;
        const char* named;  // in the problem
    } cases[] = {
        {"the temporary file cannot be made", FileIoCall::open, FileIoFault::fail_once,
         "creation du fichier temporaire impossible"},
        {"no room for the temporary file", FileIoCall::open, FileIoFault::no_space,
         "creation du fichier temporaire impossible"},
        {"the write fails", FileIoCall::pwrite, FileIoFault::fail_once, "ecriture"},
        {"the disk is full", FileIoCall::pwrite, FileIoFault::no_space, "ecriture"},
        {"the sync fails", FileIoCall::fsync, FileIoFault::fail_once, "synchronisation"},
        {"the close fails", FileIoCall::close, FileIoFault::fail_once, "fermeture"},
        {"the rename fails", FileIoCall::rename, FileIoFault::fail_once, "remplacement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("aeroports.conf", "old\n");
        std::string problem;
        file_io_inject_call(c.call, 1, c.fault);
        const int wrote =
            password_setting_write(dir.file("aeroports.conf").c_str(), password_test::setting(), &problem);
        file_io_reset();
        EXPECT_EQ(wrote, 0);
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
        EXPECT_EQ(dir.read("aeroports.conf"), "old\n");
        EXPECT_EQ(dir.listing(), "aeroports.conf ");
    }
}

// A link planted under the setting's name is never followed, in reading or
// in writing, and another user's file is not taken: both are refused with a
// message that says why.
TEST(PasswordSetting, APlantedLinkOrAnotherUsersFileIsRefused) {
    ScratchDir dir;
    const std::string path = dir.file("aeroports.conf");
    dir.write("elsewhere", "scrambled_password=" + hash_text() + "\n");
    ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
    std::string problem;
    EXPECT_EQ(password_setting_read(path.c_str(), nullptr, &problem), SETTING_UNREADABLE);
    EXPECT_NE(problem.find("lien symbolique"), std::string::npos) << problem;
    problem.clear();
    EXPECT_EQ(password_setting_write(path.c_str(), password_test::setting(), &problem), 0);
    EXPECT_NE(problem.find("lien symbolique"), std::string::npos) << problem;
    EXPECT_EQ(dir.read("elsewhere"), "scrambled_password=" + hash_text() + "\n") << "written through the link";
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    unlink(path.c_str());

    // A dangling link: nothing is created at its target either.
    ASSERT_EQ(symlink(dir.file("target").c_str(), path.c_str()), 0);
    EXPECT_EQ(password_setting_read(path.c_str(), nullptr, &problem), SETTING_UNREADABLE);
    EXPECT_EQ(password_setting_write(path.c_str(), password_test::setting(), &problem), 0);
    EXPECT_NE(lstat(dir.file("target").c_str(), &st), 0);
    unlink(path.c_str());

    if (geteuid() == 0) {  // only root can give a file away
        dir.write("aeroports.conf", "scrambled_password=" + hash_text() + "\n");
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        problem.clear();
        EXPECT_EQ(password_setting_read(path.c_str(), nullptr, &problem), SETTING_UNREADABLE);
        EXPECT_NE(problem.find("autre utilisateur"), std::string::npos) << problem;
        problem.clear();
        EXPECT_EQ(password_setting_write(path.c_str(), password_test::setting(), &problem), 0);
        EXPECT_NE(problem.find("autre utilisateur"), std::string::npos) << problem;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
    }
}

// As ssh does for a private key: a setting that the group or the others may
// write, or that another name reaches, is refused with why and the command
// that mends it, whatever hash it holds; modes that only let others read it
// are taken.
TEST(PasswordSetting, ASettingOthersCouldChangeIsRefusedWithTheMend) {
    ScratchDir dir;
    const std::string path = dir.file("aeroports.conf");
    const std::string good = "scrambled_password=" + hash_text() + "\n";
    struct Case {
        mode_t mode;
        int status;
        const char* why;  // part of the problem, before the newline
    };
    const Case cases[] = {
        {0600, SETTING_OK, ""},
        {0400, SETTING_OK, ""},
        {0644, SETTING_OK, ""},
        {0620, SETTING_UNSAFE, "ses droits 0620 le laissent modifiable par le groupe"},
        {0602, SETTING_UNSAFE, "ses droits 0602 le laissent modifiable par les autres"},
        {0666, SETTING_UNSAFE, "ses droits 0666 le laissent modifiable par le groupe et les autres"},
        {02660, SETTING_UNSAFE, "ses droits 2660"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        chmod(path.c_str(), 0600);  // writable again after a mode without write
        dir.write("aeroports.conf", good);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        std::string problem;
        PasswordSetting got{};
        EXPECT_EQ(password_setting_read(path.c_str(), &got, &problem), c.status) << problem;
        if (c.status == SETTING_OK) continue;
        const size_t cut = problem.find('\n');
        ASSERT_NE(cut, std::string::npos) << problem;
        EXPECT_EQ(problem.substr(0, cut).find(c.why), 0u) << problem;
        EXPECT_EQ(problem.substr(cut + 1), "chmod 600 " + path);
        EXPECT_EQ(got.hash[0], 0) << "a hash was handed out";
        EXPECT_EQ(dir.read("aeroports.conf"), good) << "the file was changed";
    }

    dir.write("aeroports.conf", good);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(link(path.c_str(), dir.file("other-name").c_str()), 0);
    std::string problem;
    EXPECT_EQ(password_setting_read(path.c_str(), nullptr, &problem), SETTING_UNSAFE);
    EXPECT_EQ(problem.find("il a 2 liens"), 0u) << problem;
    EXPECT_NE(problem.find("\naeroports-motdepasse"), std::string::npos) << problem;
    // The write replaces the name with a file of its own: one link, 0600.
    ASSERT_EQ(password_setting_write(path.c_str(), password_test::setting(), &problem), 1) << problem;
    EXPECT_EQ(password_setting_read(path.c_str(), nullptr, &problem), SETTING_OK) << problem;
    EXPECT_EQ(dir.read("other-name"), good);
}
