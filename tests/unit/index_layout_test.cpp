// The index file format byte by byte, the split rules on small fixtures, and
// the results of find and add on the edges.
#include "index_test_support.h"

#include "console/console_headless.h"

#include <algorithm>

using namespace index_test;

namespace {

// Writes i in base 26 with the last letter as the lowest digit, so numeric order is also key
// order: four(27) is AAAB's successor by 26, AABB. Each key takes 13 bytes in a block, and the
// order holds up to 26^4 - 1, after which the letters wrap.
std::string four(int i) {  // AAAA, AAAB, ... in ascending order
    std::string k = "AAAA";
    for (int p = 3; p >= 0; --p, i /= 26) k[size_t(p)] = char('A' + i % 26);
    return k;
}

// Two base 26 digits, first letter highest: two(46) is BU, as 46 = 1 * 26 + 20. i must stay below
// 676, because the first letter is not reduced and would run past Z.
std::string two(int i) {  // AA, AB, ... in ascending order
    std::string k = "AA";
    k[0] = char('A' + i / 26);
    k[1] = char('A' + i % 26);
    return k;
}

// Builds an index at path from the keys, each with the value 1000 + its
// index in the list.
void build(const std::string& path, const std::vector<std::string>& keys, int duplicates = 0) {
    IndexHandle h;
    index_create(path.c_str(), h, duplicates);
    for (size_t i = 0; i < keys.size(); ++i) {
        IndexEntry e = make_entry(keys[i], int32_t(1000 + i));
        // The result is ignored, so a refused key does not stop the build. The callers notice it
        // through entry counts, lookups or the file's bytes.
        index_add(e, h);
    }
    // A created index appears under its own name only at close, so the callers may read the file
    // only after this.
    index_close(h);
}

// GoogleTest constructs the fixture anew for each test, so dir is made and destroyed with it.
class IndexLayout : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
    ScratchDir dir;
};

// 1032 bytes are the 1024-byte root block, at offset 0, and two 4-byte words after it. An index
// without entries needs no other block.
TEST_F(IndexLayout, NewIndexIsTheBareHeader) {
    std::string path = dir.file("vide.idx");
    build(path, {});
    std::vector<unsigned char> f = read_bytes(path);
    ASSERT_EQ(f.size(), 1032u);
    EXPECT_EQ(le32(f, 0), 0);      // root address
    EXPECT_EQ(le32(f, 4), 0);      // used
    EXPECT_EQ(le32(f, 8), -1);     // leftmost
    EXPECT_EQ(le32(f, 1024), -1);  // free_head
    EXPECT_EQ(le32(f, 1028), 1);   // height
}

TEST_F(IndexLayout, OneEntryIsPackedLittleEndianInTheRoot) {
    std::string path = dir.file("abcd.idx");
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    IndexEntry e = make_entry("ABCD", 100);
    // An arbitrary value that no new leaf entry has, so that the check after the add shows it was
    // overwritten.
    e.child = 12345;
    EXPECT_EQ(index_add(e, h), 1);
    EXPECT_EQ(e.child, -1);  // index_add sets it in the caller's record
    index_close(h);

    std::vector<unsigned char> f = read_bytes(path);
    ASSERT_EQ(f.size(), 1032u);
    // An entry is a 4-byte child, a 4-byte value, the key and its NUL: 4 + 4 + 4 + 1 = 13.
    EXPECT_EQ(le32(f, 4), 13);
    std::vector<unsigned char> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x00, 0x00,
                                           0x00, 0x41, 0x42, 0x43, 0x44, 0x00};
    // Entries start at offset 12, after the address, used and leftmost words, so this one ends at
    // 25.
    EXPECT_EQ(std::vector<unsigned char>(f.begin() + 12, f.begin() + 25), expected);
}

