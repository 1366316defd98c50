// Support for the index tests: a scratch directory, raw file bytes, a block
// decoder that reads the file format on its own, and a checker that walks a
// whole index file and verifies every invariant of the tree.
#pragma once

#include "console/console_headless.h"
#include "index/index.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace index_test {

// A scratch folder, removed with its files at the end.
struct ScratchDir : test_support::ScratchFolder {
    ScratchDir() : ScratchFolder("aeroports-index") {}
};

inline std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline int32_t le32(const std::vector<unsigned char>& b, size_t at) {
    uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    return static_cast<int32_t>(v);
}

inline void put_le32(std::vector<unsigned char>& b, size_t at, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

struct RawEntry {
    int32_t child;
    int32_t value;
    std::string key;
};

struct RawBlock {
    int32_t address = 0;
    int32_t used = 0;
    int32_t leftmost = 0;
    std::vector<RawEntry> entries;
    bool sound = true;  // every entry parsed inside used
};

// Decodes the block at offset of a file image (0 for the root).
inline RawBlock decode_raw_block(const std::vector<unsigned char>& file, size_t offset) {
    RawBlock b;
    if (offset + 1024 > file.size()) {
        b.sound = false;
        return b;
    }
    b.address = le32(file, offset);
    b.used = le32(file, offset + 4);
    b.leftmost = le32(file, offset + 8);
    if (b.used < 0 || b.used > 1012) {
        b.sound = false;
        return b;
    }
    size_t pos = 0;
    const size_t base = offset + 12;
    while (pos < size_t(b.used)) {
        if (size_t(b.used) - pos < 9) {
            b.sound = false;
            break;
        }
        RawEntry e;
        e.child = le32(file, base + pos);
        e.value = le32(file, base + pos + 4);
        size_t k = base + pos + 8;
        while (k < base + size_t(b.used) && file[k] != 0) e.key.push_back(static_cast<char>(file[k++]));
        if (k >= base + size_t(b.used) || e.key.size() > 99) {
            b.sound = false;
            break;
        }
        pos += e.key.size() + 9;
        b.entries.push_back(e);
    }
    return b;
}

inline std::vector<std::string> keys_of(const RawBlock& b) {
    std::vector<std::string> keys;
    for (const RawEntry& e : b.entries) keys.push_back(e.key);
    return keys;
}

// The result of walking a whole index file.
struct CheckResult {
    std::string error;                                   // empty when every invariant holds
    std::vector<std::pair<std::string, int32_t>> items;  // every entry in key order
    int32_t height = 0;
    size_t blocks = 0;  // blocks after the header
};

namespace detail {

struct Walker {
    const std::vector<unsigned char>& file;
    bool duplicates;
    int32_t height;
    CheckResult& out;
    std::set<int32_t> seen;

    bool fail(const std::string& why) {
        if (out.error.empty()) out.error = why;
        return false;
    }
    bool address_ok(int32_t a) { return a >= 1032 && (a - 1032) % 1024 == 0 && size_t(a) + 1024 <= file.size(); }
    bool in_order(const std::string& a, const std::string& b) {
        int c = std::strcmp(a.c_str(), b.c_str());
        return duplicates ? c <= 0 : c < 0;
    }
    // lo/hi: the bounds the subtree's keys must respect (nullptr: none).
    bool walk(int32_t address, int depth, const std::string* lo, const std::string* hi) {
        std::string where = "block " + std::to_string(address) + ": ";
        if (depth >= 8) return fail(where + "deeper than 8 levels");
        if (address != 0) {
            if (!address_ok(address)) return fail(where + "address outside the file or misaligned");
            if (!seen.insert(address).second) return fail(where + "reached twice");
        }
        RawBlock b = decode_raw_block(file, size_t(address));
        if (!b.sound) return fail(where + "used size or entries malformed");
        if (b.address != address) return fail(where + "address word " + std::to_string(b.address));
        bool leaf = b.leftmost == -1;
        if (leaf && depth != height - 1)
            return fail(where + "leaf at depth " + std::to_string(depth) + " with height " + std::to_string(height));
        if (!leaf && depth >= height - 1) return fail(where + "inner block at leaf depth");
        if (address != 0 && b.entries.empty()) return fail(where + "empty non-root block");
        for (size_t i = 0; i < b.entries.size(); ++i) {
            const RawEntry& e = b.entries[i];
            if (lo && !in_order(*lo, e.key) && !(duplicates && *lo == e.key))
                return fail(where + "key '" + e.key + "' below its lower bound");
            if (hi && !in_order(e.key, *hi) && !(duplicates && *hi == e.key))
                return fail(where + "key '" + e.key + "' above its upper bound");
            if (i > 0 && !in_order(b.entries[i - 1].key, e.key))
                return fail(where + "keys out of order at '" + e.key + "'");
            if (leaf != (e.child == -1)) return fail(where + "child of '" + e.key + "' inconsistent with leftmost");
        }
        if (leaf) {
            for (const RawEntry& e : b.entries) out.items.emplace_back(e.key, e.value);
            return true;
        }
        const std::string* first = b.entries.empty() ? hi : &b.entries[0].key;
        if (!walk(b.leftmost, depth + 1, lo, first)) return false;
        for (size_t i = 0; i < b.entries.size(); ++i) {
            const RawEntry& e = b.entries[i];
            out.items.emplace_back(e.key, e.value);
            const std::string* next = i + 1 < b.entries.size() ? &b.entries[i + 1].key : hi;
            if (!walk(e.child, depth + 1, &e.key, next)) return false;
        }
        return true;
    }
};

}  // namespace detail

// Walks the index file at path: header, free chain empty, every block reached
// exactly once from the root, addresses, used sizes, key order within and
// across blocks, equal leaf depth matching height, no block left unreached.
inline CheckResult check_index_file(const std::string& path, bool duplicates = false) {
    CheckResult out;
    std::vector<unsigned char> file = read_bytes(path);
    if (file.size() < 1032) {
        out.error = "file shorter than the header";
        return out;
    }
    if ((file.size() - 1032) % 1024 != 0) {
        out.error = "file length " + std::to_string(file.size()) + " not header plus whole blocks";
        return out;
    }
    out.blocks = (file.size() - 1032) / 1024;
    if (le32(file, 1024) != -1) out.error = "free chain not empty";
    out.height = le32(file, 1028);
    if (out.height < 1 || out.height > 8) out.error = "height " + std::to_string(out.height);
    if (!out.error.empty()) return out;
    detail::Walker w{file, duplicates, out.height, out, {}};
    if (w.walk(0, 0, nullptr, nullptr) && w.seen.size() != out.blocks)
        out.error = std::to_string(out.blocks - w.seen.size()) + " blocks not reached from the root";
    return out;
}

inline IndexEntry make_entry(const std::string& key, int32_t value = 0) {
    IndexEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.key, key.c_str(), key.size() + 1);
    e.value = value;
    return e;
}

// Runs body in a child process with the headless console and returns its
// exit status and what it wrote on standard error.
struct ChildResult {
    int status = -1;
    std::string err;
};

inline ChildResult run_child(const std::function<void()>& body) {
    ChildResult result;
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return result;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fd[0]);
        dup2(pipe_fd[1], 2);
        close(pipe_fd[1]);
        headless_start();
        body();
        _exit(0);
    }
    close(pipe_fd[1]);
    char buffer[256];
    ssize_t n;
    while ((n = read(pipe_fd[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, size_t(n));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A fatal index error seen by a test: index_set_fatal_hook(throwing_hook)
// turns the error into this exception instead of ending the process.
struct IndexFatalError {
    int message_number;
    long number;
};

[[noreturn]] inline void throwing_hook(int message_number, long number) {
    throw IndexFatalError{message_number, number};
}

}  // namespace index_test
