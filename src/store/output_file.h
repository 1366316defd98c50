// An output text file that replaces its previous version only once it is
// complete: the lines go to a temporary file beside it ("<name>.tmp"), which
// is written, synced, closed and renamed over the old file, and the folder is
// synced. Every one of those calls goes through the file layer
// (files/file_io.h), so that tests can make any of them fail. Any failure
// along the way leaves the previous file whole and removes the temporary
// file; written for a creation run it also marks the run failed
// (run_files_fail), so that the run replaces none of its files and reports
// a disk error. A temporary file left by an interrupted run is removed when
// the next one starts.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

struct CreationRun;

struct OutputFile {
    int fd = -1;                 // the temporary file, open for writing, or -1
    std::string name;            // the final name
    std::string temp_name;       // name + ".tmp"
    std::vector<char> buffer;    // bytes not yet written to the file
    off_t written = 0;           // bytes written to the file so far
    int failed = 0;              // 1 once a write has failed
    CreationRun* run = nullptr;  // the creation run it is written for, or none
};

// The temporary name that output_open uses for name.
std::string output_temp_name(const char* name);
// The name of a text file that a builder has just written (built: still
// under its temporary name), or of the one in place when it could not.
std::string output_written_name(int built, const char* name);
// Removes a temporary file left over for name, if any.
void output_remove_stray(const char* name);
// Creates the temporary file for name, written for run when not null. 1 on
// success, 0 when it cannot be created.
int output_open(const char* name, OutputFile& out, CreationRun* run = nullptr);
// Writes length bytes of data; a failure is remembered for output_commit.
void output_write(OutputFile& out, const char* data, size_t length);
// Finishes the file and puts it in place of the old one (written for an open
// creation run, leaves it complete under its temporary name and enrols it with the
// run, which replaces all its files together). 1 on success; 0 when
// any write, the sync, the close or the rename failed (the old file is then
// untouched and the temporary file removed).
int output_commit(OutputFile& out);
// Drops the temporary file without touching the old one.
void output_discard(OutputFile& out);