// The values cover both signs and both limits, and 0x01020304 has four different bytes, so any
// swap of bytes shows. The keys K0 to K6 ascend in insertion order, which lets entry i be compared
// with values[i].
TEST_F(IndexLayout, ValuesRoundTripWithEveryByteOrderPattern) {
    std::string path = dir.file("valeurs.idx");
    const int32_t values[] = {0, 1, -1, 0x01020304, INT32_MIN, INT32_MAX, 0x7F80FF01};
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    for (size_t i = 0; i < std::size(values); ++i) {
        IndexEntry e = make_entry(std::string("K").append(std::to_string(i)), values[i]);
        index_add(e, h);
    }
    index_close(h);
    RawBlock root = decode_raw_block(read_bytes(path), 0);
    ASSERT_EQ(root.entries.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(root.entries[i].value, values[i]) << i;
}

// One root split and its expected outcome. All keys of a case have the same length, since the test
// computes the used bytes of each half from the length of its first key.
struct SplitCase {
    const char* name;
    std::vector<std::string> keys;   // in insertion order
    std::string promoted;            // the root's only entry after the split
    std::vector<std::string> left;   // block at 2056, the root's leftmost
    std::vector<std::string> right;  // block at 1032, the child of the root's entry
};

std::vector<std::string> range(std::string (*key)(int), int from, int to) {  // [from, to)
    std::vector<std::string> v;
    for (int i = from; i < to; ++i) v.push_back(key(i));
    return v;
}

// Takes a by value and extends that copy, so the caller's list is unchanged and calls can be
// nested.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each list overflows the root with its last key. The split position is counted among the entries
// already stored, without the new one: in "smallest last" the 39th of the stored keys 1 to 77 is
// four(39), and four(0) then joins the left half, giving 39 keys on the left and 38 on the right.
std::vector<SplitCase> split_cases() {
    std::vector<SplitCase> cases;
    // 78 ascending 4-character keys: the 39th moves up.
    cases.push_back({"78 ascending", range(four, 0, 78), four(38), range(four, 0, 38), range(four, 39, 78)});
    // The 39th key last: it lands on the split position and moves up itself.
    cases.push_back({"39th last", join(join(range(four, 0, 38), range(four, 39, 78)), {four(38)}), four(38),
                     range(four, 0, 38), range(four, 39, 78)});
    // 77 ascending, then one before all: the 39th stored key moves up.
    cases.push_back(
        {"smallest last", join(range(four, 1, 78), {four(0)}), four(39), range(four, 0, 39), range(four, 40, 78)});
    // 93 ascending 2-character keys: the 47th moves up, 46 on each side.
    cases.push_back({"93 two-character", range(two, 0, 93), two(46), range(two, 0, 46), range(two, 47, 93)});
    return cases;
}

TEST_F(IndexLayout, RootSplitsAsTheRulesSay) {
    for (const SplitCase& c : split_cases()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("split.idx");
        build(path, c.keys);
        std::vector<unsigned char> f = read_bytes(path);
        ASSERT_EQ(f.size(), 1032u + 2 * 1024u);
        EXPECT_EQ(le32(f, 1028), 2);  // height
        RawBlock root = decode_raw_block(f, 0);
        ASSERT_EQ(root.entries.size(), 1u);
        EXPECT_EQ(root.entries[0].key, c.promoted);
        EXPECT_EQ(root.leftmost, 2056);          // the old root's left half, allocated second
        EXPECT_EQ(root.entries[0].child, 1032);  // the right half, allocated first
        RawBlock left = decode_raw_block(f, 2056);
        RawBlock right = decode_raw_block(f, 1032);
        EXPECT_EQ(left.address, 2056);
        EXPECT_EQ(right.address, 1032);
        EXPECT_EQ(keys_of(left), c.left);
        EXPECT_EQ(keys_of(right), c.right);
        // For 78 ascending keys the left half holds 38 * 13 = 494 bytes and the right 39 * 13 =
        // 507.
        EXPECT_EQ(left.used, int32_t(c.left.size() * (c.left[0].size() + 9)));
        EXPECT_EQ(right.used, int32_t(c.right.size() * (c.right[0].size() + 9)));
        CheckResult check = check_index_file(path);
        EXPECT_EQ(check.error, "");

        // Every key is found with its own value, in the root or in a leaf.
        IndexHandle h;
        index_open(path.c_str(), h, 0);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // -7 is none of the stored values, so a find that returned 1 without filling in the
            // value would fail below.
            IndexEntry e = make_entry(c.keys[i], -7);
            ASSERT_EQ(index_find(e, h), 1) << c.keys[i];
            EXPECT_EQ(e.value, int32_t(1000 + i)) << c.keys[i];
            EXPECT_EQ(std::string(e.key), c.keys[i]);
        }
        index_close(h);
    }
}

