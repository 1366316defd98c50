// The work of a creation run, whichever front end asks for it (the creation
// menu's screens, aeroports-cherche creer and importer): the folder's
// exclusive lock with the recovery of an interrupted run, the builders, an
// index's fatal error turned into a failed run, then the commit of the run's
// files or their abandon (run_files.h). It draws and prints nothing: it
// hands back plain data, which each front end tells in its own words.
//
// A run goes:
//   1. folder_write_begin: the lock, the recovery, the run opened; a run
//      that cannot start (busy, refused, incoherent, strangers) stops here;
//   2. the preparation, when there is one (an import writes its lists into
//      the run); when it fails the run is abandoned;
//   3. the builders of the set, an index's fatal error stopping them (its
//      message stands at the console's cursor: the screens take it back);
//   4. the commit, or the abandon when the builders were stopped, the set
//      came out short of what the order needs, or "aeroports.lock" no longer
//      names the locked file (removed or replaced: the lock keeps nobody
//      out any more).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/builders.h"
#include "store/folder_access.h"

// The builders a run calls.
enum class CreationSet {
    airports,   // "aeroports.txt" from the station list, then its three indexes
    states,     // "etats.txt" from the station list, then "etats.idx"
    countries,  // "pays.idx" from the country list
    all,        // the three above in the creation menu's order, in one run
    none,       // no builder: the run commits what its preparation wrote
};

// What each builder gave (builders.h); 0 for a builder the run did not call.
struct CreationCounts {
    int airport_file;   // build_airport_file: 1 written, 0 failed
    int code_keys;      // build_code_index
    int state_keys;     // build_airport_state_index
    int country_keys;   // build_airport_country_index
    int state_file;     // build_state_file: 1 written, 0 failed
    int state_index;    // build_state_index
    int country_index;  // build_country_index: -1 when the country list is missing
};

// How a run's files ended.
enum class CreationOutcome {
    replaced,    // all the new files in place
    unchanged,   // a file could not be read or written, or the run could not be finished: the old files stay
    unfinished,  // decided, but not every file could be put in place yet (the next recovery does)
    busy,        // another process runs a creation in the folder: nothing done
    taken,       // another process (not a creation run) holds the folder's lock file: nothing done
    refused,     // the folder's lock file cannot be used (lock_status says why): nothing done
    lock_lost,   // the lock file was removed or replaced during the run: abandoned, the old files stay
    strangers,   // another user's file under a name the run writes: nothing replaced
};

// What a run is asked to do.
struct CreationOrder {
    CreationSet set = CreationSet::all;
    // The lists the builders read (an import's still under their temporary names).
    std::string station_list = STATION_LIST_FILE;
    std::string country_list = COUNTRY_FILE;
    // Done in the open run before the builders, and handed it (an import
    // writes its lists for it); false abandons the run.
    std::function<bool(CreationRun&)> prepare;
    // What the set must give to be committed; short of it, the run is
    // abandoned and every file stays as it was. Without either, a builder's
    // 0 or -1 is committed with the rest (the creation menu indexes the
    // previous "aeroports.txt" again when the station list is missing).
    bool needs_text_files = false;    // every text file of the set written
    bool needs_country_list = false;  // the country list read ("pays.idx" built)
};

// What a run did. The builders' results (counts) and the run's own end
// (outcome, error) are kept apart: a builder that gave 0 may sit in a run
// that was replaced.
struct CreationResult {
    FolderAccess access = FolderAccess::granted;            // how the run started: granted, or why it did not
    FolderLockStatus lock_status = FolderLockStatus::held;  // the lock's own status (refused: why)
    int lock_error = 0;                                     // lock_status failed: the errno of the lock call
    bool prepared = true;                                   // the preparation was done (true without one)
    bool stopped = false;                                   // an index's fatal error stopped the builders
    bool short_of_set = false;                              // the set came out short of what the order needs
    CreationCounts counts{};
    CreationOutcome outcome = CreationOutcome::replaced;
    // outcome strangers: one text a name in the way ("fichier d'un autre
    // utilisateur: etats.idx"), found at the start or at the commit.
    std::vector<std::string> strangers;
    int error = 0;  // the run's first error, an errno (ENOSPC, EFBIG, ...); 0 for none
};

// Does one creation run as described above.
CreationResult creation_run(const CreationOrder& order);
