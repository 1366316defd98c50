// Opens arbitrary bytes as an index file, finds keys in it and adds a few:
// a damaged or foreign file must end in the fatal read error, never in an
// access outside a block.
#include "index/index.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct FatalStop {};

[[noreturn]] void stop_hook(int, long) { throw FatalStop{}; }

std::string scratch_path() {
    static std::string path = "/tmp/fuzz_index_" + std::to_string(getpid()) + ".idx";
    return path;
}

IndexEntry entry_of(const char* key, size_t n, int32_t value) {
    IndexEntry e;
    std::memset(&e, 0, sizeof e);
    if (n > 99) n = 99;
    std::memcpy(e.key, key, n);
    e.key[n] = '\0';
    e.value = value;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    index_set_fatal_hook(stop_hook);
    const std::string path = scratch_path();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Keys to look for: a few fixed ones and slices of the input itself, so
    // that keys stored in the file are met and followed down.
    static const char* const fixed[] = {"", "A", "LFPG", "ZZZZ", "AB", "\xff\xff"};
    IndexHandle h;
    try {
        index_open(path.c_str(), h, size % 2);
        for (const char* k : fixed) {
            IndexEntry e = entry_of(k, std::strlen(k), 1);
            index_find(e, h);
        }
        for (size_t at = 1032; at + 8 < size && at < 1032 + 64 * 1024; at += 509) {
            const char* k = reinterpret_cast<const char*>(data + at);
            size_t n = strnlen(k, size - at);
            IndexEntry e = entry_of(k, n, 2);
            index_find(e, h);
        }
        for (int i = 0; i < 40; ++i) {
            char key[8];
            int n = std::snprintf(key, sizeof key, "K%03d", (i * 37) % 200);
            IndexEntry e = entry_of(key, size_t(n), i);
            index_add(e, h);
            index_find(e, h);
        }
        index_close(h);
    } catch (const FatalStop&) {
        // The module released the file before the hook ran.
    }
    return 0;
}
