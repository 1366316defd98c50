// aeroports-cherche importer: the open data set's three CSV files read, then
// the station list and the country list written within the creation runs'
// own run of files, so that the lists and every file built from them are
// replaced together.
#pragma once

#include <functional>
#include <ostream>

#include "cherche/cherche_args.h"
#include "cherche/cherche_output.h"
#include "importer/importer.h"

// What an import hands the creation.
struct ChercheLists {
    ImportedLists lists;  // read from the CSV files
    bool build = true;    // false (--sans-creer): the two lists only
};

// Reads the request's three files into lists. CHERCHE_FOUND, or the status
// of a file that is missing or not CSV as described (said on err).
int cherche_import_read(const ChercheRequest& request, ChercheLists& lists, std::ostream& err);

// Writes the two lists into the open run (their temporary files, enrolled).
// 1 done, 0 when either cannot be written.
int cherche_import_write(const ChercheLists& lists);

// The import's report, with the creation's counts (creation null under
// --sans-creer): text, or one JSON document with --json.
void cherche_import_report(std::ostream& out, const ChercheRequest& request, const ChercheLists& lists,
                           const ChercheCreation* creation);
