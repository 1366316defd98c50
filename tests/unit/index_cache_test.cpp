// The block cache's victim choice and the order of its write-backs, the
// writes of a split and of a close with the record numbers of their failures,
// allocation from the free chain, and where equal keys go.
#include "index_test_support.h"

#include "console/console_headless.h"
#include "files/file_io.h"

using namespace index_test;

namespace {

std::string code(int i) {  // AAAA, AAAB, ... in ascending order
    std::string k = "AAAA";
    for (int p = 3; p >= 0; --p, i /= 26) k[size_t(p)] = char('A' + i % 26);
    return k;
}

void build_codes(const std::string& path, int count, int duplicates = 0) {
    IndexHandle h;
    index_create(path.c_str(), h, duplicates);
    for (int i = 0; i < count; ++i) {
        IndexEntry e = make_entry(code(i), 1000 + i);
        index_add(e, h);
    }
    index_close(h);
}

bool holds(const RawBlock& block, const std::string& key, int32_t value) {
    for (const RawEntry& e : block.entries)
        if (e.key == key && e.value == value) return true;
    return false;
}

class IndexCache : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        file_io_reset();
        file_io_use_mapping(true);
        // A tree of height 2: the root and about fifteen leaves. leaf[0] is
        // the root's leftmost, leaf[i + 1] the child of root entry i, and
        // the key of root entry i followed by more letters lands in leaf[i + 1].
        pristine = dir.file("modele.idx");
        build_codes(pristine, 600);
        bytes = read_bytes(pristine);
        RawBlock root = decode_raw_block(bytes, 0);
        ASSERT_EQ(le32(bytes, 1028), 2);
        ASSERT_GE(root.entries.size(), 12u);
        leaf.push_back(root.leftmost);
        for (const RawEntry& e : root.entries) {
            leaf.push_back(e.child);
            separator.push_back(e.key);
        }
        path = dir.file("aeroportsOACI.idx");
        write_bytes(path, bytes);
    }
    void TearDown() override {
        index_set_fatal_hook(nullptr);
        file_io_reset();
        file_io_use_mapping(true);
    }
    RawBlock on_disk(int i) { return decode_raw_block(read_bytes(path), size_t(leaf[size_t(i)])); }
    // A key that sorts into leaf[i], i >= 1.
    std::string into(int i, const std::string& tail) { return separator[size_t(i - 1)] + tail; }

    ScratchDir dir;
    std::string pristine;
    std::string path;
    std::vector<unsigned char> bytes;
    std::vector<int32_t> leaf;
    std::vector<std::string> separator;
};

// The victim is the slot after the one found or loaded last: a hit moves the
// round robin, so the dirty block loaded just after the hit block goes first.
TEST_F(IndexCache, VictimIsTheSlotAfterTheOneUsedLast) {
    IndexHandle h;
    index_open(path.c_str(), h, 0);  // leaf[0] in slot s
    IndexEntry a = make_entry(into(3, "X"), 31);
    IndexEntry b = make_entry(into(5, "X"), 51);
    IndexEntry c = make_entry(into(7, "X"), 71);
    ASSERT_EQ(index_add(a, h), 1);       // leaf[3] in slot s+1, dirty
    ASSERT_EQ(index_add(b, h), 1);       // leaf[5] in slot s+2, dirty
    ASSERT_EQ(index_add(c, h), 1);       // leaf[7] in slot s+3, dirty
    EXPECT_EQ(read_bytes(path), bytes);  // nothing written yet

    IndexEntry again = make_entry(into(3, "X"));
    ASSERT_EQ(index_find(again, h), 1);  // a hit in slot s+1
    EXPECT_EQ(again.value, 31);
    IndexEntry absent = make_entry(into(9, "Y"));
    ASSERT_EQ(index_find(absent, h), 0);  // leaf[9] takes slot s+2
    EXPECT_FALSE(holds(on_disk(3), into(3, "X"), 31));
    EXPECT_TRUE(holds(on_disk(5), into(5, "X"), 51));
    EXPECT_FALSE(holds(on_disk(7), into(7, "X"), 71));

    absent = make_entry(into(10, "Y"));
    ASSERT_EQ(index_find(absent, h), 0);  // leaf[10] takes slot s+3
    EXPECT_FALSE(holds(on_disk(3), into(3, "X"), 31));
    EXPECT_TRUE(holds(on_disk(7), into(7, "X"), 71));

    index_close(h);
    EXPECT_TRUE(holds(on_disk(3), into(3, "X"), 31));
    EXPECT_EQ(check_index_file(path).error, "");
}

