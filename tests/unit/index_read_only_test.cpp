// Indexes opened for lookups: a read-only descriptor, the same answers as a
// read-write opening, and an insertion refused before it changes anything.
#include "index_test_support.h"

#include "console/console_headless.h"
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace index_test;

namespace {

class IndexReadOnly : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        file_io_reset();
        path = dir.file("codes.idx");
        IndexHandle h;
        index_create(path.c_str(), h, 0);
        // Enough keys for a tree of two levels: lookups go through the cache.
        for (int i = 0; i < 600; ++i) {
            IndexEntry e = make_entry("K" + std::to_string(1000 + i), i * 43);
            ASSERT_EQ(index_add(e, h), 1);
        }
        index_close(h);
    }
    void TearDown() override { index_set_fatal_hook(nullptr); }
    ScratchDir dir;
    std::string path;
};

TEST_F(IndexReadOnly, FindsThroughAReadOnlyDescriptorInAFileWithoutWriteAccess) {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::vector<unsigned char> before = read_bytes(path);
    IndexHandle h;
    ASSERT_EQ(index_open_read(path.c_str(), h, 0), 1);
    EXPECT_EQ(fcntl(h.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    for (int i = 0; i < 600; i += 37) {
        IndexEntry e = make_entry("K" + std::to_string(1000 + i));
        ASSERT_EQ(index_find(e, h), 1) << e.key;
        EXPECT_EQ(e.value, i * 43) << e.key;
    }
    IndexEntry absent = make_entry("K0999");
    EXPECT_EQ(index_find(absent, h), 0);
    index_close(h);
    EXPECT_EQ(read_bytes(path), before);
}

TEST_F(IndexReadOnly, AnInsertionIsAWriteErrorAndChangesNothing) {
    const std::vector<unsigned char> before = read_bytes(path);
    index_set_fatal_hook(throwing_hook);
    IndexHandle h;
    index_open_read(path.c_str(), h, 0);
    IndexEntry e = make_entry("K0001", 7);
    try {
        index_add(e, h);
        FAIL() << "index_add took a key through a read-only handle";
    } catch (const IndexFatalError& error) {
        EXPECT_EQ(error.message_number, 2);
    }
    EXPECT_EQ(h.fd, -1) << "the failed file stays open";
    EXPECT_EQ(read_bytes(path), before);
    // The file is still whole, and a later opening reads it as before.
    const CheckResult check = check_index_file(path, false);
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.items.size(), 600u);
}

}  // namespace

namespace {

// A pipe or a folder under an index's name: an open error at once, never a
// wait for a writer (the lookup's read-only open would wait without
// O_NONBLOCK). Run in a child with a 5-second alarm.
TEST(IndexOpenOdd, APipeOrAFolderIsAnOpenErrorAtOnce) {
    ScratchDir dir;
    const std::string pipe = dir.file("pipe.idx"), folder = dir.file("folder.idx");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& name : {pipe, folder}) {
        for (int read_only : {1, 0}) {
            SCOPED_TRACE(name + (read_only ? " for reading" : " for reading and writing"));
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                alarm(5);
                headless_start();
                index_set_fatal_hook(throwing_hook);
                IndexHandle h;
                try {
                    if (read_only)
                        index_open_read(name.c_str(), h, 0);
                    else
                        index_open(name.c_str(), h, 0);
                } catch (const IndexFatalError& error) {
                    _exit(error.message_number == 0 ? 0 : 3);
                }
                _exit(4);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << " (14: still waiting)";
            EXPECT_EQ(WEXITSTATUS(status), 0) << "3: another error than the open's; 4: opened";
        }
    }
}

}  // namespace
