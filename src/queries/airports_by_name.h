// The search by name: the airports whose name or city holds a text, in file
// order. Like the other queries it touches neither the console nor the
// windows.
#pragma once

#include <string>
#include <vector>

#include "data/airport_line.h"
#include "queries/airport_details.h"
#include "queries/query_status.h"

// The airports of "aeroports.txt" whose trimmed name (airport_name) holds
// text, or, when details holds the airport's details (details_find), whose
// full name or city does, in file order. ASCII letters are compared without
// regard to case; the caller folds a text beyond ASCII as the names were
// folded. An empty text holds in every name. details may be null (the names
// of the airport file alone). QUERY_FILE_MISSING when the file cannot be
// opened, QUERY_NOT_FOUND when no name holds the text.
QueryStatus query_airports_by_name(const char* text, const DetailsFile* details, std::vector<AirportLine>& found);

// The files that the name search and the country names of its answers read
// ("aeroports.txt", "pays.txt", "pays.idx") and that cannot be opened for
// reading, in that order; empty when all are there.
std::vector<std::string> name_search_files_missing();