// A leaf split first writes back the dirty victim of its new block's slot,
// then the new block at the end of the file; the left half stays dirty in
// its slot. A failure of either write names the offset of that write.
TEST_F(IndexCache, SplitWritesTheVictimThenTheNewBlock) {
    index_set_fatal_hook(throwing_hook);
    const int32_t end = int32_t(bytes.size());
    for (long nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE("fault at call " + std::to_string(nth));
        write_bytes(path, bytes);
        file_io_reset();
        IndexHandle h;
        index_open(path.c_str(), h, 0);  // leaf[0] in slot s
        IndexEntry a = make_entry(into(3, "A"), 1);
        IndexEntry b = make_entry(into(5, "B"), 2);
        ASSERT_EQ(index_add(a, h), 1);  // leaf[3] in slot s+1
        ASSERT_EQ(index_add(b, h), 1);  // leaf[5] in slot s+2
        // Long keys into leaf[3] (hits in slot s+1) until one more overflows it.
        int used = on_disk(3).used + int(into(3, "A").size()) + 9;
        int n = 0;
        auto long_key = [&](int i) { return into(3, "L" + std::to_string(100 + i) + std::string(90, 'q')); };
        for (; used + int(long_key(n).size()) + 9 <= 1012; ++n) {
            IndexEntry e = make_entry(long_key(n), 10 + n);
            ASSERT_EQ(index_add(e, h), 1);
            used += int(long_key(n).size()) + 9;
        }
        ASSERT_EQ(read_bytes(path), bytes);
        file_io_inject(nth, FileIoFault::fail_once);
        IndexEntry last = make_entry(long_key(n), 10 + n);
        try {
            ASSERT_EQ(index_add(last, h), 1);
            ASSERT_EQ(nth, 3) << "no write failed";
            EXPECT_EQ(file_io_calls(), 2);
            EXPECT_TRUE(holds(on_disk(5), into(5, "B"), 2));   // the victim, written back
            EXPECT_FALSE(holds(on_disk(3), into(3, "A"), 1));  // the left half, still dirty
            std::vector<unsigned char> now = read_bytes(path);
            ASSERT_EQ(now.size(), size_t(end) + 1024);
            RawBlock right = decode_raw_block(now, size_t(end));
            EXPECT_EQ(right.address, end);
            EXPECT_EQ(right.leftmost, -1);
            RawBlock original = decode_raw_block(bytes, size_t(leaf[3]));
            ASSERT_FALSE(right.entries.empty());
            EXPECT_EQ(right.entries.back().key, original.entries.back().key);
            file_io_reset();
            index_close(h);
            EXPECT_EQ(check_index_file(path).error, "");
        } catch (const IndexFatalError& e) {
            EXPECT_EQ(e.message_number, 2);
            EXPECT_EQ(e.number, nth == 1 ? long(leaf[5]) : long(end));
            EXPECT_LT(nth, 3);
        }
    }
}

