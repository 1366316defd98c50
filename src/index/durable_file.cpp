// The durable-file helpers (see durable_file.h).
#include "index/durable_file.h"

#include "index/index_io.h"

#include <fcntl.h>

std::string durable_temp_name(const std::string& name) { return name + DURABLE_TEMP_SUFFIX; }

std::string durable_folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/pays.txt" would give substr(0, 0), an empty path that cannot be opened.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool durable_sync_folder(const std::string& folder) {
    const int fd = index_io_open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = index_io_fsync(fd) == 0;
    // The close runs even after a failed sync, so the descriptor is not leaked; either failure
    // alone makes the result false.
    if (index_io_close(fd) != 0) ok = false;
    return ok;
}
