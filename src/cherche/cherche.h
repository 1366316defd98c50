// aeroports-cherche: the searches and the creation runs from the shell, on
// the files of the current folder, through the same queries and builders as
// the screens.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cherche/cherche_stream.h"

// Exit statuses.
constexpr int CHERCHE_FOUND = 0;         // the answer was printed
constexpr int CHERCHE_NOT_FOUND = 1;     // no airport, country or state answers
constexpr int CHERCHE_USAGE = 2;         // the command line is not a valid use
constexpr int CHERCHE_FILE_MISSING = 3;  // a data file (or an index) is missing
constexpr int CHERCHE_NOT_WRITTEN = 4;   // a file could not be written or an index read, or another failure

// Runs the command line args (without the program's name): the answer on
// out, the messages on err. Returns the exit status. A search checks that
// every file it reads is there before it opens any index; nothing but creer
// writes a file.
int cherche_run(const std::vector<std::string>& args, ChercheStream& out, ChercheStream& err);
// The same onto ostreams (each piece written as it comes).
int cherche_run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
const char* cherche_usage();
