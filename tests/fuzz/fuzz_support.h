// Shared by the fuzz targets that work on data files: a scratch folder of
// their own, a fatal index error turned into an exception, whole-file writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

// A fatal index error, thrown by stop_hook instead of ending the process.
struct FatalStop {
    int message_number;
};

[[noreturn]] inline void stop_hook(int message_number, long number) {
    std::fprintf(stderr, "fatal index error %d at %ld\n", message_number, number);
    throw FatalStop{message_number};
}

// Makes a folder of its own in memory (fsync costs nothing there) the
// current one, once; it goes at exit. name tells the targets' folders apart.
inline void enter_scratch(const char* name) {
    static bool done = false;
    if (done) return;
    done = true;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static std::string made;
    made = std::string(base) + "/" + name + "_" + std::to_string(getpid());
    mkdir(made.c_str(), 0700);
    if (chdir(made.c_str()) != 0) std::abort();
    std::atexit([] { std::filesystem::remove_all(made); });
}

inline void write_file(const char* name, const std::string& bytes) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace fuzz
