// A text file builder's source and output: the source read as a text file
// (text_lines.h), the new file written through an output file
// (output_file.h), which replaces the old one only once it is complete.
#pragma once

#include <cstdio>

#include "store/output_file.h"

// A file builder's start: removes a stray temporary file of name, opens the
// source as a text file and creates the output. The source stream, or null
// when either cannot be opened (nothing is then left open). A source that
// cannot be opened is no disk error: only an output that cannot be created
// marks the run failed.
FILE* output_begin(const char* source_name, const char* name, OutputFile& out, CreationRun* run = nullptr);
// A file builder's end: closes the source and commits the output, unless the
// source had a read error (a read error is not the end of the source: the
// file would be cut short), in which case the output is discarded. 1 when the
// new file is in place.
int output_finish(FILE* source, OutputFile& out);