// Two-letter keys take 11 bytes each, and 92 * 11 = 1012 is exactly the capacity: a split may
// start only when an entry does not fit, not when the block becomes full.
TEST_F(IndexLayout, BlockFillsToExactlyCapacityWithoutSplitting) {
    std::string path = dir.file("plein.idx");
    build(path, range(two, 0, 92));
    std::vector<unsigned char> f = read_bytes(path);
    ASSERT_EQ(f.size(), 1032u);
    EXPECT_EQ(le32(f, 4), 1012);
    EXPECT_EQ(le32(f, 1028), 1);

    // 77 * 13 = 1001 leaves 11 bytes, too few for another 13-byte entry, yet the block stays whole
    // until one is offered.
    build(path, range(four, 0, 77));
    f = read_bytes(path);
    ASSERT_EQ(f.size(), 1032u);
    EXPECT_EQ(le32(f, 4), 1001);
}

TEST_F(IndexLayout, FindOnEmptyIndexLeavesEntryAsItWas) {
    std::string path = dir.file("vide.idx");
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    IndexEntry e = make_entry("LFPG", 77);
    e.child = 5;
    IndexEntry before = e;
    EXPECT_EQ(index_find(e, h), 0);
    // Compares the whole record, including the child word and the key bytes past the NUL, which a
    // string comparison would miss.
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    index_close(h);
}

TEST_F(IndexLayout, FindCopiesOnlyTheStoredSize) {
    std::string path = dir.file("court.idx");
    build(path, {"AB"});
    IndexHandle h;
    index_open(path.c_str(), h, 0);
    IndexEntry e = make_entry("AB", 0);
    // The key AB and its NUL fill bytes 0 to 2. The filler starts right after them, so the search
    // key is unchanged and any copying beyond the stored 11 bytes would erase a z.
    std::memset(e.key + 3, 'z', sizeof e.key - 3);
    EXPECT_EQ(index_find(e, h), 1);
    EXPECT_EQ(e.child, -1);
    EXPECT_EQ(e.value, 1000);
    EXPECT_EQ(e.key[2], '\0');
    EXPECT_EQ(e.key[3], 'z');  // past the stored NUL the record is untouched
    EXPECT_EQ(e.key[99], 'z');
    index_close(h);
}

// Builds the same index twice, once with refused adds mixed in, and compares the files byte for
// byte. The refused entries carry the values 5 and 6, so overwriting a stored value would show as
// well.
TEST_F(IndexLayout, DuplicateRefusedLeavesFileUnchanged) {
    std::string with = dir.file("avec.idx");
    std::string without = dir.file("sans.idx");
    std::vector<std::string> keys = range(four, 0, 200);
    build(without, keys);

    IndexHandle h;
    index_create(with.c_str(), h, 0);
    int added = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        IndexEntry e = make_entry(keys[i], int32_t(1000 + i));
        added += index_add(e, h);
        if (i % 3 == 0) {  // every third key offered again at once, and one from far back
            IndexEntry again = make_entry(keys[i], 5);
            EXPECT_EQ(index_add(again, h), 0) << keys[i];
            // The key at half the position, for example key 99 when i is 198, so the refusal must
            // also work for keys added long before, in the root or in another leaf.
            IndexEntry old = make_entry(keys[i / 2], 6);
            EXPECT_EQ(index_add(old, h), 0) << keys[i / 2];
        }
    }
    index_close(h);
    EXPECT_EQ(added, 200);
    EXPECT_EQ(read_bytes(with), read_bytes(without));
}

TEST_F(IndexLayout, KeysCompareAsUnsignedBytesPrefixFirst) {
    std::string path = dir.file("ordre.idx");
    std::vector<std::string> keys = {"B", "ABC", "\xE9t\xE9", "AB", "z", "A", "a", "", "AB ", "\x01"};
    build(path, keys);
    CheckResult check = check_index_file(path);
    ASSERT_EQ(check.error, "");
    std::vector<std::string> order;
    for (const auto& item : check.items) order.push_back(item.first);
    // As a signed char \xE9 would be negative and sort first; as an unsigned byte it is 233, after
    // z at 122. "AB " precedes ABC because a space is 0x20 and C is 0x43. The empty key is valid
    // and comes first.
    std::vector<std::string> expected = {"", "\x01", "A", "AB", "AB ", "ABC", "B", "a", "z", "\xE9t\xE9"};
    EXPECT_EQ(order, expected);
}

