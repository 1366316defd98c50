#include "store/folder_lock.h"

#include "files/file_io.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int writer_wait_ms = FOLDER_LOCK_WRITER_WAIT_MS;
int reader_wait_ms = FOLDER_LOCK_READER_WAIT_MS;

// How often a lock whose name was removed or replaced under it is taken
// again before the wait counts as taken.
constexpr int NAME_RETRIES = 10;

// --- Bounded blocking waits --------------------------------------------------
//
// flock has no time limit. A wait polled with LOCK_NB starves a writer:
// shared locks keep being granted between its polls. So a wait blocks in
// flock, and a timer of this thread ends it at the deadline: the timer sends
// a real-time signal that nothing else in the programs uses, whose handler
// does nothing and is installed without SA_RESTART, so that the blocked call
// returns EINTR. The timer fires again every few milliseconds after the
// deadline, so that a signal that lands just before the call blocks (and is
// lost) is followed by another. A thread that blocks the signal, or a timer
// that cannot be made, falls back to polling, which is still correct.

int wake_signal() { return SIGRTMIN + 4; }

void on_wake(int) {}

// Installs the handler once; false when it cannot be.
bool wake_handler_installed() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = on_wake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the point is the interruption
        return ::sigaction(wake_signal(), &action, nullptr) == 0;
    }();
    return installed;
}