// The root split of a new file writes the right half at 1032, then the left
// half at 2056; the new root waits for the header at close.
TEST_F(IndexCache, RootSplitWritesTheRightHalfThenTheLeftHalf) {
    index_set_fatal_hook(throwing_hook);
    file_io_use_mapping(false);  // every block write is a counted call
    for (long nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE("fault at call " + std::to_string(nth));
        std::string built = dir.file("neuf.idx");
        IndexHandle h;
        index_create(built.c_str(), h, 0);
        for (int i = 0; i < 77; ++i) {
            IndexEntry e = make_entry(code(i), i);
            ASSERT_EQ(index_add(e, h), 1);
        }
        file_io_inject(nth, FileIoFault::fail_once);
        IndexEntry e = make_entry(code(77), 77);
        try {
            ASSERT_EQ(index_add(e, h), 1);
            ASSERT_EQ(nth, 3) << "no write failed";
            EXPECT_EQ(file_io_calls(), 2);
            file_io_reset();
            index_close(h);
            EXPECT_EQ(check_index_file(built).error, "");
        } catch (const IndexFatalError& err) {
            EXPECT_EQ(err.message_number, 2);
            EXPECT_EQ(err.number, nth == 1 ? 1032 : 2056);
            EXPECT_LT(nth, 3);
            EXPECT_FALSE(file_exists(built + ".tmp"));
        }
    }
}

// Close writes the header first, then the dirty blocks, then closes the
// descriptor; each failure has its own record number.
TEST_F(IndexCache, CloseWritesTheHeaderThenTheDirtyBlocks) {
    index_set_fatal_hook(throwing_hook);
    struct Case {
        long nth;
        long number;  // -1: close completes
    };
    const Case cases[] = {{1, 0}, {2, leaf[4]}, {3, 0}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("fault at call " + std::to_string(c.nth));
        write_bytes(path, bytes);
        IndexHandle h;
        index_open(path.c_str(), h, 0);
        IndexEntry e = make_entry(into(4, "X"), 44);
        ASSERT_EQ(index_add(e, h), 1);
        file_io_inject(c.nth, FileIoFault::fail_once);
        try {
            index_close(h);
            EXPECT_EQ(c.number, -1);
            EXPECT_EQ(file_io_calls(), 3);
            EXPECT_TRUE(holds(on_disk(4), into(4, "X"), 44));
        } catch (const IndexFatalError& err) {
            EXPECT_EQ(err.message_number, 2);
            EXPECT_EQ(err.number, c.number);
        }
        file_io_reset();
    }
}

