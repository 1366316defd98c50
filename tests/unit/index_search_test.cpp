// Searches in blocks whose entries share one size (searched by halves) and in
// blocks of mixed sizes give the answers of the entry-by-entry scan: keys
// present and absent, prefixes and extensions of stored keys, during a build
// and after reopening; a block whose keys are out of order (a damaged file)
// is still searched as the scan would; and a handle that only finds keys
// leaves its file untouched at close.
#include "index_test_support.h"

#include <sys/stat.h>

#include <map>
#include <random>

using namespace index_test;

namespace {

class IndexSearch : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
    ScratchDir dir;
};

// Probes around every stored key: the key, its shorter prefixes, longer
// keys that begin with it, and the keys just before and after it.
std::vector<std::string> probes_around(const std::vector<std::string>& keys) {
    std::vector<std::string> probes = {"", "\x01", "\xff\xff\xff\xff\xff"};
    for (const std::string& k : keys) {
        probes.push_back(k);
        for (size_t n = 1; n < k.size(); ++n) probes.push_back(k.substr(0, n));
        probes.push_back(k + "A");
        probes.push_back(k + "\x01");
        std::string before = k, after = k;
        before.back() = char(before.back() - 1);
        after.back() = char(after.back() + 1);
        probes.push_back(before);
        probes.push_back(after);
    }
    return probes;
}

void expect_answers(IndexHandle& h, const std::map<std::string, int32_t>& stored,
                    const std::vector<std::string>& probes, const char* when) {
    for (const std::string& p : probes) {
        IndexEntry e = make_entry(p, -7);
        auto it = stored.find(p);
        const int found = index_find(e, h);
        ASSERT_EQ(found, it != stored.end() ? 1 : 0) << when << ": key \"" << p << "\"";
        EXPECT_EQ(e.value, it != stored.end() ? it->second : -7) << when << ": key \"" << p << "\"";
    }
}

