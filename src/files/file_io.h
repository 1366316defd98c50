// The program's file layer, at the bottom of every reader and writer: the
// index files, the text builders' input and output, the creation runs'
// journal and lock and the password setting all open, read, write, sync,
// close, rename and unlink through these functions, so that tests can make
// any of them fail (as SQLite tests its VFS). Every open, read, write, length
// query, space allocation, mapping, truncation, sync, close, rename and
// unlink goes through here, but for one: the importer's CSV reader.
//
// A durable write: the file is written whole under its temporary name
// (file_io_temp_name), synced, closed, renamed over its name, and the folder
// that holds it is synced (file_io_sync_folder) so that the rename survives
// a power loss. Any failure leaves the old file whole.
//
// An index file under construction is reached through a shared mapping:
// its space is allocated in the file before each piece is mapped, so that a
// full disk is an error result of file_io_allocate and never a fault on a
// later access. The reservation of address space and its release touch no
// file and are not counted.
//
// Each function behaves as the POSIX call it is named after (result and
// errno). A fault armed with file_io_inject strikes the Nth call counted
// from then on, whatever the operation; one armed with file_io_inject_call
// strikes the Nth call of one operation only ("the next rename", "the first
// fsync from now"), the other calls passing untouched.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

enum class FileIoFault {
    none,         // no fault armed
    fail_once,    // the Nth call fails with EIO, later calls succeed
    fail_from,    // the Nth call and every later one fail with EIO
    short_write,  // the Nth call transfers half its bytes (fails with EIO if it is no transfer)
    no_space,     // the Nth call and every later one fail with ENOSPC
    missing,      // the Nth call fails with ENOENT, later calls succeed (a file removed meanwhile)
};

// The operations, for a fault aimed at one of them.
enum class FileIoCall {
    any,
    open,
    pread,
    pwrite,
    length,
    fsync,
    close,
    rename,
    unlink,
    allocate,
    map,
    truncate,
    // Counted only by a fault aimed at them, never by one of any call, so that
    // adding one of them to a path leaves the counts of the others as they were:
    lock,       // flock
    open_read,  // an open to read or to hold a file: file_io_open_read
    read,       // a read at the descriptor's position: file_io_read
};

// Arms a fault for the nth call from now (n >= 1) and restarts the count.
void file_io_inject(long nth, FileIoFault fault);
// Arms a fault for the nth call of the operation call from now (n >= 1);
// only calls of that operation are counted towards it.
void file_io_inject_call(FileIoCall call, long nth, FileIoFault fault);
// Arms a fault for the nth open_read or read call from now on the file of
// that name only (as the caller names it, "aeroports.commit"): its opens
// through file_io_open_read, and its reads through file_io_read on the
// descriptor of its latest open.
void file_io_inject_named(FileIoCall call, const std::string& name, long nth, FileIoFault fault);
// Disarms any fault and restarts the count.
void file_io_reset();
// Calls made since the last file_io_inject or file_io_reset (of the
// aimed operation only, after file_io_inject_call).
long file_io_calls();
// The errno of the last call of this layer that failed (injected or not),
// 0 when none has failed since the process started.
int file_io_last_error();

int file_io_open(const char* path, int flags, mode_t mode);
// mkostemp(3): creates and opens a new file of mode 0600 under name, whose
// last six characters ("XXXXXX") it replaces to make the name unused, for a
// file written under a temporary name of its own. Counted as an open.
int file_io_mkostemp(char* name, int flags);
ssize_t file_io_pread(int fd, void* buffer, size_t length, off_t offset);
ssize_t file_io_pwrite(int fd, const void* buffer, size_t length, off_t offset);
// The file's length in bytes, or -1.
off_t file_io_length(int fd);
int file_io_fsync(int fd);
int file_io_close(int fd);
int file_io_rename(const char* from, const char* to);
int file_io_unlink(const char* path);
// flock(2), for the folder's lock. A fault strikes it only when aimed at
// FileIoCall::lock, so that the lock's calls leave the counts of the other
// calls as they were; a fault does not touch file_io_last_error, which tells
// a run's file errors.
int file_io_flock(int fd, int operation);
// open(2) of a file to read it or to hold it (an input list, the journal,
// the lock, the setting, a look at who holds a name), as against the opens
// of the files a run writes. Like file_io_flock, a fault strikes it only
// when aimed at its own operation (FileIoCall::open_read), and it leaves
// file_io_last_error alone, which tells a run's write errors.
int file_io_open_read(const char* path, int flags, mode_t mode = 0);
// read(2) at the descriptor's position, for the readers of whole files and
// streams; aimed at as FileIoCall::read, in the same way. A short_write
// fault makes it read half of what it asks for.
ssize_t file_io_read(int fd, void* buffer, size_t length);

// Index files under construction are mapped when this is on (the default);
// off, they are written with file_io_pwrite like any other file.
void file_io_use_mapping(bool on);
bool file_io_mapping_enabled();
// Address space of length bytes, inaccessible until pieces are mapped over
// it; nullptr when none can be had. Not counted.
void* file_io_reserve(size_t length);
// Releases a reservation with everything mapped over it. Not counted.
void file_io_release(void* at, size_t length);
// Allocates the file's bytes offset..offset+length-1, extending the file if
// needed (posix_fallocate); 0, or -1 with errno.
int file_io_allocate(int fd, off_t offset, off_t length);
// Maps bytes offset..offset+length-1 of the file, readable and writable and
// shared with the file, at address at inside a reservation; 0, or -1 with errno.
int file_io_map(void* at, size_t length, int fd, off_t offset);
int file_io_truncate(int fd, off_t length);

// What a name gets to become its temporary name.
inline constexpr const char FILE_IO_TEMP_SUFFIX[] = ".tmp";

// The temporary name of name: name + ".tmp".
std::string file_io_temp_name(const std::string& name);

// The folder that holds path: "." for a plain name, "/" for a name at the
// root, else everything before the last '/'.
std::string file_io_folder_of(const std::string& path);

// Syncs the folder, making the renames done in it durable: an open, fsync
// and close of this layer, which tests can make fail like any other. false
// when it cannot be opened, synced or closed (some file systems refuse a
// folder sync); a rename done before stays done either way.
bool file_io_sync_folder(const std::string& folder);