// A failed or short read names the offset it was asked for: 0 for the
// header at open, the block's address for a block that the cache misses.
TEST_F(IndexCache, ReadFailuresNameTheOffsetRead) {
    index_set_fatal_hook(throwing_hook);
    struct Case {
        const char* name;
        bool at_open;  // the fault strikes index_open, else a lookup of leaf[9]
        long nth;
        FileIoFault kind;
        int message_number;
        long number;  // -2: leaf[9]
    };
    const Case cases[] = {
        {"open itself", true, 1, FileIoFault::fail_once, 0, 0},
        {"header read", true, 2, FileIoFault::fail_once, 1, 0},
        {"header read short", true, 2, FileIoFault::short_write, 1, 0},
        {"block read", false, 1, FileIoFault::fail_once, 1, -2},
        {"block read short", false, 1, FileIoFault::short_write, 1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexHandle h;
        try {
            if (c.at_open) file_io_inject(c.nth, c.kind);
            index_open(path.c_str(), h, 0);
            if (!c.at_open) file_io_inject(c.nth, c.kind);
            IndexEntry e = make_entry(into(9, "Y"));
            index_find(e, h);
            FAIL() << "no read failed";
        } catch (const IndexFatalError& err) {
            EXPECT_EQ(err.message_number, c.message_number);
            EXPECT_EQ(err.number, c.number == -2 ? long(leaf[9]) : c.number);
        }
        file_io_reset();
    }
}

// Allocation takes the blocks of the free chain in chain order before it
// grows the file, and follows each block's address word to the next.
TEST_F(IndexCache, AllocationTakesTheFreeChainFirst) {
    struct Case {
        const char* name;
        std::vector<int32_t> chain;  // free blocks in chain order, appended after the header
        int32_t right;               // the root's split: its right half, allocated first
        int32_t left;                // and its left half
    };
    const Case cases[] = {
        {"one free block", {1032}, 1032, 2056},
        {"two in file order", {1032, 2056}, 1032, 2056},
        {"two in reverse order", {2056, 1032}, 2056, 1032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build_codes(path, 77);
        std::vector<unsigned char> f = read_bytes(path);
        ASSERT_EQ(f.size(), 1032u);
        f.resize(1032 + 1024 * c.chain.size(), 0x5A);
        for (size_t i = 0; i < c.chain.size(); ++i) {
            size_t at = size_t(c.chain[i]);
            put_le32(f, at, i + 1 < c.chain.size() ? c.chain[i + 1] : -1);
            put_le32(f, at + 4, 0);
            put_le32(f, at + 8, -2);
        }
        put_le32(f, 1024, c.chain[0]);
        write_bytes(path, f);

        IndexHandle h;
        index_open(path.c_str(), h, 0);
        IndexEntry e = make_entry(code(77), 77);
        ASSERT_EQ(index_add(e, h), 1);
        index_close(h);
        f = read_bytes(path);
        EXPECT_EQ(f.size(), 3080u);
        EXPECT_EQ(le32(f, 1024), -1);  // the chain is used up
        EXPECT_EQ(le32(f, 1028), 2);
        RawBlock root = decode_raw_block(f, 0);
        ASSERT_EQ(root.entries.size(), 1u);
        EXPECT_EQ(root.entries[0].key, code(38));
        EXPECT_EQ(root.entries[0].child, c.right);
        EXPECT_EQ(root.leftmost, c.left);
        EXPECT_EQ(decode_raw_block(f, size_t(c.right)).address, c.right);
        EXPECT_EQ(decode_raw_block(f, size_t(c.left)).address, c.left);
        EXPECT_EQ(check_index_file(path).error, "");
    }
}

// With duplicates, an equal key goes just after the first equal entry that
// the leaf's search meets, or, when the equal key sits higher up, to the
// start of the subtree under that entry's child; find returns the first
// equal entry of its descent.
TEST_F(IndexCache, EqualKeysGoAfterTheFirstEqualEntry) {
    std::string dups = dir.file("doubles.idx");
    IndexHandle h;
    index_create(dups.c_str(), h, 1);
    for (int32_t v = 1; v <= 3; ++v) {
        IndexEntry e = make_entry("LFPG", v);
        ASSERT_EQ(index_add(e, h), 1);
    }
    IndexEntry found = make_entry("LFPG");
    ASSERT_EQ(index_find(found, h), 1);
    EXPECT_EQ(found.value, 1);
    index_close(h);
    RawBlock root = decode_raw_block(read_bytes(dups), 0);
    ASSERT_EQ(root.entries.size(), 3u);
    EXPECT_EQ(root.entries[0].value, 1);
    EXPECT_EQ(root.entries[1].value, 3);
    EXPECT_EQ(root.entries[2].value, 2);

    // 78 ascending keys: code(38) is the root's only entry.
    build_codes(dups, 78, 1);
    index_open(dups.c_str(), h, 1);
    IndexEntry up = make_entry(code(38), 9);
    IndexEntry low = make_entry(code(10), 8);
    ASSERT_EQ(index_add(up, h), 1);
    ASSERT_EQ(index_add(low, h), 1);
    found = make_entry(code(38));
    ASSERT_EQ(index_find(found, h), 1);
    EXPECT_EQ(found.value, 1038);  // the root's entry
    index_close(h);
    std::vector<unsigned char> f = read_bytes(dups);
    RawBlock right = decode_raw_block(f, 1032);
    ASSERT_GE(right.entries.size(), 2u);
    EXPECT_EQ(right.entries[0].key, code(38));
    EXPECT_EQ(right.entries[0].value, 9);
    EXPECT_EQ(right.entries[1].key, code(39));
    RawBlock left = decode_raw_block(f, 2056);
    ASSERT_GE(left.entries.size(), 12u);
    EXPECT_EQ(left.entries[10].value, 1010);
    EXPECT_EQ(left.entries[11].key, code(10));
    EXPECT_EQ(left.entries[11].value, 8);
    EXPECT_EQ(check_index_file(dups, true).error, "");
}

}  // namespace