TEST_F(IndexLayout, OverlongKeyIsRefusedByAddAndFind) {
    std::string path = dir.file("long.idx");
    IndexHandle h;
    // Duplicates are allowed so that a 0 from add can only come from the length. Otherwise a key
    // cut to 99 bytes would equal the stored one and be refused for that reason.
    index_create(path.c_str(), h, 1);
    IndexEntry longest = make_entry(std::string(99, 'K'), 1);
    EXPECT_EQ(index_add(longest, h), 1);
    IndexEntry overlong;
    // This fills the child and value words too, so the value has to be set afterwards.
    std::memset(&overlong, 'K', sizeof overlong);  // 100 key bytes, no NUL
    overlong.value = 2;
    EXPECT_EQ(index_add(overlong, h), 0);
    EXPECT_EQ(index_find(overlong, h), 0);
    index_close(h);
    CheckResult check = check_index_file(path, true);
    ASSERT_EQ(check.error, "");
    ASSERT_EQ(check.items.size(), 1u);
    EXPECT_EQ(check.items[0].first, std::string(99, 'K'));
}

TEST_F(IndexLayout, CreateOverAnExistingIndexEmptiesIt) {
    std::string path = dir.file("refait.idx");
    build(path, range(four, 0, 500));
    // Makes sure the first build really grew beyond the root; without that, the final size would
    // prove nothing.
    ASSERT_GT(read_bytes(path).size(), 1032u);
    build(path, {});
    EXPECT_EQ(read_bytes(path).size(), 1032u);
}

TEST_F(IndexLayout, StrayTemporaryFileOfAnInterruptedRunIsRemoved) {
    std::string path = dir.file("reste.idx");
    std::string temp = path + ".tmp";
    // The stray file is longer than the new index, whose 100 keys need 3080 bytes, so leftover
    // contents could not go unnoticed.
    write_bytes(temp, std::vector<unsigned char>(5000, 0xAB));
    build(path, range(four, 0, 100));
    EXPECT_FALSE(file_exists(temp));
    CheckResult check = check_index_file(path);
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.items.size(), 100u);
}

TEST_F(IndexLayout, OpenIndexKeepsPreviousFileUntilClose) {
    std::string path = dir.file("garde.idx");
    build(path, range(four, 0, 300));
    std::vector<unsigned char> before = read_bytes(path);
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    for (int i = 0; i < 50; ++i) {
        IndexEntry e = make_entry(two(i), i);
        index_add(e, h);
    }
    // This read has to come before index_close, which puts the new index in place of the old one.
    EXPECT_EQ(read_bytes(path), before);  // still the old index while the new one is built
    index_close(h);
    CheckResult check = check_index_file(path);
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.items.size(), 50u);
}

TEST_F(IndexLayout, DuplicatesAllowedKeepsEveryCopyInOrder) {
    std::string path = dir.file("doubles.idx");
    std::vector<std::string> keys;
    // 7 and 120 have no common factor, so each round gives every number from 0 to 119 once, out of
    // order: 0, 7, ... 119, 6, 13. Six rounds make 720 keys with six copies of each.
    for (int round = 0; round < 6; ++round)
        for (int i = 0; i < 120; ++i) keys.push_back(four(i * 7 % 120));
    build(path, keys, 1);
    CheckResult check = check_index_file(path, true);
    ASSERT_EQ(check.error, "");
    ASSERT_EQ(check.items.size(), keys.size());
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // Only the keys are compared, because equal keys are not kept in insertion order and their
    // values may come in another sequence.
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(check.items[i].first, sorted[i]) << i;

    IndexHandle h;
    index_open(path.c_str(), h, 1);
    IndexEntry e = make_entry(four(35), 0);
    ASSERT_EQ(index_find(e, h), 1);
    EXPECT_EQ(std::string(e.key), four(35));
    // The value is one of the copies' values: 1000 + the key's place in the list.
    bool known = false;
    // four(35) is the key at i = 5 of each round, since 5 * 7 = 35, so the accepted values are
    // 1005, 1125, 1245, 1365, 1485 and 1605.
    for (size_t i = 0; i < keys.size(); ++i) known |= keys[i] == four(35) && e.value == int32_t(1000 + i);
    EXPECT_TRUE(known) << e.value;
    index_close(h);
}

}  // namespace
