// The lock of a data folder: one writer at a time, readers that never see a
// run's files half replaced, and a writer that is never starved by readers.
//
// Two flock(2) locks, both released by the kernel when their descriptor is
// closed or their process dies, so a killed run never leaves the folder
// locked:
//
//   the lock itself, on the file "aeroports.lock" of the current folder,
//   made on first use and never removed by the program: a writer holds it
//   exclusively, a reader shared. Other tools (flock -x aeroports.lock ...)
//   and older builds lock this file, and keep a creation out;
//
//   the gate, on the current folder itself (a descriptor of "."): a writer
//   takes it exclusively before it waits for the lock and keeps it for its
//   whole run; a reader passes it (takes it shared, takes the lock, lets the
//   gate go). While a writer waits, no new reader gets in, so the writer has
//   the lock as soon as the readers inside end (as SQLite's PENDING lock
//   does). The gate is on the folder, which cannot be removed while it holds
//   files: a run whose "aeroports.lock" is removed under it still keeps the
//   next writer, and the searches' recovery, out.
//
// Each wait blocks, bounded by the writer's or reader's wait: a process that
// cannot have the lock in time is told what held it (busy: a creation holds
// the folder; taken: another process holds the lock file, who cannot be
// known) and does nothing.
//
// The lock file is opened for reading only, which is all a flock needs, so
// another user who may read the folder but not write it still waits for the
// owner's runs. As with any advisory lock, whoever may read the folder may
// also hold it, and so hold back its creations. A lock file that cannot be
// opened never means "no lock" for a writer: it refuses, saying why. A
// reader goes on where there is no lock file and none can be made (nobody
// can write there), or where the lock file cannot be used (it then holds the
// gate for its whole query, which keeps this program's writers out).
//
// A lock held is the file that the name leads to: checked after the lock is
// taken (a name removed or replaced meanwhile: taken again on the name's
// file), and by a writer again before its commit (folder_lock_still_named).
#pragma once

#include <string>

// The lock file's name.
inline constexpr const char* FOLDER_LOCK_FILE = "aeroports.lock";

// What the user is told when the wait ends: a creation holds the folder.
inline constexpr const char* FOLDER_BUSY_TEXT = "dossier occupe par une creation";
// The lock file is held by a process that cannot be known (another tool, an
// older build, another user).
inline constexpr const char* FOLDER_HELD_TEXT = "verrou tenu par un autre processus";
// What a writer is told when it cannot use the lock file.
inline constexpr const char* FOLDER_LOCK_FOREIGN_TEXT = "verrou d'un autre utilisateur : aeroports.lock";
inline constexpr const char* FOLDER_LOCK_UNREADABLE_TEXT = "verrou illisible : aeroports.lock";
inline constexpr const char* FOLDER_LOCK_UNUSABLE_TEXT = "verrou inutilisable: aeroports.lock";
inline constexpr const char* FOLDER_LOCK_FAILED_TEXT = "verrouillage impossible : aeroports.lock";
// A writer whose lock file was removed or replaced during its run.
inline constexpr const char* FOLDER_LOCK_LOST_TEXT = "aeroports.lock supprime ou remplace pendant la creation";

// The longest waits, in milliseconds.
inline constexpr int FOLDER_LOCK_WRITER_WAIT_MS = 10000;
inline constexpr int FOLDER_LOCK_READER_WAIT_MS = 10000;

enum class FolderLockStatus {
    held,        // the lock is held
    busy,        // a creation held the folder for the whole wait
    taken,       // another process held the lock file for the whole wait
    none,        // no lock file, and none can be made here
    unusable,    // the name holds something else than a plain file (a link, a directory, a pipe)
    foreign,     // another user's lock file that this user may not read
    unreadable,  // the user's own lock file, not readable
    failed,      // a lock call failed for another reason than a holder (ENOLCK, EIO): FolderLock::error
};

// A lock held (or not) by this process.
struct FolderLock {
    int fd = -1;                                       // the lock file's descriptor while its lock is held
    int gate = -1;                                     // the folder's descriptor while the gate is held
    bool shared = false;                               // held shared (a reader) rather than exclusively
    FolderLockStatus status = FolderLockStatus::held;  // what the last take gave
    int error = 0;                                     // failed: the errno of the call
};

// Takes the folder's lock exclusively, waiting at most the writer's wait.
// On busy and taken nothing is held; on the statuses of a lock file that
// cannot be used (none, unusable, foreign, unreadable, failed) the gate is
// held when it can be, until folder_lock_release: a writer refuses and lets
// it go (but with none: nobody can write here, its run fails on its own), a
// recovery or a reader goes on under it.
FolderLockStatus folder_lock_exclusive(FolderLock& lock);
// Takes it exclusively if no other process holds it now, without waiting.
FolderLockStatus folder_lock_try_exclusive(FolderLock& lock);
// Takes it shared, waiting at most the reader's wait; the statuses as for
// folder_lock_exclusive.
FolderLockStatus folder_lock_shared(FolderLock& lock);
// Releases all it holds (nothing when nothing is held).
void folder_lock_release(FolderLock& lock);
// Whether "aeroports.lock" still names the file whose lock is held (true
// when no lock file's lock is held: nothing to check).
bool folder_lock_still_named(const FolderLock& lock);

// The message of a status (FOLDER_*_TEXT), and what follows it in
// parentheses: the mend of a lock file that cannot be used, or the cause of
// a failed call ("erreur d'entree-sortie"); empty when there is none.
const char* folder_lock_text(FolderLockStatus status);
std::string folder_lock_cause(FolderLockStatus status, int error);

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
