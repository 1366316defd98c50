// aeroports-cherche importer: the open data set's three CSV files read, then
// the station list and the country list written within the creation runs'
// own run of files, so that the lists and every file built from them are
// replaced together.
#pragma once

#include <functional>
#include "cherche/cherche_stream.h"

#include "cherche/cherche_args.h"
#include "cherche/cherche_output.h"
#include "importer/importer.h"

// What an import hands the creation.
struct ChercheLists {
    ImportedLists lists;  // read from the CSV files
    bool build = true;    // false (--sans-creer): the two lists only
};

// Reads the request's three files into lists. CHERCHE_FOUND, or the status
// of a file that is missing (the first of the line that is) or not CSV as
// described (said on err).
int cherche_import_read(const ChercheRequest& request, ChercheLists& lists, ChercheStream& err);

// Writes the two lists into run, open (their temporary files, enrolled).
// 1 done, 0 when either cannot be written.
int cherche_import_write(const ChercheLists& lists, CreationRun& run);

// True when an import that keeps has airports would leave fewer than half
// of the had in place (had -1: none known), which only --force lets through.
bool cherche_import_shrinks(long had, long has);

// The import's report, with the creation's counts (creation null under
// --sans-creer) and the airports the folder had before (-1: no airport
// file): text, or one JSON document with --json.
void cherche_import_report(ChercheStream& out, const ChercheRequest& request, const ChercheLists& lists,
                           const ChercheCreation* creation, long had);
