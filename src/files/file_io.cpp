// The fault-injectable file layer (see file_io.h).
#include "files/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One fault is armed at a time, for the whole process: arming overwrites the previous one and
// restarts the count.
long call_count = 0;  // calls since the fault was armed
long fault_at = 0;    // the call the fault strikes, 0 for none
FileIoFault fault_kind = FileIoFault::none;
FileIoCall fault_call = FileIoCall::any;  // the operation counted, any for all
std::string fault_name;                   // the file aimed at, empty for any
// Reads carry a descriptor and no path, so a fault aimed at a file's reads is matched through this
// number.
int fault_fd = -1;                        // the descriptor of its latest open
bool mapping_on = true;
int last_error = 0;

// Half lets a transfer go ahead with half its length; calls that move no bytes treat it as a
// failure.
enum class Verdict { pass, fail, half };

// Counts one call of the operation and decides its fate. errno is set for
// a failure.
Verdict next_call(FileIoCall call) {
    // Other operations return before the count, so the nth call means the nth of the chosen
    // operation.
    if (fault_call != FileIoCall::any && call != fault_call) return Verdict::pass;
    ++call_count;
    // With no fault armed the count still runs, so file_io_calls can measure a run. With fault_at
    // 3, calls 1 and 2 pass here and call 3 goes on to the switch.
    if (fault_kind == FileIoFault::none || call_count < fault_at) return Verdict::pass;
    switch (fault_kind) {
        case FileIoFault::fail_once:
            // Equality makes this fault strike once. fail_from and no_space lack the test, so they
            // strike the nth call and every counted one after it.
            if (call_count != fault_at) return Verdict::pass;
            errno = EIO;
            return Verdict::fail;
        case FileIoFault::short_write:
            if (call_count != fault_at) return Verdict::pass;
            errno = EIO;
            return Verdict::half;
        case FileIoFault::fail_from: errno = EIO; return Verdict::fail;
        case FileIoFault::no_space: errno = ENOSPC; return Verdict::fail;
        case FileIoFault::missing:
            if (call_count != fault_at) return Verdict::pass;
            errno = ENOENT;
            return Verdict::fail;
        case FileIoFault::none: break;
    }
    return Verdict::pass;
}

// For the calls that move no bytes, a short transfer is a failure.
bool refused(FileIoCall call) {
    if (next_call(call) == Verdict::pass) return false;
    last_error = errno;
    return true;
}

// A result of the real call, its errno kept when it failed.
template <typename T>
T kept(T result) {
    // Success leaves last_error alone: it holds the latest recorded failure, not the outcome of
    // the latest call.
    if (result < 0) last_error = errno;
    return result;
}

}  // namespace

void file_io_inject(long nth, FileIoFault fault) { file_io_inject_call(FileIoCall::any, nth, fault); }

void file_io_inject_call(FileIoCall call, long nth, FileIoFault fault) {
    fault_name.clear();
    fault_fd = -1;
    call_count = 0;
    fault_at = nth;
    fault_kind = fault;
    fault_call = call;
}

void file_io_inject_named(FileIoCall call, const std::string& name, long nth, FileIoFault fault) {
    // This call clears fault_name, so the name has to be set after it.
    file_io_inject_call(call, nth, fault);
    fault_name = name;
}

// Also zeroes the count and drops the aimed name and descriptor; last_error and the mapping switch
// stay as they are.
void file_io_reset() { file_io_inject(0, FileIoFault::none); }

long file_io_calls() { return call_count; }

int file_io_last_error() { return last_error; }

int file_io_open(const char* path, int flags, mode_t mode) {
    if (refused(FileIoCall::open)) return -1;
    const int fd = kept(::open(path, flags, mode));
    // The system reuses closed descriptor numbers. Without this, reads of the new file would be
    // taken for reads of the aimed one.
    if (fd >= 0 && fd == fault_fd) fault_fd = -1;  // taken again by a file written
    return fd;
}

int file_io_mkostemp(char* name, int flags) {
    if (refused(FileIoCall::open)) return -1;
    const int fd = kept(::mkostemp(name, flags));
    if (fd >= 0 && fd == fault_fd) fault_fd = -1;  // taken again by a file written
    return fd;
}

ssize_t file_io_pread(int fd, void* buffer, size_t length, off_t offset) {
    Verdict v = next_call(FileIoCall::pread);
    if (v == Verdict::fail) {
        last_error = errno;
        return -1;
    }
    // A request for 4096 bytes becomes one for 2048 and succeeds as a short read; a request for 1
    // becomes 0, which looks like the end of the file.
    if (v == Verdict::half) length /= 2;
    return kept(::pread(fd, buffer, length, offset));
}

