// What aeroports-cherche tells a user whose folder lacks the station or the
// country list: which list is missing, the command that copies the sample
// lists installed with the programs, and the one that imports the open data
// set, so that each message leads to a step that works.
#pragma once

#include <string>
#include <vector>

// The folder where the sample lists are installed (DATADIR/aeroports of the
// install prefix the programs were built for).
const char* cherche_sample_dir();

// The lists (aeroports_base.txt, pays.txt) that the current folder lacks, in
// that order: those that the creation could not open (input_open.h), a list
// reached through a link that another user could have planted included.
std::vector<std::string> cherche_lists_missing();

// The lines, each ended by "\n", that say how to get the missing lists into
// the current folder: a cp of the sample lists of sample_dir when it holds
// them followed by "aeroports-cherche creer", and the importer of the open
// data set, which creates every file itself (with the installed sample's
// files when sample_dir has them). Empty when nothing is missing.
std::string cherche_lists_advice(const std::vector<std::string>& missing, const std::string& sample_dir);
