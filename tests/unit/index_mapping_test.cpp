// Files under construction are reached through a shared mapping: the bytes
// after close are those that pwrite gives, blocks evicted by other indexes
// reach the temporary file at their address, more builds than the mapping
// table holds fall back to pwrite, and a file size limit is a write error
// at the same write as without the mapping, never a signal.
#include "index_test_support.h"

#include "console/console_headless.h"
#include "files/file_io.h"

#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace index_test;

namespace {

class IndexMapping : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        file_io_reset();
        file_io_use_mapping(true);
    }
    void TearDown() override { file_io_use_mapping(true); }
    ScratchDir dir;
};

std::string code(int i) {
    std::string k = "AAAA";
    for (int p = 3; p >= 0; --p, i /= 26) k[size_t(p)] = char('A' + i % 26);
    return k;
}

// The file of the ith index of a build.
std::string index_name(int i) { return std::string("m").append(std::to_string(i)).append(".idx"); }

// A build that adds its keys to one or more indexes created side by side.
struct Build {
    const char* name;
    int indexes;
    int duplicates;
    std::function<std::vector<std::string>()> keys;
};

// Builds the indexes in dir, key i going to index i % count, and returns their bytes.
std::vector<std::vector<unsigned char>> run_build(const ScratchDir& dir, const Build& b, bool mapped) {
    file_io_use_mapping(mapped);
    std::vector<std::string> keys = b.keys();
    std::vector<IndexHandle> handles(size_t(b.indexes));
    for (int i = 0; i < b.indexes; ++i) index_create(dir.file(index_name(i)).c_str(), handles[size_t(i)], b.duplicates);
    for (size_t i = 0; i < keys.size(); ++i) {
        IndexEntry e = make_entry(keys[i], int32_t(i * 44));
        index_add(e, handles[i % size_t(b.indexes)]);
    }
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < b.indexes; ++i) {
        index_close(handles[size_t(i)]);
        std::string path = dir.file(index_name(i));
        EXPECT_EQ(check_index_file(path, b.duplicates != 0).error, "") << path;
        out.push_back(read_bytes(path));
    }
    return out;
}

std::vector<std::string> random_keys(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        size_t n = 1 + rng() % 99;
        std::string k;
        for (size_t j = 0; j < n; ++j) k.push_back(char('!' + rng() % 90));
        keys.push_back(k);
        if (i % 13 == 0) keys.push_back(keys[rng() % keys.size()]);  // some repeated
    }
    return keys;
}

TEST_F(IndexMapping, MappedBuildsGiveTheBytesThatWritesGive) {
    const std::vector<Build> builds = {
        {"empty index", 1, 0, [] { return std::vector<std::string>{}; }},
        {"one block", 1, 0,
         [] {
             return std::vector<std::string>{"ABCD", "AB", "ZZZZ"};
         }},
        {"codes in order", 1, 0,
         [] {
             std::vector<std::string> k;
             for (int i = 0; i < 20000; ++i) k.push_back(code(i));
             return k;
         }},
        {"random keys, several pieces", 1, 0, [] { return random_keys(3, 12000); }},
        {"random keys with duplicates", 1, 1, [] { return random_keys(5, 6000); }},
        {"three indexes evicting each other", 3, 0, [] { return random_keys(9, 9000); }},
        {"more indexes than the mapping table", 20, 0, [] { return random_keys(11, 8000); }},
    };
    for (const Build& b : builds) {
        SCOPED_TRACE(b.name);
        std::vector<std::vector<unsigned char>> written = run_build(dir, b, false);
        std::vector<std::vector<unsigned char>> mapped = run_build(dir, b, true);
        ASSERT_EQ(written.size(), mapped.size());
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_GE(written[i].size(), 1032u);
            EXPECT_TRUE(written[i] == mapped[i]) << "index " << i << ": " << written[i].size() << " bytes written, "
                                                 << mapped[i].size() << " bytes mapped";
        }
        for (int i = 0; i < b.indexes; ++i) EXPECT_FALSE(file_exists(dir.file(index_name(i) + ".tmp")));
    }
}

