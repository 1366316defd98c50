#include "data/folder_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

int writer_wait_ms = FOLDER_LOCK_WRITER_WAIT_MS;
int reader_wait_ms = FOLDER_LOCK_READER_WAIT_MS;

// Opens the lock file, making it when it is not there. Read-only: a flock
// needs no more, and O_CREAT without O_TRUNC opens a file that exists in a
// folder that cannot be written. Never follows a link, never waits on a pipe.
FolderLockStatus open_lock_file(int& fd) {
    fd = ::open(FOLDER_LOCK_FILE, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(FOLDER_LOCK_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == EACCES || errno == EROFS ? FolderLockStatus::none
                                                                           : FolderLockStatus::unusable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return FolderLockStatus::unusable;
    }
    return FolderLockStatus::held;
}

// flock without blocking, tried again in short steps until wait_ms has
// passed: flock itself has no time limit.
bool lock_within(int fd, int operation, int wait_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    long step_us = 200;
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        timespec pause{0, step_us * 1000};
        ::nanosleep(&pause, nullptr);
        if (step_us < 10000) step_us *= 2;
    }
}

FolderLockStatus take(FolderLock& lock, int operation, int wait_ms) {
    folder_lock_release(lock);
    int fd = -1;
    const FolderLockStatus opened = open_lock_file(fd);
    if (opened != FolderLockStatus::held) return opened;
    if (!lock_within(fd, operation, wait_ms)) {
        ::close(fd);
        return FolderLockStatus::busy;
    }
    lock.fd = fd;
    lock.shared = operation == LOCK_SH;
    return FolderLockStatus::held;
}

}  // namespace

FolderLockStatus folder_lock_exclusive(FolderLock& lock) { return take(lock, LOCK_EX, writer_wait_ms); }

FolderLockStatus folder_lock_try_exclusive(FolderLock& lock) { return take(lock, LOCK_EX, 0); }

FolderLockStatus folder_lock_shared(FolderLock& lock) { return take(lock, LOCK_SH, reader_wait_ms); }

void folder_lock_release(FolderLock& lock) {
    if (lock.fd < 0) return;
    // Closing the only descriptor of the open file releases its flock.
    ::close(lock.fd);
    lock.fd = -1;
    lock.shared = false;
}

void folder_lock_set_waits(int writer_ms, int reader_ms) {
    writer_wait_ms = writer_ms < 0 ? FOLDER_LOCK_WRITER_WAIT_MS : writer_ms;
    reader_wait_ms = reader_ms < 0 ? FOLDER_LOCK_READER_WAIT_MS : reader_ms;
}
