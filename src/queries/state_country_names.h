// The names of states and countries, from "etats.txt" and "pays.txt" through
// their indexes: one lookup that opens and closes both files, or a text file
// and its index held open across several lookups of one query (the names of
// a listing's headings), each lookup giving the same answer as a lookup that
// opens and closes both.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "data/text_lines.h"
#include "index/index.h"
#include "queries/query_status.h"

// The state's name (at most 18 characters). name is empty unless found.
// QUERY_FILE_MISSING when "etats.txt" cannot be opened.
QueryStatus query_state_name(const char* state, const char* country, std::string& name);
// The country's name: its "pays.txt" line without the blank, the code and
// the newline (empty for a line of 3 characters or fewer). name is empty
// unless found. QUERY_FILE_MISSING when "pays.txt" cannot be opened.
QueryStatus query_country_name(const char* code, std::string& name);

// --- Files held open -------------------------------------------------------

struct NameFiles {
    const char* text_name;                              // "etats.txt" or "pays.txt"
    const char* index_name;                             // "etats.idx" or "pays.idx"
    int key_length;                                     // 4 or 2
    void (*line_key)(const TextLine& line, char* key);  // the key of a line, as its index holds it
    FILE* text;                                         // open text file, null before the first lookup or when missing
    std::unique_ptr<IndexHandle> index;                 // open index, with text
    bool tried;                                         // the files have been opened (or found missing)
};

NameFiles state_name_files();
NameFiles country_name_files();

// Reads into line the text file's line that the index gives for key (its
// first key_length characters). QUERY_FILE_MISSING when the text file cannot
// be opened; the index is opened with the text file, on the first lookup.
// QUERY_NOT_FOUND too when the line at the stored offset does not carry the
// key (the text file was edited after its index was built): another line's
// name is never given for the key.
QueryStatus name_files_line(NameFiles& files, const char* key, TextLine& line);
// Closes what is open.
void name_files_close(NameFiles& files);

// The names, through files held open.
QueryStatus state_name_from(NameFiles& files, const char* state, const char* country, std::string& name);
QueryStatus country_name_from(NameFiles& files, const char* code, std::string& name);