// A timer that signals this thread at the deadline, then every 2 ms.
class WakeTimer {
public:
    explicit WakeTimer(Clock::time_point deadline) {
        sigset_t blocked;
        if (!wake_handler_installed() || ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 ||
            sigismember(&blocked, wake_signal()) == 1)
            return;
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wake_signal();
        event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which this libc does not name
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        const long long left_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        itimerspec when{};
        when.it_value.tv_sec = left_ns > 0 ? left_ns / 1000000000 : 0;
        when.it_value.tv_nsec = left_ns > 0 ? left_ns % 1000000000 : 1;
        when.it_interval.tv_nsec = 2000000;
        if (::timer_settime(timer_, 0, &when, nullptr) != 0) {
            ::timer_delete(timer_);
            return;
        }
        armed_ = true;
    }
    ~WakeTimer() {
        if (armed_) ::timer_delete(timer_);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    bool armed() const { return armed_; }

private:
    timer_t timer_{};
    bool armed_ = false;
};

// The fallback: LOCK_NB tried again in short steps until the deadline.
int poll_until(int fd, int operation, Clock::time_point deadline) {
    long step_us = 200;
    for (;;) {
        if (file_io_flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (Clock::now() >= deadline) return EWOULDBLOCK;
        timespec pause{0, step_us * 1000};
        ::nanosleep(&pause, nullptr);
        if (step_us < 10000) step_us *= 2;
    }
}

// flock(fd, operation) waiting until the deadline: 0 when granted,
// EWOULDBLOCK when it is still held by another at the deadline, else the
// errno of the failed call.
int lock_until(int fd, int operation, Clock::time_point deadline) {
    int rc;
    while ((rc = file_io_flock(fd, operation | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return 0;
    if (errno != EWOULDBLOCK) return errno;
    if (Clock::now() >= deadline) return EWOULDBLOCK;
    WakeTimer timer(deadline);
    if (!timer.armed()) return poll_until(fd, operation, deadline);
    for (;;) {
        if (file_io_flock(fd, operation) == 0) return 0;
        if (errno != EINTR) return errno;
        if (Clock::now() >= deadline) return EWOULDBLOCK;
    }
}

// --- The lock file -------------------------------------------------------------

// The mode a new lock file gets: its owner's to read and write; readable by
// the group and by others where the folder lets them reach its files (they
// may search there, and a search takes the lock), never writable by them: a
// flock needs reading only. The umask then applies, as to every file made.
mode_t lock_file_mode() {
    struct stat folder;
    if (::stat(".", &folder) != 0) return 0644;
    mode_t mode = S_IRUSR | S_IWUSR;
    if (folder.st_mode & S_IXGRP) mode |= S_IRGRP;
    if (folder.st_mode & S_IXOTH) mode |= S_IROTH;
    return mode;
}

// Opens the lock file, making it when it is not there. Read-only: a flock
// needs no more, and O_CREAT without O_TRUNC opens a file that exists in a
// folder that cannot be written. Never follows a link, never waits on a pipe.
FolderLockStatus open_lock_file(int& fd, int& error) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = file_io_open_read(FOLDER_LOCK_FILE, flags | O_CREAT, lock_file_mode());
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = file_io_open_read(FOLDER_LOCK_FILE, flags);
    if (fd < 0) {
        const int e = errno;
        switch (e) {
            case ENOENT: return FolderLockStatus::none;  // not there, and the folder takes no new file
            case EACCES:
            case EPERM: {
                // There, and not to be read by this user.
                struct stat st;
                return ::lstat(FOLDER_LOCK_FILE, &st) == 0 && st.st_uid != ::geteuid() ? FolderLockStatus::foreign
                                                                                       : FolderLockStatus::unreadable;
            }
            case ELOOP:
            case EISDIR:
            case ENXIO:
            case ENOTDIR: return FolderLockStatus::unusable;
            default: error = e; return FolderLockStatus::failed;
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return FolderLockStatus::unusable;
    }
    return FolderLockStatus::held;
}

// Whether the name leads to the file of fd.
bool names_file(int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(FOLDER_LOCK_FILE, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// A creation that holds the lock says so with a read lock (an OFD byte-range
// lock, which needs no more than a read-only descriptor and goes with it) on
// the first byte of the lock file; no other lock of the program takes one.
struct flock creation_mark(short type) {
    struct flock mark {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    return mark;
}

void mark_creation(int fd) {
    struct flock mark = creation_mark(F_RDLCK);
    (void)::fcntl(fd, F_OFD_SETLK, &mark);  // a mark only: the lock is held either way
}

// Who holds the gate that a wait could not pass: a creation of this program
// when one holds the lock file (its mark is there). Otherwise what holds the
// folder back is the holder of the lock file, which no creation of this
// program is (a creation waiting for it, a search, another tool), or another
// process's flock of the folder.
FolderLockStatus gate_holder() {
    const int fd = file_io_open_read(FOLDER_LOCK_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FolderLockStatus::busy;  // removed under a creation that holds the gate
    struct flock probe = creation_mark(F_WRLCK);
    const bool marked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return marked ? FolderLockStatus::busy : FolderLockStatus::taken;
}

void close_gate(FolderLock& lock) {
    if (lock.gate < 0) return;
    ::close(lock.gate);
    lock.gate = -1;
}

// The end of a take that holds no lock file's lock: the gate stays held,
// for a reader's query (or a recovery) to go on under it; a writer that
// refuses lets it go.
FolderLockStatus without_file(FolderLock& lock, bool exclusive, FolderLockStatus status) {
    lock.shared = !exclusive && lock.gate >= 0;
    lock.status = status;
    return status;
}

FolderLockStatus take(FolderLock& lock, bool exclusive, int wait_ms) {
    folder_lock_release(lock);
    lock.error = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    const int operation = exclusive ? LOCK_EX : LOCK_SH;
    // The gate first, so that a reader waiting behind a writer makes nothing
    // in the folder, not even a lock file.
    lock.gate = file_io_open_read(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.gate >= 0) {
        const int got = lock_until(lock.gate, operation, deadline);
        if (got == EWOULDBLOCK) {
            close_gate(lock);
            return lock.status = gate_holder();
        }
        // A folder that takes no lock of its own (some network file
        // systems): the lock file's lock alone, without the writers' turn.
        if (got != 0) close_gate(lock);
    }
    for (int attempt = 0;; ++attempt) {
        int fd = -1;
        const FolderLockStatus opened = open_lock_file(fd, lock.error);
        if (opened != FolderLockStatus::held) return without_file(lock, exclusive, opened);
        const int got = lock_until(fd, operation, deadline);
        if (got != 0) {
            ::close(fd);
            if (got != EWOULDBLOCK) {
                lock.error = got;
                return without_file(lock, exclusive, FolderLockStatus::failed);
            }
            // Past the gate: the holder is no creation of this program.
            close_gate(lock);
            return lock.status = FolderLockStatus::taken;
        }
        if (names_file(fd)) {
            lock.fd = fd;
            if (exclusive) mark_creation(fd);
            break;
        }
        // Removed or replaced while this process waited: a lock on a file
        // that no longer has the name keeps nobody out.
        ::close(fd);
        if (attempt + 1 >= NAME_RETRIES) {
            close_gate(lock);
            return lock.status = FolderLockStatus::taken;
        }
    }
    lock.shared = !exclusive;
    // A reader only passes the gate.
    if (!exclusive) close_gate(lock);
    return lock.status = FolderLockStatus::held;
}

}  // namespace

FolderLockStatus folder_lock_exclusive(FolderLock& lock) { return take(lock, true, writer_wait_ms); }

FolderLockStatus folder_lock_try_exclusive(FolderLock& lock) { return take(lock, true, 0); }

FolderLockStatus folder_lock_shared(FolderLock& lock) { return take(lock, false, reader_wait_ms); }

void folder_lock_release(FolderLock& lock) {
    // Closing the only descriptor of an open file releases its flock; the
    // lock file's first, then the gate, so that the readers let in find the
    // lock free.
    if (lock.fd >= 0) ::close(lock.fd);
    lock.fd = -1;
    close_gate(lock);
    lock.shared = false;
}

bool folder_lock_still_named(const FolderLock& lock) { return lock.fd < 0 || names_file(lock.fd); }

const char* folder_lock_text(FolderLockStatus status) {
    switch (status) {
        case FolderLockStatus::held:
        case FolderLockStatus::none: return "";
        case FolderLockStatus::busy: return FOLDER_BUSY_TEXT;
        case FolderLockStatus::taken: return FOLDER_HELD_TEXT;
        case FolderLockStatus::unusable: return FOLDER_LOCK_UNUSABLE_TEXT;
        case FolderLockStatus::foreign: return FOLDER_LOCK_FOREIGN_TEXT;
        case FolderLockStatus::unreadable: return FOLDER_LOCK_UNREADABLE_TEXT;
        case FolderLockStatus::failed: return FOLDER_LOCK_FAILED_TEXT;
    }
    return "";
}

std::string folder_lock_cause(FolderLockStatus status, int error) {
    switch (status) {
        case FolderLockStatus::foreign: return "son proprietaire peut faire : chmod 644 aeroports.lock";
        case FolderLockStatus::unreadable: return "chmod 644 aeroports.lock";
        case FolderLockStatus::failed:
            switch (error) {
                case ENOLCK: return "ce systeme de fichiers ne prend pas de verrou";
                case EIO: return "erreur d'entree-sortie";
                case ENOMEM: return "memoire insuffisante";
                case EMFILE:
                case ENFILE: return "trop de fichiers ouverts";
                default: return "erreur systeme " + std::to_string(error);
            }
        default: return "";
    }
}

void folder_lock_set_waits(int writer_ms, int reader_ms) {
    writer_wait_ms = writer_ms < 0 ? FOLDER_LOCK_WRITER_WAIT_MS : writer_ms;
    reader_wait_ms = reader_ms < 0 ? FOLDER_LOCK_READER_WAIT_MS : reader_ms;
}
