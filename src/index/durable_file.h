// The durable-file helpers that every writer of the program shares: the
// index files, the text builders' output, the creation runs' journal and the
// password setting. A file is written whole under its temporary name, synced,
// renamed over its name, and the folder that holds it is synced so that the
// rename survives a power loss. The folder sync goes through index_io, so
// that tests can make it fail like any other file operation.
#pragma once

#include <string>

// What a name gets to become its temporary name.
inline constexpr const char DURABLE_TEMP_SUFFIX[] = ".tmp";

// The temporary name of name: name + ".tmp".
std::string durable_temp_name(const std::string& name);

// The folder that holds path: "." for a plain name, "/" for a name at the
// root, else everything before the last '/'.
std::string durable_folder_of(const std::string& path);

// Syncs the folder, making the renames done in it durable. false when it
// cannot be opened, synced or closed (some file systems refuse a folder
// sync); a rename done before stays done either way.
bool durable_sync_folder(const std::string& folder);
