// The data folder: the folder whose files a program reads and writes (the
// station and country lists, the built files, the lock, the journal, the
// password setting of its owner). It is, in this order, the folder named on
// the command line (-C DIR, as git -C and make -C), the one in the variable
// AEROPORTS_DONNEES, or the current folder. The programs enter it at start,
// so that every file of the set, relative to the current folder, follows.
#pragma once

#include <string>

inline constexpr const char DATA_FOLDER_VARIABLE[] = "AEROPORTS_DONNEES";

// The folder chosen and entered.
struct DataFolder {
    std::string name;    // as given (option or variable); "" for the current folder
    std::string caller;  // the current folder before it was entered, absolute ("" if unknown)
};

// Chooses the folder: option when not null, else the variable when set and
// not empty, else the current folder; then makes it the current folder.
// True with out set; false with problem set (in French, naming the folder)
// when it does not exist, is not a folder or cannot be entered.
bool data_folder_enter(const char* option, DataFolder& out, std::string& problem);

// A path given on the command line, relative to the caller's folder, as it
// reads from the data folder: path itself when absolute or when no other
// folder was entered.
std::string data_folder_caller_path(const DataFolder& folder, const std::string& path);
