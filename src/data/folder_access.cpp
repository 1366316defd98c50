#include "data/folder_access.h"

#include "data/run_files.h"

namespace {

// Finishes a half-done commit under the exclusive lock, then lets it go.
FolderAccess recover_exclusively() {
    FolderLock lock;
    const FolderLockStatus status = folder_lock_exclusive(lock);
    if (status == FolderLockStatus::busy) return FolderAccess::busy;
    // Without a lock file (none can be made here) the recovery is tried all
    // the same: in a folder that cannot be written it changes nothing.
    const int whole = run_files_recover();
    folder_lock_release(lock);
    return whole ? FolderAccess::granted : FolderAccess::incoherent;
}

// Removes what a killed run left, when no other process holds the lock now
// (a creation run would be writing these files).
void tidy_if_alone() {
    FolderLock lock;
    if (folder_lock_try_exclusive(lock) != FolderLockStatus::held) return;
    run_files_recover();
    folder_lock_release(lock);
}

}  // namespace

FolderAccess folder_read_begin(FolderLock& lock) {
    if (run_files_temporaries_present()) tidy_if_alone();
    // A journal seen under the shared lock was left by a run that died or
    // could not finish: no writer holds the lock meanwhile. A new journal
    // may stand there again by the time the shared lock is back (another
    // run failed in between): tried a few times, then refused.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (folder_lock_shared(lock) == FolderLockStatus::busy) return FolderAccess::busy;
        if (!run_files_journal_present()) return FolderAccess::granted;
        folder_lock_release(lock);
        const FolderAccess recovered = recover_exclusively();
        if (recovered != FolderAccess::granted) return recovered;
    }
    return FolderAccess::incoherent;
}

FolderAccess folder_write_begin(FolderLock& lock) {
    switch (folder_lock_exclusive(lock)) {
        case FolderLockStatus::busy: return FolderAccess::busy;
        case FolderLockStatus::unusable: return FolderAccess::unusable;
        case FolderLockStatus::none:  // a folder that cannot be written: the run fails on its own
        case FolderLockStatus::held: break;
    }
    if (!run_files_begin()) {
        folder_lock_release(lock);
        return FolderAccess::incoherent;
    }
    return FolderAccess::granted;
}

void folder_recover_at_start() { tidy_if_alone(); }