ssize_t file_io_pwrite(int fd, const void* buffer, size_t length, off_t offset) {
    Verdict v = next_call(FileIoCall::pwrite);
    if (v == Verdict::fail) {
        last_error = errno;
        return -1;
    }
    // The caller gets a short count, not -1: 10 bytes asked, at most 5 written. EIO is recorded as
    // the reason.
    if (v == Verdict::half) {
        length /= 2;
        last_error = EIO;
    }
    return kept(::pwrite(fd, buffer, length, offset));
}

off_t file_io_length(int fd) {
    if (refused(FileIoCall::length)) return -1;
    struct stat st;
    if (kept(::fstat(fd, &st)) != 0) return -1;
    return st.st_size;
}

int file_io_fsync(int fd) {
    if (refused(FileIoCall::fsync)) return -1;
    return kept(::fsync(fd));
}

int file_io_close(int fd) {
    if (refused(FileIoCall::close)) {
        // The descriptor is released all the same, as close does on EIO.
        int saved = errno;
        ::close(fd);
        // The real close may have changed errno, so the injected error is put back for the caller.
        errno = saved;
        return -1;
    }
    return kept(::close(fd));
}

int file_io_rename(const char* from, const char* to) {
    if (refused(FileIoCall::rename)) return -1;
    return kept(::rename(from, to));
}

int file_io_unlink(const char* path) {
    if (refused(FileIoCall::unlink)) return -1;
    return kept(::unlink(path));
}

int file_io_flock(int fd, int operation) {
    // Locks count only when aimed at by name of operation: a fault armed for any call neither
    // counts nor strikes them. The same holds for open_read and read below, and none of the three
    // records last_error.
    if (fault_call == FileIoCall::lock && next_call(FileIoCall::lock) != Verdict::pass) return -1;
    return ::flock(fd, operation);
}

int file_io_open_read(const char* path, int flags, mode_t mode) {
    const bool aimed = fault_name.empty() || fault_name == path;
    if (fault_call == FileIoCall::open_read && aimed && next_call(FileIoCall::open_read) != Verdict::pass) return -1;
    const int fd = ::open(path, flags, mode);
    // The descriptor is noted whichever operation is aimed at, since a fault on read needs it
    // later. The path must match the armed name exactly.
    if (!fault_name.empty() && fd >= 0) {
        if (fault_name == path)
            fault_fd = fd;
        else if (fd == fault_fd)
            fault_fd = -1;  // the aimed file's descriptor was closed and taken again
    }
    return fd;
}

ssize_t file_io_read(int fd, void* buffer, size_t length) {
    // Until the aimed file is opened fault_fd is -1, so no read of an open descriptor matches.
    if (fault_call == FileIoCall::read && (fault_name.empty() || fd == fault_fd)) {
        const Verdict v = next_call(FileIoCall::read);
        if (v == Verdict::fail) return -1;
        if (v == Verdict::half) length /= 2;
    }
    return ::read(fd, buffer, length);
}

void file_io_use_mapping(bool on) { mapping_on = on; }

bool file_io_mapping_enabled() { return mapping_on; }

void* file_io_reserve(size_t length) {
    // PROT_NONE takes address space that cannot be touched yet; file_io_map can then lay file
    // pages over parts of it.
    void* at = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}

void file_io_release(void* at, size_t length) { ::munmap(at, length); }

int file_io_allocate(int fd, off_t offset, off_t length) {
    if (refused(FileIoCall::allocate)) return -1;
    // posix_fallocate returns its error number instead of setting errno, so it is copied there to
    // match the other calls.
    int rc = ::posix_fallocate(fd, offset, length);
    if (rc != 0) {
        errno = rc;
        last_error = rc;
        return -1;
    }
    return 0;
}

int file_io_map(void* at, size_t length, int fd, off_t offset) {
    if (refused(FileIoCall::map)) return -1;
    // MAP_FIXED replaces whatever is mapped in the range, so at must be page-aligned and the range
    // must belong to the caller, such as one from file_io_reserve.
    void* got = ::mmap(at, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, offset);
    if (got == MAP_FAILED) {
        last_error = errno;
        return -1;
    }
    return 0;
}

int file_io_truncate(int fd, off_t length) {
    if (refused(FileIoCall::truncate)) return -1;
    return kept(::ftruncate(fd, length));
}

std::string file_io_temp_name(const std::string& name) { return name + FILE_IO_TEMP_SUFFIX; }

std::string file_io_folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b" gives "a", "b" gives "." and "/b" gives "/", so the result can always be opened as a
    // folder path.
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool file_io_sync_folder(const std::string& folder) {
    // Syncing the folder makes entries created or renamed in it durable. The three steps use the
    // wrappers, so a fault can strike each.
    const int fd = file_io_open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = file_io_fsync(fd) == 0;
    // The close runs even after a failed sync, so the descriptor is not leaked, and its own
    // failure also counts.
    if (file_io_close(fd) != 0) ok = false;
    return ok;
}
