// The lock of a data folder: one writer at a time, and readers that never
// see a run's files half replaced.
//
// The lock is a flock(2) on the file "aeroports.lock" in the current folder,
// made on first use and never removed (removing it would let two processes
// lock two different files under one name). The kernel releases it when its
// descriptor is closed or its process dies, so a killed run never leaves the
// folder locked.
//
//   writer (a creation run: the screens' runs, aeroports-cherche creer, the
//   importer): the lock exclusively for the whole run, recovery of an
//   interrupted run included;
//   reader (one search, on the screens or the command line): the lock shared
//   for the time of one query, so that it reads the old set whole or the new
//   set whole.
//
// Each wait is bounded: a process that cannot have the lock in time is told
// so (FolderLockStatus::busy) and does nothing. The lock file is opened for
// reading only, which is all a flock needs, so another user who may read the
// folder but not write it still waits for the owner's runs. Where there is
// no lock file and none can be made (a read-only folder), the caller gets
// FolderLockStatus::none and goes on without it: nobody can write there.
#pragma once

// The lock file's name.
inline constexpr const char* FOLDER_LOCK_FILE = "aeroports.lock";

// What the user is told when the lock stays taken by another process.
inline constexpr const char* FOLDER_BUSY_TEXT = "creation en cours dans ce dossier";

// The longest waits, in milliseconds.
inline constexpr int FOLDER_LOCK_WRITER_WAIT_MS = 10000;
inline constexpr int FOLDER_LOCK_READER_WAIT_MS = 10000;

enum class FolderLockStatus {
    held,      // the lock is held
    busy,      // another process held it for the whole wait
    none,      // no lock file, and none can be made here
    unusable,  // the name holds something else than a plain file (a link, a directory, a pipe)
};

// A lock held (or not) by this process. fd is -1 when nothing is held.
struct FolderLock {
    int fd = -1;         // the lock file's descriptor while held
    bool shared = false; // held shared (a reader) rather than exclusively
};

// Takes the folder's lock exclusively, waiting at most the writer's wait.
// On any status but held, nothing is held.
FolderLockStatus folder_lock_exclusive(FolderLock& lock);
// Takes it exclusively if no other process holds it now, without waiting.
FolderLockStatus folder_lock_try_exclusive(FolderLock& lock);
// Takes it shared, waiting at most the reader's wait.
FolderLockStatus folder_lock_shared(FolderLock& lock);
// Releases it (nothing when nothing is held).
void folder_lock_release(FolderLock& lock);

// For tests: the two waits, in milliseconds (negative: the default).
void folder_lock_set_waits(int writer_ms, int reader_ms);

// Holds a lock for a scope: released when it ends, also by an exception.
class FolderLockHold {
public:
    FolderLockHold() = default;
    ~FolderLockHold() { folder_lock_release(lock); }
    FolderLockHold(const FolderLockHold&) = delete;
    FolderLockHold& operator=(const FolderLockHold&) = delete;
    FolderLock lock;
};
