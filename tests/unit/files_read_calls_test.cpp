// The file layer's reading opens and reads: a fault of any call passes them
// by, so that the counts the fault tests rely on stay as they were; one
// aimed at a file by name strikes that file's opens and reads only.
#include "files/file_io.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class FilesReadCalls : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt"}) std::ofstream(folder.file(name)) << name << " holds this\n";
    }
    void TearDown() override { file_io_reset(); }

    int open_read(const char* name) { return file_io_open_read(folder.file(name).c_str(), O_RDONLY | O_CLOEXEC); }
    // One read of 4 bytes from fd: its result, the descriptor closed after.
    static ssize_t read_once(int fd) {
        char buffer[4];
        const ssize_t n = file_io_read(fd, buffer, sizeof buffer);
        ::close(fd);
        return n;
    }

    test_support::ScratchFolder folder{"aeroports-files"};
};

TEST_F(FilesReadCalls, AFaultOfAnyCallPassesThemByAndKeepsItsCount) {
    const std::string written = folder.file("c.txt");
    file_io_inject(1, FileIoFault::fail_once);
    EXPECT_EQ(read_once(open_read("a.txt")), 4);
    EXPECT_EQ(file_io_calls(), 0);
    // The first counted call is still the one struck.
    EXPECT_LT(file_io_open(written.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600), 0);
    EXPECT_EQ(file_io_calls(), 1);
    // And one aimed at another operation passes them by too.
    file_io_inject_call(FileIoCall::open, 1, FileIoFault::fail_from);
    EXPECT_EQ(read_once(open_read("a.txt")), 4);
    EXPECT_EQ(file_io_calls(), 0);
}

TEST_F(FilesReadCalls, AFaultAimedByNameStrikesThatFileOnly) {
    const std::string a = folder.file("a.txt");
    const struct {
        const char* what;
        FileIoCall call;
        FileIoFault fault;
        int open_error;  // errno of the aimed file's failed open, 0 when it opens
        bool read_fails;
    } cases[] = {
        {"an open fails", FileIoCall::open_read, FileIoFault::fail_once, EIO, false},
        {"the file is gone", FileIoCall::open_read, FileIoFault::missing, ENOENT, false},
        {"a read fails", FileIoCall::read, FileIoFault::fail_once, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file_io_inject_named(c.call, a, 1, c.fault);
        // Another file first: neither its open nor its read is counted.
        EXPECT_EQ(read_once(open_read("b.txt")), 4);
        EXPECT_EQ(file_io_calls(), 0);
        errno = 0;
        const int fd = open_read("a.txt");
        if (c.open_error != 0) {
            EXPECT_LT(fd, 0);
            EXPECT_EQ(errno, c.open_error);
        } else {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(read_once(fd), c.read_fails ? -1 : 4);
        }
        EXPECT_EQ(file_io_calls(), 1);
        // Struck once: the same file then reads as usual.
        EXPECT_EQ(read_once(open_read("a.txt")), 4);
        file_io_reset();
    }
}

// The aimed file's descriptor, closed and handed to another file (read, or
// written by a run): that file's reads are not the aimed file's.
TEST_F(FilesReadCalls, ADescriptorTakenAgainIsNoLongerTheAimedFile) {
    const std::string written = folder.file("c.txt");
    file_io_inject_named(FileIoCall::read, folder.file("a.txt"), 1, FileIoFault::fail_from);
    for (const bool by_a_writer : {false, true}) {
        SCOPED_TRACE(by_a_writer ? "a file written" : "a file read");
        const int fd = open_read("a.txt");
        ASSERT_GE(fd, 0);
        ::close(fd);
        const int other = by_a_writer ? file_io_open(written.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                                      : open_read("b.txt");
        ASSERT_EQ(other, fd);  // the lowest free descriptor
        EXPECT_EQ(read_once(other), by_a_writer ? 0 : 4);
        EXPECT_EQ(file_io_calls(), 0);
    }
    EXPECT_EQ(read_once(open_read("a.txt")), -1);
}

}  // namespace
