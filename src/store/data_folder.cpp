// The data folder chosen and entered (see data_folder.h).
#include "store/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts at 4096 bytes and doubles the buffer while getcwd reports ERANGE, with 2 MiB as the last
// size tried; any other error gives "" at once.
std::string current_folder() {
    std::string buffer(4096, '\0');
    for (;;) {
        // Going through c_str() cuts the text at getcwd's NUL, so the buffer's padding is not
        // returned.
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.c_str();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool data_folder_enter(const char* option, DataFolder& out, std::string& problem) {
    out = DataFolder{};
    const char* variable = std::getenv(DATA_FOLDER_VARIABLE);
    // An empty option still counts as chosen and is refused below, while an empty variable counts
    // as unset.
    const char* chosen = option ? option : (variable && *variable ? variable : nullptr);
    if (!chosen) return true;
    const std::string origin = option ? "" : std::string(" (") + DATA_FOLDER_VARIABLE + ")";
    if (*chosen == '\0') {
        problem = "dossier de donnees vide";
        return false;
    }
    struct stat st;
    if (::stat(chosen, &st) != 0) {
        // Kept first, since building the message may change errno.
        const int err = errno;
        problem = std::string(err == ENOENT || err == ENOTDIR ? "dossier de donnees introuvable : "
                                                              : "dossier de donnees inaccessible : ") +
                  chosen + origin +
                  (err == ENOENT || err == ENOTDIR ? "" : std::string(" (") + std::strerror(err) + ")");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = std::string("le dossier de donnees n'est pas un dossier : ") + chosen + origin;
        return false;
    }
    // Read before chdir, after which getcwd would give the data folder instead.
    const std::string caller = current_folder();
    if (::chdir(chosen) != 0) {
        problem =
            std::string("dossier de donnees inaccessible : ") + chosen + origin + " (" + std::strerror(errno) + ")";
        return false;
    }
    out.name = chosen;
    out.caller = caller;
    return true;
}

std::string data_folder_caller_path(const DataFolder& folder, const std::string& path) {
    // An empty path stays empty; with caller "/a/b", "x.txt" becomes "/a/b/x.txt" and "/x.txt" is
    // unchanged.
    if (folder.name.empty() || folder.caller.empty() || path.empty() || path[0] == '/') return path;
    return folder.caller + "/" + path;
}
