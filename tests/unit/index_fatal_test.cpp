// Fatal index errors: the exact message and status, corrupt files refused
// before any out-of-bounds access, and I/O faults at every call of a real
// build, after which the previous index file is still whole.
#include "index_test_support.h"

#include "console/console.h"
#include "console/console_headless.h"
#include "files/file_io.h"

#include <fstream>
#include <functional>
#include <sys/wait.h>

using namespace index_test;

namespace {

std::string message(int n, long number) {
    static const char* const texts[] = {"ERROR - CANNOT OPEN/CLOSE FILE", "ERROR WHILE READING FILE",
                                        "ERROR WHILE WRITING FILE"};
    return std::string("\n  ") + texts[n] + " - Record Number " + std::to_string(number) + "\n";
}

// The OACI codes of the sample station list, in file order.
std::vector<std::string> sample_codes(size_t limit) {
    std::ifstream in(AEROPORTS_SOURCE_DIR "/data/sample/aeroports_base.txt");
    std::vector<std::string> codes;
    std::string line;
    while (codes.size() < limit && std::getline(in, line)) {
        if (line.size() < 83 || line[0] == '!' || line.compare(0, 2, "CD") == 0) continue;
        if (line[2] != ' ' || line[19] != ' ' || line[24] != ' ') continue;
        codes.push_back(line.substr(20, 4));
    }
    return codes;
}

void build_codes(const std::string& path, const std::vector<std::string>& codes, int32_t base) {
    IndexHandle h;
    index_create(path.c_str(), h, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        IndexEntry e = make_entry(codes[i], base + int32_t(i));
        index_add(e, h);
    }
    index_close(h);
}

class IndexFatal : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        file_io_reset();
    }
    void TearDown() override {
        index_set_fatal_hook(nullptr);
        file_io_reset();
        file_io_use_mapping(true);
    }
    ScratchDir dir;
};

using IndexFatalDeathTest = IndexFatal;