TEST_F(IndexMapping, DirtyBlockOfABuildEvictedByAnotherIndexReachesItsTemporaryFile) {
    std::string a_path = dir.file("a.idx");
    std::string b_path = dir.file("b.idx");
    {
        IndexHandle b;
        index_create(b_path.c_str(), b, 0);
        for (int i = 0; i < 2000; ++i) {
            IndexEntry e = make_entry(code(i), 50000 + i);
            index_add(e, b);
        }
        index_close(b);
    }
    std::vector<unsigned char> b_before = read_bytes(b_path);

    IndexHandle a;
    index_create(a_path.c_str(), a, 0);
    for (int i = 0; i < 600; ++i) {
        IndexEntry e = make_entry(code(i), i);
        index_add(e, a);
    }
    IndexEntry extra = make_entry(code(100) + "X", 777);
    ASSERT_EQ(index_add(extra, a), 1);
    int32_t leaf = a.path[a.level].block;
    ASSERT_GE(leaf, 1032);
    auto holds_extra = [&](const std::vector<unsigned char>& file) {
        for (const RawEntry& e : decode_raw_block(file, size_t(leaf)).entries)
            if (e.key == code(100) + "X" && e.value == 777) return true;
        return false;
    };
    const std::string temp = a_path + ".tmp";
    ASSERT_FALSE(holds_extra(read_bytes(temp)));  // still only in the cache

    IndexHandle b;
    index_open(b_path.c_str(), b, 0);
    for (int i = 0; i < 2000; i += 37) {
        IndexEntry e = make_entry(code(i), 0);
        ASSERT_EQ(index_find(e, b), 1);
        ASSERT_EQ(e.value, 50000 + i);
    }
    // Lookups take the first eight slots only, where a build's block may or
    // may not stand; a build of another index goes round every slot.
    {
        IndexHandle c;
        index_create(dir.file("c.idx").c_str(), c, 0);
        for (int i = 0; i < 12000; ++i) {
            IndexEntry e = make_entry(code(i) + std::string(95, '-'), i);
            index_add(e, c);
        }
        index_close(c);
    }
    // Read through the file, not the mapping: the evicted block is there.
    std::vector<unsigned char> now = read_bytes(temp);
    EXPECT_EQ(decode_raw_block(now, size_t(leaf)).address, leaf);
    EXPECT_TRUE(holds_extra(now));
    EXPECT_FALSE(file_exists(a_path));  // nothing replaced before close
    index_close(b);
    EXPECT_EQ(read_bytes(b_path), b_before);

    index_close(a);
    CheckResult r = check_index_file(a_path);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.items.size(), 601u);
    EXPECT_FALSE(file_exists(temp));
}

TEST_F(IndexMapping, FileSizeLimitIsAWriteErrorAndThePreviousIndexStays) {
    // Keys of 99 bytes fill about 1.4 MB; the limit stops the build half-way.
    std::vector<std::string> keys;
    for (int i = 0; i < 10000; ++i) keys.push_back(code(i * 7) + std::string(95, '-'));
    std::string path = dir.file("aeroportsOACI.idx");
    {
        IndexHandle h;
        index_create(path.c_str(), h, 0);
        for (int i = 0; i < 100; ++i) {
            IndexEntry e = make_entry(keys[size_t(i)], i);
            index_add(e, h);
        }
        index_close(h);
    }
    std::vector<unsigned char> old_bytes = read_bytes(path);
    const std::string head = "\n  ERROR WHILE WRITING FILE - Record Number ";

    std::vector<long> offsets;
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "written");
        ChildResult r = run_child([&] {
            file_io_use_mapping(mapped);
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {600000, 600000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
            IndexHandle h;
            index_create(path.c_str(), h, 0);
            for (size_t i = 0; i < keys.size(); ++i) {
                IndexEntry e = make_entry(keys[i], int32_t(i));
                index_add(e, h);
            }
            index_close(h);
        });
        EXPECT_EQ(r.status, 1) << r.err;  // not a signal
        ASSERT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
        long at = std::atol(r.err.c_str() + head.size());
        // The block write that crosses the limit: no earlier with the mapping.
        EXPECT_GT(at, 600000 - 1024) << r.err;
        EXPECT_LE(at, 600000) << r.err;
        offsets.push_back(at);
        EXPECT_EQ(read_bytes(path), old_bytes);
    }
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], offsets[1]);
}

}  // namespace
