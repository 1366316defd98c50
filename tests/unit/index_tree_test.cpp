// Many keys against std::map with the whole-file checker, and the block cache
// shared by several open indexes.
#include "index_test_support.h"

#include "console/console_headless.h"

#include <map>
#include <random>

using namespace index_test;

namespace {

class IndexTree : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
    ScratchDir dir;
};

std::string random_key(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::uniform_int_distribution<int> any_byte(1, 255);
    int k = kind(rng);
    std::string key;
    if (k < 3) {  // the four-character codes and the two-character codes of the data files
        for (int i = 0; i < 4; ++i) key.push_back(char(letter(rng)));
    } else if (k < 5) {
        for (int i = 0; i < 2; ++i) key.push_back(char(letter(rng)));
    } else {
        int n = std::uniform_int_distribution<int>(1, 99)(rng);
        for (int i = 0; i < n; ++i) key.push_back(char(any_byte(rng)));
    }
    return key;
}

// Checks the file and that it holds exactly the map, in order.
void expect_file_matches(const std::string& path, const std::map<std::string, int32_t>& model) {
    CheckResult check = check_index_file(path);
    ASSERT_EQ(check.error, "");
    ASSERT_EQ(check.items.size(), model.size());
    size_t i = 0;
    for (const auto& [key, value] : model) {
        ASSERT_EQ(check.items[i].first, key) << i;
        ASSERT_EQ(check.items[i].second, value) << key;
        ++i;
    }
}

TEST_F(IndexTree, RandomKeysMatchAMapThroughCloseAndReopen) {
    std::mt19937 rng(20240611);
    std::string path = dir.file("diff.idx");
    std::map<std::string, int32_t> model;
    std::vector<std::string> offered;

    IndexHandle h;
    index_create(path.c_str(), h, 0);
    const int total = 30000;
    for (int i = 0; i < total; ++i) {
        std::string key;
        if (!offered.empty() && i % 17 == 0)
            key = offered[std::uniform_int_distribution<size_t>(0, offered.size() - 1)(rng)];
        else
            key = random_key(rng);
        offered.push_back(key);
        IndexEntry e = make_entry(key, i);
        int expected = model.emplace(key, i).second ? 1 : 0;
        ASSERT_EQ(index_add(e, h), expected) << "key #" << i;
        if (i % 7500 == 7499) {  // close, check the whole file, go on in the reopened file
            index_close(h);
            expect_file_matches(path, model);
            if (HasFatalFailure()) return;
            index_open(path.c_str(), h, 0);
        }
    }
    index_close(h);
    expect_file_matches(path, model);
    if (HasFatalFailure()) return;
    EXPECT_GE(check_index_file(path).height, 3);

    index_open(path.c_str(), h, 0);
    for (const auto& [key, value] : model) {
        IndexEntry e = make_entry(key, -5);
        ASSERT_EQ(index_find(e, h), 1) << key;
        ASSERT_EQ(e.value, value) << key;
        ASSERT_EQ(std::string(e.key), key);
    }
    int absent = 0;
    for (int i = 0; i < 2000; ++i) {
        std::string key = random_key(rng);
        if (model.count(key)) continue;
        IndexEntry e = make_entry(key, -5);
        ASSERT_EQ(index_find(e, h), 0) << key;
        ASSERT_EQ(e.value, -5);
        ++absent;
    }
    EXPECT_GT(absent, 1000);
    index_close(h);
}

// The keys AAAA.. in ascending order make a file of many leaves.
std::string code(int i) {
    std::string k = "AAAA";
    for (int p = 3; p >= 0; --p, i /= 26) k[size_t(p)] = char('A' + i % 26);
    return k;
}

void build_codes(const std::string& path, int count, int32_t value_base) {
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    for (int i = 0; i < count; ++i) {
        IndexEntry e = make_entry(code(i), value_base + i);
        index_add(e, h);
    }
    index_close(h);
}

