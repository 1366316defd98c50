// The queries: airports, states and countries fetched from the text files
// through their indexes, the listings of a state, a country and of every
// airport, the nearest-airport scan, the search by name and the travellers'
// questions. Each file of this folder holds one kind of query; this header
// holds the status that all of them return.
//
// Nothing here touches the console or the windows: each query returns plain
// data and a status, and the screens (search/search_screens.h) or any other
// front end decide what to show. Every query opens the files it needs and
// closes them before it returns; nothing is cached between calls. An index
// file that cannot be opened ends the process (index_fatal), so a front end
// that must not end checks that the files exist first (search_files_missing,
// lookups.h).
//
// Lines are read as the builders read them: at most 98 characters a read, CR
// LF as LF, a last line without its newline as if it had one. A column that
// a short line lacks reads as a blank.
#pragma once

enum QueryStatus {
    QUERY_FOUND = 0,         // the answer is filled in
    QUERY_NOT_FOUND = 1,     // no index holds the key (or the list is empty)
    QUERY_FILE_MISSING = 2,  // the text file that holds the answer cannot be opened
};
