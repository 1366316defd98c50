#include "store/folder_access.h"

#include "store/run_files.h"

#include <set>

namespace {

std::vector<std::string> found;  // told by the recoveries of the last begin
std::set<std::string> reported;  // handed to a reader already, in this process

void collect_strangers() {
    for (const std::string& text : run_files_strangers()) {
        bool known = false;
        for (const std::string& f : found) known = known || f == text;
        if (!known) found.push_back(text);
    }
}

// Finishes a half-done commit under the exclusive lock, then lets it go.
FolderAccess recover_exclusively() {
    FolderLock lock;
    const FolderLockStatus status = folder_lock_exclusive(lock);
    if (status == FolderLockStatus::busy) return FolderAccess::busy;
    if (status == FolderLockStatus::taken) return FolderAccess::taken;
    // Without the lock file's lock (none can be made here, or it cannot be
    // used) the recovery is tried all the same: in a folder that cannot be
    // written it changes nothing, and elsewhere no run of this program
    // holds the folder (the gate would have said so).
    const int whole = run_files_recover();
    collect_strangers();
    folder_lock_release(lock);
    return whole ? FolderAccess::granted : FolderAccess::incoherent;
}

// Removes what a killed run left, when no other process holds the lock now
// (a creation run would be writing these files).
void tidy_if_alone() {
    FolderLock lock;
    if (folder_lock_try_exclusive(lock) != FolderLockStatus::held) {
        folder_lock_release(lock);
        return;
    }
    run_files_recover();
    collect_strangers();
    folder_lock_release(lock);
}

}  // namespace

FolderAccess folder_read_begin(FolderLock& lock) {
    found.clear();
    if (run_files_temporaries_present()) tidy_if_alone();
    // A journal seen under the shared lock was left by a run that died or
    // could not finish: no writer holds the lock meanwhile. A new journal
    // may stand there again by the time the shared lock is back (another
    // run failed in between): tried a few times, then refused.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const FolderLockStatus status = folder_lock_shared(lock);
        if (status == FolderLockStatus::busy) return FolderAccess::busy;
        if (status == FolderLockStatus::taken) return FolderAccess::taken;
        if (!run_files_journal_present())
            return status == FolderLockStatus::failed ? FolderAccess::unlocked : FolderAccess::granted;
        folder_lock_release(lock);
        const FolderAccess recovered = recover_exclusively();
        if (recovered != FolderAccess::granted) return recovered;
    }
    return FolderAccess::incoherent;
}

FolderAccess folder_write_begin(FolderLock& lock, CreationRun& run) {
    found.clear();
    // A lock file that cannot be opened or locked never lets a run go on
    // unlocked: only a folder where none can be made does.
    switch (folder_lock_exclusive(lock)) {
        case FolderLockStatus::busy: return FolderAccess::busy;
        case FolderLockStatus::taken: return FolderAccess::taken;
        case FolderLockStatus::unusable:
        case FolderLockStatus::foreign:
        case FolderLockStatus::unreadable:
        case FolderLockStatus::failed: folder_lock_release(lock); return FolderAccess::unusable;
        case FolderLockStatus::none:  // a folder that cannot be written: the run fails on its own
        case FolderLockStatus::held: break;
    }
    const int begun = run_files_begin(run);
    collect_strangers();
    if (begun != 1) {
        folder_lock_release(lock);
        return begun < 0 ? FolderAccess::strangers : FolderAccess::incoherent;
    }
    return FolderAccess::granted;
}

void folder_recover_at_start() {
    found.clear();
    tidy_if_alone();
}

const std::vector<std::string>& folder_strangers() { return found; }

std::vector<std::string> folder_strangers_untold() {
    std::vector<std::string> untold;
    for (const std::string& text : found)
        if (reported.insert(text).second) untold.push_back(text);
    return untold;
}
