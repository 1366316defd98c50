// Shared helpers of the data preparation tests: a scratch directory that the
// test runs in (the builders write fixed names in the current directory),
// whole-file reads and writes, and the fixtures of tests/data.
#pragma once

#include "store/run_files.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// A scratch folder that the test runs in: the current directory while the
// object lives, removed afterwards.
struct ScratchDir : test_support::ScratchFolder {
    ScratchDir() : ScratchFolder("aeroports-data", step_in) {}
};

// The whole content of a file; "<missing>" when it cannot be opened.
inline std::string read_whole_file(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_whole_file(const std::filesystem::path& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
}

// Files of the current directory by name: name -> bytes ("<missing>").
using Files = std::map<std::string, std::string>;

inline Files snapshot(const std::vector<std::string>& names) {
    Files f;
    for (const std::string& n : names) f[n] = read_whole_file(n);
    return f;
}

// Names in the current directory that a run leaves only while it works: its
// temporary files and the journal.
inline std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) out.push_back(n);
        if (n == RUN_JOURNAL_FILE) out.push_back(n);
    }
    return out;
}

// A fixture file of tests/data.
inline std::filesystem::path data_fixture(const char* name) {
    return std::filesystem::path(AEROPORTS_SOURCE_DIR) / "tests" / "data" / name;
}

// The same text with every LF preceded by a CR.
inline std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A station line of the list: the fields at their columns, 83 characters.
inline std::string station_line(const std::string& state, const std::string& name, const std::string& code,
                                const std::string& latitude, const std::string& longitude, const std::string& country) {
    std::string line(83, ' ');
    line.replace(0, state.size(), state);
    line.replace(3, name.size(), name);
    line.replace(20, code.size(), code);
    line.replace(39, latitude.size(), latitude);
    line.replace(47, longitude.size(), longitude);
    line.replace(81, country.size(), country);
    return line;
}

// Every (key, value) pair of an index file, read straight from its bytes
// (header with the root at offset 0, 1024-byte blocks, little-endian 32-bit
// fields, entries packed as child, value, NUL-terminated key), in tree order.
// Fails the test on a structure that does not hold together: a block address
// out of the file, entries overrunning their block, keys out of order, a
// leaf at the wrong depth.
struct IndexPair {
    std::string key;
    int32_t value;
};

namespace data_test_detail {

inline int32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int32_t>(v);
}

inline void walk_block(const std::string& file, int32_t address, int depth, int height, std::vector<IndexPair>& out) {
    ASSERT_LT(depth, height) << "tree deeper than its height";
    ASSERT_GE(address, 0);
    ASSERT_LE(static_cast<size_t>(address) + 1024, file.size()) << "block " << address << " past the end";
    ASSERT_EQ(le32(file, address), address) << "block address word";
    int32_t used = le32(file, address + 4);
    int32_t leftmost = le32(file, address + 8);
    ASSERT_GE(used, 0);
    ASSERT_LE(used, 1012);
    bool leaf = leftmost == -1;
    ASSERT_EQ(leaf, depth == height - 1) << "leaf depth in block " << address;
    if (!leaf) walk_block(file, leftmost, depth + 1, height, out);
    size_t pos = address + 12, end = address + 12 + used;
    while (pos < end) {
        ASSERT_LE(pos + 9, end) << "entry overruns block " << address;
        int32_t child = le32(file, pos);
        int32_t value = le32(file, pos + 4);
        size_t nul = file.find('\0', pos + 8);
        ASSERT_TRUE(nul != std::string::npos && nul < end) << "key without NUL in block " << address;
        std::string key = file.substr(pos + 8, nul - pos - 8);
        if (!out.empty()) {
            ASSERT_LT(out.back().key, key) << "keys out of order in block " << address;
        }
        out.push_back({key, value});
        ASSERT_EQ(child == -1, leaf) << "child of " << key;
        if (!leaf) walk_block(file, child, depth + 1, height, out);
        pos = nul + 1;
    }
}

}  // namespace data_test_detail

inline std::vector<IndexPair> read_index_pairs(const std::filesystem::path& name) {
    std::vector<IndexPair> out;
    std::string file = read_whole_file(name);
    if (file == "<missing>" || file.size() < 1032) {
        ADD_FAILURE() << name << ": missing or shorter than its header";
        return out;
    }
    int32_t height = data_test_detail::le32(file, 1028);
    EXPECT_EQ(data_test_detail::le32(file, 1024), -1) << "free chain of a built index";
    data_test_detail::walk_block(file, 0, 0, height, out);
    return out;
}

// The line (newline included) that starts at offset of a text file, read as
// a lookup reads it: seek, then one read of up to 98 characters.
inline std::string line_at(const std::filesystem::path& name, long offset) {
    FILE* f = std::fopen(name.c_str(), "r");
    if (!f) return "<missing>";
    char buffer[99] = {};
    std::string line;
    if (std::fseek(f, offset, SEEK_SET) == 0 && std::fgets(buffer, sizeof buffer, f)) line = buffer;
    std::fclose(f);
    return line;
}

// The lines of a text file, newlines kept.
inline std::vector<std::string> file_lines(const std::filesystem::path& name) {
    std::vector<std::string> lines;
    std::string text = read_whole_file(name);
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Byte offset of the start of each line of a text file.
inline std::vector<long> line_offsets(const std::filesystem::path& name) {
    std::vector<long> offsets;
    long at = 0;
    for (const std::string& line : file_lines(name)) {
        offsets.push_back(at);
        at += static_cast<long>(line.size());
    }
    return offsets;
}