TEST_F(IndexFatalDeathTest, MissingFileEndsWithOpenMessage) {
    std::string path = dir.file("absent.idx");
    EXPECT_EXIT(
        {
            IndexHandle h;
            index_open(path.c_str(), h, 0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(message(0, 0)));
}

// A tool or a test that uses the index module alone, with no console ever
// started: the message still reaches standard error, once, and the status
// is 1. The "threadsafe" style runs the case in a fresh process, so that no
// earlier test's console is inherited.
class IndexFatalWithoutConsoleDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    ScratchDir dir;
};

TEST_F(IndexFatalWithoutConsoleDeathTest, MessageReachesStandardErrorOnce) {
    const std::string absent = dir.file("absent.idx");
    const std::string short_file = dir.file("court.idx");
    write_bytes(short_file, std::vector<unsigned char>(100, 0));
    EXPECT_EXIT(
        {
            IndexHandle h;
            index_open(absent.c_str(), h, 0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(message(0, 0)));
    EXPECT_EXIT(
        {
            IndexHandle h;
            index_open(short_file.c_str(), h, 0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(message(1, 0)));
}

TEST_F(IndexFatalDeathTest, ShortFileEndsWithReadMessageAtZero) {
    std::string path = dir.file("court.idx");
    write_bytes(path, std::vector<unsigned char>(1031, 0));
    EXPECT_EXIT(
        {
            IndexHandle h;
            index_open(path.c_str(), h, 0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(message(1, 0)));
}

TEST_F(IndexFatalDeathTest, CorruptBlockEndsWithReadMessageAtItsOffset) {
    std::string path = dir.file("abime.idx");
    build_codes(path, sample_codes(300), 0);
    std::vector<unsigned char> f = read_bytes(path);
    ASSERT_GE(f.size(), 1032u + 1024u);
    put_le32(f, 1032 + 4, 5000);  // used beyond the block
    write_bytes(path, f);
    EXPECT_EXIT(
        {
            IndexHandle h;
            index_open(path.c_str(), h, 0);
            for (const std::string& code : sample_codes(300)) {
                IndexEntry e = make_entry(code);
                index_find(e, h);
            }
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(message(1, 1032)));
}

TEST_F(IndexFatal, MessageIsWrittenAtTheCursorInTheColoursInForce) {
    index_set_fatal_hook(throwing_hook);
    console_set_colors(0x1E);
    console_move_cursor(5, 10);
    std::string path = dir.file("absent.idx");
    IndexHandle h;
    try {
        index_open(path.c_str(), h, 0);
        FAIL() << "index_open returned";
    } catch (const IndexFatalError& e) {
        EXPECT_EQ(e.message_number, 0);
        EXPECT_EQ(e.number, 0);
    }
    EXPECT_EQ(headless_text(10), std::string(80, ' '));
    EXPECT_EQ(headless_text(11, 1, 50), "  ERROR - CANNOT OPEN/CLOSE FILE - Record Number 0");
    EXPECT_EQ(headless_attr(3, 11), 0x1E);
    EXPECT_EQ(console_cursor_x(), 1);
    EXPECT_EQ(console_cursor_y(), 12);
}

// A file of height 3 to corrupt: the sample codes with long keys.
struct Corruption {
    const char* name;
    std::function<void(std::vector<unsigned char>&, int32_t inner, int32_t leaf)> damage;
    int at_open;      // 1: found by index_open (the root), -1: at open or by a lookup
                      // (open already loads the leftmost path)
    int expected_at;  // 0: the header; 1: the inner block; 2: the leaf
};

TEST_F(IndexFatal, CorruptFilesAreRefusedAsReadErrors) {
    index_set_fatal_hook(throwing_hook);
    std::vector<std::string> codes = sample_codes(3000);
    std::vector<std::string> keys;
    for (const std::string& c : codes) keys.push_back(c + std::string(40, '-'));
    std::string pristine = dir.file("sain.idx");
    build_codes(pristine, keys, 0);
    std::vector<unsigned char> good = read_bytes(pristine);
    ASSERT_EQ(check_index_file(pristine).error, "");
    ASSERT_EQ(check_index_file(pristine).height, 3);
    int32_t inner = decode_raw_block(good, 0).leftmost;
    int32_t leaf = decode_raw_block(good, size_t(inner)).leftmost;
    // A root alone, filled to exactly its capacity by 92 two-letter keys.
    std::vector<std::string> pairs;
    for (char a = 'A'; pairs.size() < 92; ++a)
        for (char b = 'A'; b <= 'Z' && pairs.size() < 92; ++b) pairs.push_back(std::string{a, b});
    build_codes(dir.file("plein.idx"), pairs, 0);
    const std::vector<unsigned char> full_root = read_bytes(dir.file("plein.idx"));
    ASSERT_EQ(full_root.size(), 1032u);
    ASSERT_EQ(le32(full_root, 4), 1012);

    std::vector<Corruption> cases = {
        {"used beyond capacity", [](auto& f, int32_t, int32_t l) { put_le32(f, size_t(l) + 4, 1013); }, -1, 2},
        {"negative used", [](auto& f, int32_t, int32_t l) { put_le32(f, size_t(l) + 4, -9); }, -1, 2},
        {"key without terminator",
         [](auto& f, int32_t, int32_t l) {
             put_le32(f, size_t(l) + 4, 1012);
             for (size_t i = 0; i < 1012; ++i) f[size_t(l) + 12 + i] = 'A';
         },
         -1, 2},
        {"key longer than 99 bytes",
         [](auto& f, int32_t, int32_t l) {
             put_le32(f, size_t(l) + 4, 200);
             for (size_t i = 8; i < 150; ++i) f[size_t(l) + 12 + i] = 'A';
             f[size_t(l) + 12 + 150] = 0;
         },
         -1, 2},
        {"entry cut by used", [](auto& f, int32_t, int32_t l) { put_le32(f, size_t(l) + 4, 20); }, -1, 2},
        {"child outside the file", [](auto& f, int32_t i, int32_t) { put_le32(f, size_t(i) + 12, int32_t(f.size())); },
         -1, 1},
        {"child not on a block boundary", [](auto& f, int32_t i, int32_t) { put_le32(f, size_t(i) + 8, 5); }, -1, 1},
        {"address word of another block", [](auto& f, int32_t i, int32_t l) { put_le32(f, size_t(l), i); }, -1, 2},
        {"leaf pointing back at its parent", [](auto& f, int32_t i, int32_t l) { put_le32(f, size_t(l) + 8, i); }, -1,
         1},
        {"root leftmost outside the file", [](auto& f, int32_t, int32_t) { put_le32(f, 8, 1 << 30); }, true, 0},
        {"root used beyond capacity", [](auto& f, int32_t, int32_t) { put_le32(f, 4, 4000); }, true, 0},
        // Past a full root's entries come its free_head (-1) and height (1)
        // words and, in the handle, a zero: 9 bytes that read as an entry
        // with an empty key.
        {"full root, used beyond capacity over bytes that read as an entry",
         [&full_root](auto& f, int32_t, int32_t) {
             f = full_root;
             put_le32(f, 4, 1021);
         },
         true, 0},
        {"file cut in its last block", [](auto& f, int32_t, int32_t) { f.resize(f.size() - 100); }, -1, -1},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("abime.idx");
        std::vector<unsigned char> f = good;
        c.damage(f, inner, leaf);
        write_bytes(path, f);
        IndexHandle h;
        bool opened = false;
        try {
            index_open(path.c_str(), h, 0);
            opened = true;
            for (const std::string& k : keys) {
                IndexEntry e = make_entry(k);
                index_find(e, h);
            }
            IndexEntry first = make_entry(keys[0]);  // the leftmost leaf, where most damage lies
            index_find(first, h);
            index_close(h);
            FAIL() << "the damage went unnoticed";
        } catch (const IndexFatalError& e) {
            EXPECT_EQ(e.message_number, 1);
            if (c.at_open == 1) {
                EXPECT_FALSE(opened);
            }
            if (c.expected_at >= 0) {
                long where = c.expected_at == 0 ? 0 : c.expected_at == 1 ? inner : leaf;
                EXPECT_EQ(e.number, where);
            }
            EXPECT_EQ(h.fd, -1);  // released by the module before the hook ran
        }
    }
}

TEST_F(IndexFatal, NinthLevelIsAFatalErrorNotAnOverrun) {
    index_set_fatal_hook(throwing_hook);
    // A forged file of height 8: every level one full block of nine 99-byte
    // keys, each level's children all the block of the next level.
    const int levels = 8;
    std::vector<unsigned char> f(1032 + 1024 * (levels - 1), 0);
    auto block_at = [](int level) { return level == 0 ? 0 : 1032 + 1024 * (level - 1); };
    for (int level = 0; level < levels; ++level) {
        size_t at = size_t(block_at(level));
        int32_t child = level + 1 < levels ? block_at(level + 1) : -1;
        put_le32(f, at, block_at(level));
        put_le32(f, at + 4, 9 * 108);
        put_le32(f, at + 8, child);
        for (int i = 0; i < 9; ++i) {
            size_t e = at + 12 + size_t(i) * 108;
            put_le32(f, e, child);
            put_le32(f, e + 4, level * 100 + i);
            for (size_t k = 0; k < 99; ++k) f[e + 8 + k] = static_cast<unsigned char>('B' + i);
        }
    }
    put_le32(f, 1024, -1);
    put_le32(f, 1028, levels);
    std::string path = dir.file("haut.idx");
    write_bytes(path, f);

    IndexHandle h;
    index_open(path.c_str(), h, 0);
    IndexEntry deep = make_entry(std::string(99, 'C'));
    ASSERT_EQ(index_find(deep, h), 1);
    EXPECT_EQ(deep.value, 1);  // the root's second entry stops the search
    IndexEntry small = make_entry(std::string(99, 'A'), 5);
    try {
        index_add(small, h);
        FAIL() << "a ninth level was grown";
    } catch (const IndexFatalError& e) {
        EXPECT_EQ(e.message_number, 2);
        EXPECT_EQ(e.number, 0);
    }
}

bool is_fatal_message(const std::string& text) {
    for (int n = 0; n < 3; ++n) {
        std::string head = message(n, 0);
        head = head.substr(0, head.size() - 2);  // up to "Record Number "
        if (text.compare(0, head.size(), head) != 0 || text.back() != '\n') continue;
        std::string digits = text.substr(head.size(), text.size() - head.size() - 1);
        return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    }
    return false;
}

// A build under fault injection: its keys, and whether the file under
// construction is mapped or written with pwrite.
struct FaultBuild {
    const char* name;
    bool mapped;
    std::vector<std::string> keys;
    long min_calls;  // the calls a whole build makes at least
};

TEST_F(IndexFatal, EveryFailingCallOfABuildLeavesThePreviousIndexWhole) {
    std::vector<std::string> codes = sample_codes(1500);
    ASSERT_GE(codes.size(), 1000u);
    // Keys of 99 bytes: a file of more blocks than a build's cache holds, so
    // that blocks go out through several mapped pieces, each allocated and
    // mapped by calls of its own.
    std::vector<std::string> long_keys;
    for (const char tail : {'-', '=', '+'})
        for (const std::string& c : sample_codes(4000)) long_keys.push_back(c + std::string(95, tail));
    ASSERT_GE(long_keys.size(), 10500u);
    const std::vector<FaultBuild> builds = {
        // pwrite: every block write is a call, and may be cut short.
        {"codes written", false, codes, 20},
        // A build that its cache holds whole: unlink, open, the header's
        // write, the blocks' writes at close, truncate, fsync, close, rename,
        // and the directory's open, fsync and close.
        {"codes mapped", true, codes, 12},
        // Pieces of 4, 8, 16, ... KiB for the blocks that leave the cache:
        // beyond 256 KiB.
        {"long keys mapped", true, long_keys, 11 + 2 * 7},
    };
    const FileIoFault kinds[] = {FileIoFault::fail_once, FileIoFault::short_write, FileIoFault::fail_from,
                                 FileIoFault::no_space};

    for (const FaultBuild& b : builds) {
        SCOPED_TRACE(b.name);
        file_io_use_mapping(b.mapped);
        std::string path = dir.file("aeroportsOACI.idx");
        build_codes(path, b.keys, 0);
        CheckResult old_index = check_index_file(path);
        ASSERT_EQ(old_index.error, "");
        std::vector<unsigned char> old_bytes = read_bytes(path);

        // The calls of one whole build, counted without a fault.
        std::string counted = dir.file("compte.idx");
        file_io_reset();
        build_codes(counted, b.keys, 100000);
        long calls = file_io_calls();
        std::vector<unsigned char> new_bytes = read_bytes(counted);
        ASSERT_GE(calls, b.min_calls);
        ASSERT_EQ(check_index_file(counted).error, "");
        RecordProperty(std::string("io_calls ") + b.name, std::to_string(calls));

        for (FileIoFault kind : kinds) {
            for (long nth = 1; nth <= calls; ++nth) {
                SCOPED_TRACE("fault " + std::to_string(int(kind)) + " at call " + std::to_string(nth));
                ChildResult r = run_child([&] {
                    file_io_inject(nth, kind);
                    build_codes(path, b.keys, 100000);
                });
                ASSERT_EQ(r.status, 1) << r.err;
                ASSERT_TRUE(is_fatal_message(r.err)) << r.err;
                std::vector<unsigned char> now = read_bytes(path);
                // Only a failure after the rename (syncing the directory) leaves the new file.
                ASSERT_TRUE(now == old_bytes || now == new_bytes);
                if (now != old_bytes) write_bytes(path, old_bytes);
            }
        }
        // The next run removes the stray temporary file and completes.
        file_io_reset();
        build_codes(path, b.keys, 100000);
        EXPECT_EQ(read_bytes(path), new_bytes);
        EXPECT_FALSE(file_exists(path + ".tmp"));
    }
    file_io_use_mapping(true);
}

TEST_F(IndexFatal, EveryFailingCallOfALookupEndsTheProcess) {
    std::vector<std::string> codes = sample_codes(1500);
    std::string path = dir.file("aeroportsOACI.idx");
    build_codes(path, codes, 0);
    std::vector<unsigned char> bytes = read_bytes(path);
    auto lookups = [&] {
        IndexHandle h;
        index_open(path.c_str(), h, 0);
        for (size_t i = 0; i < codes.size(); i += 7) {
            IndexEntry e = make_entry(codes[i]);
            if (index_find(e, h) != 1) _exit(3);
        }
        index_close(h);
    };
    file_io_reset();
    lookups();
    long calls = file_io_calls();
    for (long nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE("fault at call " + std::to_string(nth));
        ChildResult r = run_child([&] {
            file_io_inject(nth, FileIoFault::fail_once);
            lookups();
        });
        ASSERT_EQ(r.status, 1) << r.err;
        ASSERT_TRUE(is_fatal_message(r.err)) << r.err;
    }
    EXPECT_EQ(read_bytes(path), bytes);  // lookups never change the file
}

}  // namespace