TEST_F(IndexSearch, KeysOfOneSizeAndOfMixedSizesGiveTheAnswersOfTheScan) {
    struct Case {
        const char* name;
        std::vector<size_t> lengths;  // key lengths drawn from
    };
    const Case cases[] = {
        {"four-byte keys, as the airport codes", {4}},
        {"two-byte keys, as the country codes", {2}},
        {"six-byte keys", {6}},
        {"mixed lengths, one to seven", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        std::map<std::string, int32_t> stored;
        std::vector<std::string> order;
        while (order.size() < 3000) {
            std::string k(c.lengths[random() % c.lengths.size()], 'A');
            for (char& ch : k) ch = char('B' + random() % 20);  // room on both sides for the probes
            if (stored.emplace(k, int32_t(order.size() * 43)).second) order.push_back(k);
            if (c.lengths.size() == 1 && c.lengths[0] == 2 && stored.size() == 400) break;  // 20 x 20 keys at most
        }
        const std::string path = dir.file("recherche.idx");
        IndexHandle h;
        index_create(path.c_str(), h, 0);
        for (const std::string& k : order) {
            IndexEntry e = make_entry(k, stored[k]);
            ASSERT_EQ(index_add(e, h), 1);
        }
        const std::vector<std::string> probes = probes_around(order);
        expect_answers(h, stored, probes, "during the build");
        index_close(h);
        ASSERT_EQ(check_index_file(path).error, "");
        index_open(path.c_str(), h, 0);
        expect_answers(h, stored, probes, "after reopening");
        index_close(h);
    }
}

// The value that the descent of the scan finds for key in a file image: in
// each block from the root, the first entry with an equal key answers; else
// the search goes down after the last smaller entry. -1 when none is equal.
int32_t scan_find(const std::vector<unsigned char>& file, const std::string& key) {
    size_t offset = 0;
    for (int depth = 0; depth < 8; ++depth) {
        RawBlock b = decode_raw_block(file, offset);
        int32_t next = b.leftmost;
        for (const RawEntry& e : b.entries) {
            if (e.key == key) return e.value;
            if (key < e.key) break;
            next = e.child;
        }
        if (next < 0) return -1;
        offset = size_t(next);
    }
    return -1;
}

TEST_F(IndexSearch, EqualKeysAreFoundWhereTheScanFindsThem) {
    const std::string path = dir.file("doubles.idx");
    IndexHandle h;
    index_create(path.c_str(), h, 1);
    // Enough copies of a few keys to fill blocks of one entry size and
    // to send copies up into the inner blocks.
    const char* keys[] = {"KAAA", "KBBB", "KCCC", "KDDD"};
    for (int round = 0; round < 300; ++round)
        for (int i = 0; i < 4; ++i) {
            IndexEntry e = make_entry(keys[i], round * 4 + i);
            ASSERT_EQ(index_add(e, h), 1);
        }
    index_close(h);
    ASSERT_EQ(check_index_file(path, true).error, "");
    const std::vector<unsigned char> bytes = read_bytes(path);
    index_open(path.c_str(), h, 1);
    for (const char* k : keys) {
        IndexEntry e = make_entry(k);
        ASSERT_EQ(index_find(e, h), 1);
        EXPECT_EQ(e.value, scan_find(bytes, k)) << k;
    }
    index_close(h);
}

TEST_F(IndexSearch, ARootWhoseKeysAreOutOfOrderIsSearchedAsTheScanSearchesIt) {
    const std::string path = dir.file("desordre.idx");
    {
        IndexHandle h;
        index_create(path.c_str(), h, 0);
        int32_t v = 1;
        for (const char* k : {"AAAA", "BBBB", "CCCC", "DDDD"}) {
            IndexEntry e = make_entry(k, v++);
            ASSERT_EQ(index_add(e, h), 1);
        }
        index_close(h);
    }
    // The root's entries rewritten as CCCC, AAAA, BBBB, DDDD: each entry
    // sound, the order broken. The scan stops at CCCC for AAAA and BBBB.
    std::vector<unsigned char> bytes = read_bytes(path);
    RawBlock root = decode_raw_block(bytes, 0);
    ASSERT_EQ(root.entries.size(), 4u);
    const int order[] = {2, 0, 1, 3};
    for (int i = 0; i < 4; ++i) {
        const RawEntry& e = root.entries[size_t(order[i])];
        put_le32(bytes, 12 + 13 * size_t(i), e.child);
        put_le32(bytes, 12 + 13 * size_t(i) + 4, e.value);
        std::memcpy(&bytes[12 + 13 * size_t(i) + 8], e.key.c_str(), 5);
    }
    write_bytes(path, bytes);
    IndexHandle h;
    index_open(path.c_str(), h, 0);
    struct Probe {
        const char* key;
        int found;
    };
    for (const Probe& p : {Probe{"AAAA", 0}, Probe{"BBBB", 0}, Probe{"CCCC", 1}, Probe{"DDDD", 1}}) {
        IndexEntry e = make_entry(p.key);
        EXPECT_EQ(index_find(e, h), p.found) << p.key;
    }
    index_close(h);
}

TEST_F(IndexSearch, AHandleThatOnlyFindsLeavesItsFileUntouched) {
    const std::string path = dir.file("lecture.idx");
    {
        IndexHandle h;
        index_create(path.c_str(), h, 0);
        for (int i = 0; i < 500; ++i) {
            IndexEntry e = make_entry("K" + std::to_string(1000 + i), i);
            index_add(e, h);
        }
        index_close(h);
    }
    auto modified_at = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const std::vector<unsigned char> bytes = read_bytes(path);
    const auto before = modified_at();
    IndexHandle h;
    index_open(path.c_str(), h, 0);
    for (int i = 0; i < 500; i += 7) {
        IndexEntry e = make_entry("K" + std::to_string(1000 + i));
        ASSERT_EQ(index_find(e, h), 1);
    }
    IndexEntry present = make_entry("K1000", 5);
    EXPECT_EQ(index_add(present, h), 0);  // refused: nothing changes either
    index_close(h);
    EXPECT_EQ(read_bytes(path), bytes);
    EXPECT_EQ(modified_at(), before) << "the file was written";

    // An insertion writes the header back.
    index_open(path.c_str(), h, 0);
    IndexEntry added = make_entry("K9999", 9);
    ASSERT_EQ(index_add(added, h), 1);
    index_close(h);
    EXPECT_NE(modified_at(), before);
    EXPECT_EQ(check_index_file(path).error, "");
}

}  // namespace
