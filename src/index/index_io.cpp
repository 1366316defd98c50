// The fault-injectable file layer of the index module.
#include "index/index_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long call_count = 0;                    // calls since the fault was armed
long fault_at = 0;                      // the call the fault strikes, 0 for none
IndexIoFault fault_kind = IndexIoFault::none;
IndexIoCall fault_call = IndexIoCall::any;  // the operation counted, any for all
bool mapping_on = true;
int last_error = 0;

// Half differs from fail only for pread and pwrite, which still make the real call with half the
// length; everywhere else both stop the call.
enum class Verdict { pass, fail, half };

// Counts one call of the operation and decides its fate. errno is set for
// a failure.
Verdict next_call(IndexIoCall call) {
    // Calls of another operation leave before the increment, so they neither advance the count nor
    // meet the fault.
    if (fault_call != IndexIoCall::any && call != fault_call) return Verdict::pass;
    ++call_count;
    // With fault_at 3, calls 1 and 2 pass here. Call 3 and later ones reach the switch, where the
    // one-time faults must test for equality to let call 4 through.
    if (fault_kind == IndexIoFault::none || call_count < fault_at) return Verdict::pass;
    switch (fault_kind) {
    case IndexIoFault::fail_once:
        if (call_count != fault_at) return Verdict::pass;
        errno = EIO;
        return Verdict::fail;
    case IndexIoFault::short_write:
        if (call_count != fault_at) return Verdict::pass;
        errno = EIO;
        return Verdict::half;
    case IndexIoFault::fail_from:
        errno = EIO;
        return Verdict::fail;
    case IndexIoFault::no_space:
        errno = ENOSPC;
        return Verdict::fail;
    case IndexIoFault::none:
        break;
    }
    return Verdict::pass;
}

// For the calls that move no bytes, a short transfer is a failure.
bool refused(IndexIoCall call) {
    // On refusal the real call is skipped, and errno already holds the injected code, so the
    // caller only has to return -1.
    if (next_call(call) == Verdict::pass) return false;
    last_error = errno;
    return true;
}

// A result of the real call, its errno kept when it failed.
template <typename T>
T kept(T result) {
    // A success leaves last_error alone, so it keeps naming the latest failure however many good
    // calls follow.
    if (result < 0) last_error = errno;
    return result;
}

}  // namespace

void index_io_inject(long nth, IndexIoFault fault) { index_io_inject_call(IndexIoCall::any, nth, fault); }

void index_io_inject_call(IndexIoCall call, long nth, IndexIoFault fault) {
    call_count = 0;
    fault_at = nth;
    fault_kind = fault;
    fault_call = call;
}

// Also drops any aim at a single operation, so every counted call advances the count again. The
// last error and the mapping switch keep their values.
void index_io_reset() { index_io_inject(0, IndexIoFault::none); }

long index_io_calls() { return call_count; }

int index_io_last_error() { return last_error; }

int index_io_open(const char* path, int flags, mode_t mode) {
    if (refused(IndexIoCall::open)) return -1;
    return kept(::open(path, flags, mode));
}

ssize_t index_io_pread(int fd, void* buffer, size_t length, off_t offset) {
    Verdict v = next_call(IndexIoCall::pread);
    if (v == Verdict::fail) {
        last_error = errno;
        return -1;
    }
    // A 1024-byte request becomes a real read of 512 bytes, and the caller sees 512 as the result.
    if (v == Verdict::half) length /= 2;
    return kept(::pread(fd, buffer, length, offset));
}

ssize_t index_io_pwrite(int fd, const void* buffer, size_t length, off_t offset) {
    Verdict v = next_call(IndexIoCall::pwrite);
    if (v == Verdict::fail) {
        last_error = errno;
        return -1;
    }
    if (v == Verdict::half) {
        length /= 2;
        // The halved write normally returns a non-negative count, which kept does not record, so
        // the error is noted here.
        last_error = EIO;
    }
    return kept(::pwrite(fd, buffer, length, offset));
}

off_t index_io_length(int fd) {
    if (refused(IndexIoCall::length)) return -1;
    struct stat st;
    if (kept(::fstat(fd, &st)) != 0) return -1;
    return st.st_size;
}

int index_io_fsync(int fd) {
    if (refused(IndexIoCall::fsync)) return -1;
    return kept(::fsync(fd));
}

int index_io_close(int fd) {
    if (refused(IndexIoCall::close)) {
        // The descriptor is released all the same, as close does on EIO.
        int saved = errno;
        ::close(fd);
        // The real close may overwrite errno, and the caller must see the injected code.
        errno = saved;
        return -1;
    }
    return kept(::close(fd));
}

int index_io_rename(const char* from, const char* to) {
    if (refused(IndexIoCall::rename)) return -1;
    return kept(::rename(from, to));
}

int index_io_unlink(const char* path) {
    if (refused(IndexIoCall::unlink)) return -1;
    return kept(::unlink(path));
}

void index_io_use_mapping(bool on) { mapping_on = on; }

bool index_io_mapping_enabled() { return mapping_on; }

void* index_io_reserve(size_t length) {
    void* at = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    return at == MAP_FAILED ? nullptr : at;
}

void index_io_release(void* at, size_t length) { ::munmap(at, length); }

int index_io_allocate(int fd, off_t offset, off_t length) {
    if (refused(IndexIoCall::allocate)) return -1;
    int rc = ::posix_fallocate(fd, offset, length);
    // posix_fallocate returns the error number itself, a positive value, and does not set errno.
    // Passing it through kept would miss the failure.
    if (rc != 0) {
        errno = rc;
        last_error = rc;
        return -1;
    }
    return 0;
}

int index_io_map(void* at, size_t length, int fd, off_t offset) {
    if (refused(IndexIoCall::map)) return -1;
    // MAP_FIXED silently replaces whatever is mapped in the range, so it must lie wholly inside a
    // reservation. Both at and offset must be multiples of the page size.
    void* got = ::mmap(at, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, offset);
    if (got == MAP_FAILED) {
        last_error = errno;
        return -1;
    }
    return 0;
}

int index_io_truncate(int fd, off_t length) {
    if (refused(IndexIoCall::truncate)) return -1;
    // Cutting the file below a mapped piece makes later access to whole pages past the new end
    // raise SIGBUS.
    return kept(::ftruncate(fd, length));
}
