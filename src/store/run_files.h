// The files of one creation run, replaced all together or not at all.
//
// While a run is open, the text file builders and the index builders handed
// it leave each new file complete and synced under its temporary name
// "<name>.tmp" and enrol it in the run (CreationRun, below). At the end of
// the run run_files_commit puts them all in place: it first writes the
// journal "aeroports.commit" (the names, one a line) and syncs it, then
// renames every temporary file over its name, syncs the directory and
// removes the journal. A run killed at any point leaves
// either no journal (the old files are all still in place; its temporary
// files are stray) or a journal (the new files are all complete; some may
// still wait under their temporary names). run_files_recover, at the start
// of every run and of the program, finishes the second case and cleans the
// first, so that the files are all the old ones or all the new ones.
//
// Recovery removes temporary files, so it runs only under the folder's
// exclusive lock (folder_access.h): never while another process's run is
// still writing them.
//
// In a folder shared with other users, recovery follows a journal, and
// renames or removes a temporary file, only when it is the user's own plain
// file (one link, checked with fstat on a descriptor opened without
// following a link or waiting on a pipe). Anything else is left in place
// and told (run_files_strangers): a search goes on with the files in place,
// a run does not start.
#pragma once

#include <string>
#include <vector>

// The journal of a commit under way.
inline constexpr const char* RUN_JOURNAL_FILE = "aeroports.commit";

// How a name left in place is told: another user's file, or the user's own
// that is not a plain file with one name (a link, a pipe, a directory).
inline constexpr const char* RUN_STRANGER_TEXT = "fichier d'un autre utilisateur: ";
inline constexpr const char* RUN_ODD_TEXT = "fichier inattendu: ";

// A file the run wrote, complete under its temporary name.
struct RunFile {
    std::string name;
    long long size;  // the temporary file's size when enrolled, -1 when it was not there
};

// One creation run: opened by run_files_begin, handed to every builder and
// output file that writes for it, and closed by run_files_commit or
// run_files_abandon. A builder handed no run (nullptr) puts each of its
// files in place on its own.
struct CreationRun {
    int open = 0;                   // 1 while open: new files are enrolled rather than put in place
    int failed = 0;                 // 1 once marked failed: its commit replaces nothing
    int error = 0;                  // the first error kept (0 for none): ENOSPC, EFBIG, ...
    std::vector<RunFile> enrolled;  // the files it replaces together
    // What its commit or abandon left in place because it is not the
    // user's own plain file, told as run_files_strangers tells it.
    std::vector<std::string> strangers;
};

// 1 when run is an open run: what is written for it waits for its commit.
inline int run_files_open(const CreationRun* run) { return run && run->open; }
// How many runs of this process are open: 0 once each one begun has been
// committed or abandoned (one left open holds temporary files that only the
// next recovery removes).
int run_files_open_count();

// Recovers what a killed run left (see above), then opens run. 1 when the
// run is open; 0 when the recovery cannot be finished; -1 when a name the
// run writes holds a file that is not the user's own (run_files_strangers
// tells which). On 0 and -1 the run is not open and must not go on.
int run_files_begin(CreationRun& run);
// Enrols name, whose temporary file is complete and synced.
void run_files_enrol(CreationRun& run, const char* name);
// The size a temporary file had when its name was enrolled in run (a file
// the run has just written), or -1 when path is not such a file.
long long run_files_enrolled_size(const CreationRun& run, const char* path);
// Marks an open run as failed (a file it was writing could not be written,
// or one it wrote then could not be read back, or vanished): its commit
// replaces nothing. errnum, when not 0, is kept as the run's error if it has
// none yet. Nothing without an open run.
void run_files_fail(CreationRun* run, int errnum);
// 1 when run is open and was marked failed: what it would still build could
// only be thrown away.
int run_files_failed(const CreationRun* run);
// Keeps errnum as an open run's error if it has none yet (a write that
// failed, whatever the run then does about it).
void run_files_note_error(CreationRun& run, int errnum);
// Puts every enrolled file in place together and closes the run. 1 on
// success (also with nothing enrolled); 0 when the run was marked failed, an
// enrolled temporary file is gone or not the user's own any more, a rename
// is bound to fail (a directory under a name, another user's file in a
// sticky folder: the run's strangers tell it), or the journal cannot be
// written (nothing is replaced and the temporary files are removed); -1
// when renames still fail after it (the journal stays, and the next
// recovery, at the next run or start of the program, finishes the job). The
// run's error tells the cause.
int run_files_commit(CreationRun& run);
// Closes the run without replacing anything: the temporary files go.
void run_files_abandon(CreationRun& run);
// Finishes a commit that a killed run left half done, or removes the stray
// temporary files of a run killed before its commit. 1 when nothing of the
// user's is left to do (names that are not the user's own plain files may
// stand in place: run_files_strangers); 0 when a commit is still half done
// (its journal stays).
int run_files_recover();
// What the last recovery or run start left in place because it is not the
// user's own plain file (a commit's: the run's strangers): one text a name
// ("fichier d'un autre utilisateur: aeroports.commit").
const std::vector<std::string>& run_files_strangers();
// 1 when the user's own journal stands in the folder: a commit is half done.
int run_files_journal_present();
// 1 when anything stands under the journal's name or a temporary name: a
// run is under way, or one was killed, or someone put a file there.
int run_files_temporaries_present();