TEST_F(IndexTree, DirtyBlockEvictedByAnotherIndexGoesToItsOwnFile) {
    std::string a_path = dir.file("a.idx");
    std::string b_path = dir.file("b.idx");
    build_codes(a_path, 600, 0);
    build_codes(b_path, 2000, 50000);
    std::vector<unsigned char> b_before = read_bytes(b_path);

    IndexHandle a;
    IndexHandle b;
    index_open(a_path.c_str(), a, 0);
    index_open(b_path.c_str(), b, 0);
    // A key that lands in a leaf of a: that leaf becomes dirty in the cache.
    IndexEntry extra = make_entry(code(100) + "X", 777);
    ASSERT_EQ(index_add(extra, a), 1);
    int32_t leaf = a.path[a.level].block;
    ASSERT_GE(leaf, 1032);
    auto holds_extra = [&](const RawBlock& block) {
        for (const RawEntry& e : block.entries)
            if (e.key == code(100) + "X" && e.value == 777) return true;
        return false;
    };
    ASSERT_FALSE(holds_extra(decode_raw_block(read_bytes(a_path), size_t(leaf))));  // written lazily

    // Lookups spread over b take every slot of the cache in turn.
    for (int i = 0; i < 2000; i += 37) {
        IndexEntry e = make_entry(code(i), 0);
        ASSERT_EQ(index_find(e, b), 1);
        ASSERT_EQ(e.value, 50000 + i);
    }
    // The evicted block is in a's file, at its own address, before a is closed.
    RawBlock written = decode_raw_block(read_bytes(a_path), size_t(leaf));
    EXPECT_EQ(written.address, leaf);
    EXPECT_TRUE(holds_extra(written));
    EXPECT_EQ(read_bytes(b_path), b_before);  // nothing of a went into b

    index_close(b);
    index_close(a);
    EXPECT_EQ(check_index_file(a_path).error, "");
    EXPECT_EQ(read_bytes(b_path), b_before);
}

TEST_F(IndexTree, TwoIndexesBuiltSideBySideShareTheCache) {
    std::string a_path = dir.file("a.idx");
    std::string b_path = dir.file("b.idx");
    std::mt19937 rng(7);
    std::map<std::string, int32_t> ma;
    std::map<std::string, int32_t> mb;
    IndexHandle a;
    IndexHandle b;
    index_create(a_path.c_str(), a, 0);
    index_create(b_path.c_str(), b, 0);
    for (int i = 0; i < 6000; ++i) {
        bool to_a = rng() % 2;
        std::string key = random_key(rng);
        IndexEntry e = make_entry(key, i);
        std::map<std::string, int32_t>& m = to_a ? ma : mb;
        ASSERT_EQ(index_add(e, to_a ? a : b), m.emplace(key, i).second ? 1 : 0);
    }
    index_close(a);
    index_close(b);
    expect_file_matches(a_path, ma);
    expect_file_matches(b_path, mb);
}

TEST_F(IndexTree, ReusedDescriptorNeverGetsStaleBlocks) {
    std::string a_path = dir.file("a.idx");
    std::string b_path = dir.file("b.idx");
    // Same keys, same shape, same block addresses; different values.
    build_codes(a_path, 400, 0);
    build_codes(b_path, 400, 90000);

    IndexHandle a;
    index_open(a_path.c_str(), a, 0);
    for (int i = 0; i < 400; i += 50) {
        IndexEntry e = make_entry(code(i), 0);
        ASSERT_EQ(index_find(e, a), 1);
    }
    int fd = a.fd;
    index_close(a);

    // Opened, then created anew and filled, under the same descriptor number.
    for (int round = 0; round < 2; ++round) {
        IndexHandle b;
        int32_t base = round == 0 ? 90000 : 70000;
        if (round == 0) {
            index_open(b_path.c_str(), b, 0);
        } else {
            index_create(b_path.c_str(), b, 0);
            for (int i = 0; i < 400; ++i) {
                IndexEntry e = make_entry(code(i), base + i);
                ASSERT_EQ(index_add(e, b), 1);
            }
        }
        ASSERT_EQ(b.fd, fd);
        for (int i = 0; i < 400; i += 50) {
            IndexEntry e = make_entry(code(i), -1);
            ASSERT_EQ(index_find(e, b), 1) << code(i);
            EXPECT_EQ(e.value, base + i) << code(i);
        }
        index_close(b);
        fd = b.fd == -1 ? fd : b.fd;
    }
}

}  // namespace
