// The importer's part: the CSV reading and the transliteration of names,
// with the libraries they need (libcsv, ICU), live in a program of their
// own, the importer's program ("aeroports-importateur", installed out of the
// PATH), which is aeroports-cherche with that part. aeroports-cherche loads
// neither library: a command line that needs the part is handed over to that
// program, which runs it in the same process (same arguments, environment,
// standard streams and exit status).
#pragma once

#include "cherche/cherche_stream.h"
#include <string>
#include <vector>

// The program's file name, in its folder.
inline constexpr const char* CHERCHE_IMPORTER_PROGRAM = "aeroports-importateur";

// Whether args (without the program's name) need the importer's part: the
// importer command, or a text beyond ASCII (a name folded as the importer
// folds names). A line that only looks so (such a word as another command's
// argument) is handed over too: the importer's program answers it the same.
bool cherche_needs_importer(const std::vector<std::string>& args);

// Where the importer's program is: from the running program's folder, the
// installed tree's path to it, else that folder itself (the build tree).
// Empty, with error set, when neither holds it.
std::string cherche_importer_path(std::string& error);

// Runs the importer's program in this process's place with argv (argv[0]
// kept). Returns only when it cannot, said on err: CHERCHE_NOT_WRITTEN.
int cherche_hand_to_importer(char** argv, ChercheStream& err);
