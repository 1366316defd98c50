// The file operations of the index module, in one small layer so that tests
// can make any of them fail (as SQLite tests its VFS): every open, read,
// write, length query, space allocation, mapping, truncation, sync, close,
// rename and unlink of an index file goes through these functions.
//
// A file under construction (index_create) is reached through a shared
// mapping: its space is allocated in the file before each piece is mapped,
// so that a full disk is an error result of index_io_allocate and never a
// fault on a later access. The reservation of address space and its release
// touch no file and are not counted.
//
// Each function behaves as the POSIX call it is named after (result and
// errno). A fault armed with index_io_inject strikes the Nth call counted
// from then on, whatever the operation; one armed with index_io_inject_call
// strikes the Nth call of one operation only ("the next rename", "the first
// fsync from now"), the other calls passing untouched.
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

// The operations, for a fault aimed at one of them.
enum class IndexIoCall {
    any,
    open, pread, pwrite, length, fsync, close, rename, unlink, allocate, map, truncate,
};

// Arms a fault for the nth call from now (n >= 1) and restarts the count.
void index_io_inject(long nth, IndexIoFault fault);
// Arms a fault for the nth call of the operation call from now (n >= 1);
// only calls of that operation are counted towards it.
void index_io_inject_call(IndexIoCall call, long nth, IndexIoFault fault);
// Disarms any fault and restarts the count.
void index_io_reset();
// Calls made since the last index_io_inject or index_io_reset (of the
// aimed operation only, after index_io_inject_call).
long index_io_calls();
// The errno of the last call of this layer that failed (injected or not),
// 0 when none has failed since the process started.
int index_io_last_error();

int index_io_open(const char* path, int flags, mode_t mode);
ssize_t index_io_pread(int fd, void* buffer, size_t length, off_t offset);
ssize_t index_io_pwrite(int fd, const void* buffer, size_t length, off_t offset);
// The file's length in bytes, or -1.
off_t index_io_length(int fd);
int index_io_fsync(int fd);
int index_io_close(int fd);
int index_io_rename(const char* from, const char* to);
int index_io_unlink(const char* path);

// Files under construction are mapped when this is on (the default); off,
// they are written with index_io_pwrite like any other index file.
void index_io_use_mapping(bool on);
bool index_io_mapping_enabled();
// Address space of length bytes, inaccessible until pieces are mapped over
// it; nullptr when none can be had. Not counted.
void* index_io_reserve(size_t length);
// Releases a reservation with everything mapped over it. Not counted.
void index_io_release(void* at, size_t length);
// Allocates the file's bytes offset..offset+length-1, extending the file if
// needed (posix_fallocate); 0, or -1 with errno.
int index_io_allocate(int fd, off_t offset, off_t length);
// Maps bytes offset..offset+length-1 of the file, readable and writable and
// shared with the file, at address at inside a reservation; 0, or -1 with errno.
int index_io_map(void* at, size_t length, int fd, off_t offset);
int index_io_truncate(int fd, off_t length);
