// The file operations of the index module, in one small layer so that tests
// can make any of them fail (as SQLite tests its VFS): every open, read,
// write, length query, sync, close, rename and unlink of an index file goes
// through these functions.
//
// Each function behaves as the POSIX call it is named after (result and
// errno). A fault armed with index_io_inject strikes the Nth call counted
// from then on, whatever the operation.
#pragma once

#include <cstddef>
#include <sys/types.h>

enum class IndexIoFault {
    none,          // no fault armed
    fail_once,     // the Nth call fails with EIO, later calls succeed
    fail_from,     // the Nth call and every later one fail with EIO
    short_write,   // the Nth call transfers half its bytes (fails with EIO if it is no transfer)
    no_space,      // the Nth call and every later one fail with ENOSPC
};

// Arms a fault for the nth call from now (n >= 1) and restarts the count.
void index_io_inject(long nth, IndexIoFault fault);
// Disarms any fault and restarts the count.
void index_io_reset();
// Calls made since the last index_io_inject or index_io_reset.
long index_io_calls();

int index_io_open(const char* path, int flags, mode_t mode);
ssize_t index_io_pread(int fd, void* buffer, size_t length, off_t offset);
ssize_t index_io_pwrite(int fd, const void* buffer, size_t length, off_t offset);
// The file's length in bytes, or -1.
off_t index_io_length(int fd);
int index_io_fsync(int fd);
int index_io_close(int fd);
int index_io_rename(const char* from, const char* to);
int index_io_unlink(const char* path);
