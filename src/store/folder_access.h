// When a process may read or write the data files of the current folder:
// the folder's lock (folder_lock.h) taken the way each side needs it, and
// the recovery of an interrupted run (run_files.h) done where it is safe.
//
// A writer (a creation run) takes the lock exclusively for its whole run and
// recovers first. A reader (one query) takes it shared; should a journal
// stand in the folder, a commit was left half done: the reader finishes it
// under the exclusive lock before it reads, and refuses to answer when that
// cannot be done, rather than answer from a mix of old and new files.
#pragma once

#include "store/folder_lock.h"

#include <string>
#include <vector>

struct CreationRun;

// What a reader is told when a half-done commit cannot be finished.
inline constexpr const char* FOLDER_INCOHERENT_TEXT = "fichiers incoherents: relancez la creation";

enum class FolderAccess {
    granted,     // go on: the lock is held (or there is none to be had, nobody can write here)
    busy,        // a creation held the folder for the whole wait
    taken,       // another process held the lock file for the whole wait (a holder that cannot be known)
    incoherent,  // a half-done commit could not be finished (its journal stays)
    unusable,    // (writer) the lock file cannot be used: the lock's status says why (a link, a
                 // directory or a pipe; another user's file; not readable; a lock call that failed)
    unlocked,    // (reader) go on, but a lock call failed (the lock's status and error say how)
    strangers,   // (writer) a name the run writes holds a file not the user's own (folder_strangers)
};

// A reader's start: the shared lock, the folder whole. On any result but
// granted nothing is held.
FolderAccess folder_read_begin(FolderLock& lock);
// A writer's start: the exclusive lock, then the recovery and the opening of
// run (run_files_begin). On any result but granted nothing is held and run
// is not open. The lock is released with folder_lock_release once the run is
// committed or abandoned.
FolderAccess folder_write_begin(FolderLock& lock, CreationRun& run);
// At the program's start: finishes an interrupted run and removes its stray
// files, when no other process holds the lock at that moment (one that does
// is a creation run, which has done it).
void folder_recover_at_start();

// What the recoveries of the last begin (or start) left in place because it
// is not the user's own plain file, one text a name ("fichier d'un autre
// utilisateur: aeroports.commit"). A writer refused with strangers is told
// all of them; a reader goes on with the files in place.
const std::vector<std::string>& folder_strangers();
// The same, less what this process has told already: each name is told
// once (a search's line on standard error, the start's "Erreur" window).
std::vector<std::string> folder_strangers_untold();
