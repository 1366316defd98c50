// The files of one creation run, replaced all together or not at all.
//
// While a run is open, the text file builders and the index builders leave
// each new file complete and synced under its temporary name "<name>.tmp"
// and enrol it here. At the end of the run run_files_commit puts them all in
// place: it first writes the journal "aeroports.commit" (the names, one a
// line) and syncs it, then renames every temporary file over its name, syncs
// the directory and removes the journal. A run killed at any point leaves
// either no journal (the old files are all still in place; its temporary
// files are stray) or a journal (the new files are all complete; some may
// still wait under their temporary names). run_files_recover, at the start
// of every run and of the program, finishes the second case and cleans the
// first, so that the files are all the old ones or all the new ones.
//
// Recovery removes temporary files, so it runs only under the folder's
// exclusive lock (folder_access.h): never while another process's run is
// still writing them.
#pragma once

// The journal of a commit under way.
inline constexpr const char* RUN_JOURNAL_FILE = "aeroports.commit";

// Recovers what a killed run left (see above), then opens a run. 0 when the
// recovery cannot be finished (the run must then not go on).
int run_files_begin();
// 1 while a run is open: new files are then enrolled rather than put in place.
int run_files_active();
// Enrols name, whose temporary file is complete and synced.
void run_files_enrol(const char* name);
// The size a temporary file had when its name was enrolled in the open run
// (a file this run has just written), or -1 when path is not such a file.
long long run_files_enrolled_size(const char* path);
// Marks the open run as failed (a file it wrote then could not be read
// back, or vanished): its commit replaces nothing. errnum, when not 0, is
// kept as the run's error if it has none yet.
void run_files_fail(int errnum);
// Keeps errnum as the open run's error if it has none yet (a write that
// failed, whatever the run then does about it).
void run_files_note_error(int errnum);
// The first error kept for the last run opened (0 for none): ENOSPC for a
// full disk, EFBIG past the file size limit, and so on.
int run_files_error();
// Puts every enrolled file in place together and closes the run. 1 on
// success (also with nothing enrolled); 0 when the run was marked failed, an
// enrolled temporary file is gone or the journal cannot be written (nothing
// is replaced and the temporary files are removed); -1 when renames
// still fail after it (the journal stays, and the next recovery, at the next
// run or start of the program, finishes the job).
int run_files_commit();
// Closes the run without replacing anything: the temporary files go.
void run_files_abandon();
// Finishes a commit that a killed run left half done, or removes the stray
// temporary files of a run killed before its commit. 1 when nothing is left
// to do; 0 when a commit is still half done (its journal stays), or when the
// journal is not a plain file (it is then left alone).
int run_files_recover();
// 1 when anything stands under the journal's name: a commit is half done.
int run_files_journal_present();
// 1 when a temporary file of a run (or of its journal) stands in the folder:
// a run is under way, or one was killed.
int run_files_temporaries_present();
