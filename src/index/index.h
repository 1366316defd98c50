// Index files: disk B-trees of NUL-terminated string keys with 32-bit record
// values, in 1024-byte blocks, through an eight-block cache shared by all
// open indexes. Every I/O failure is fatal (index_fatal).
//
// File layout (all integers 32-bit signed, little-endian, packed, unaligned):
//
//   offset 0     IndexHeader (1032 bytes)
//                  0     1024  root      the root block (its address is 0)
//                  1024  4     free_head first block of the free chain, -1 if none
//                  1028  4     height    levels of the tree, 1 for a new file
//   offset 1032  further blocks, 1024 bytes each, in order of allocation
//
//   IndexBlock (1024 bytes)
//     0   4     address   the block's own address (0 for the root)
//     4   4     used      bytes of entries in use, 0..1012
//     8   4     leftmost  child holding the keys before the first entry; -1 in a leaf
//     12  1012  entries   packed entries in ascending key order
//
//   stored entry (key length + 9 bytes)
//     0   4     child     child holding the keys after this entry; -1 in a leaf
//     4   4     value     the record value
//     8   n+1   key       n key bytes and a NUL
#pragma once

#include <cstdint>

constexpr int INDEX_BLOCK_SIZE = 1024;
constexpr int INDEX_HEADER_SIZE = 1032;
constexpr int INDEX_BLOCK_CAPACITY = 1012;
constexpr int INDEX_MAX_LEVELS = 8;
constexpr int INDEX_CACHE_SLOTS = 8;
constexpr int INDEX_KEY_MAX = 99;

// An entry in memory: callers fill key (and value for an insertion).
struct IndexEntry {
    int32_t child;  // child block address, -1 in a leaf (set by index_add)
    int32_t value;  // the record value
    char key[100];  // at most 99 key bytes and a NUL
};

// A block image in memory, decoded from its 1024 bytes.
struct IndexBlock {
    int32_t address;                              // the block's own address
    int32_t used;                                 // bytes of entries in use
    int32_t leftmost;                             // leftmost child, -1 in a leaf
    unsigned char entries[INDEX_BLOCK_CAPACITY];  // packed stored entries
};

struct IndexHeader {
    IndexBlock root;    // the root block, address 0
    int32_t free_head;  // first block of the free chain, -1 when empty
    int32_t height;     // levels of the tree
};

// The keys of a block whose entries all hold four-byte keys in order (an
// entry stride of 13), each as one big-endian word, side by side: the search
// of a build's descent reads these few cache lines instead of the entries.
constexpr int INDEX_PACKED_KEYS = INDEX_BLOCK_CAPACITY / 13;
constexpr int INDEX_PACKED_NOT_MADE = -1;  // PackedKeys::count: not made for the image
constexpr int INDEX_PACKED_ON_NEXT = -2;   // not made, the image searched once: made at its next search
struct PackedKeys {
    int count;                         // the block's entries, or one of the two above
    uint32_t keys[INDEX_PACKED_KEYS];  // their keys, in the block's order
};

struct PathStep {
    int32_t block;  // address of the block visited at this level (0 for the root)
    int32_t pos;    // position of the entry where the visit stopped; -1 before the first
};

constexpr int INDEX_NAME_MAX = 4096;

// An open index, owned by the caller.
struct IndexHandle {
    int fd;                           // the file's descriptor
    int level;                        // level of the block of the last step, 0 the root
    int duplicates;                   // non-zero: equal keys may be added
    PathStep path[INDEX_MAX_LEVELS];  // one step per level
    IndexHeader header;               // the header image, root included
    int64_t length;                   // the file's length in bytes, kept up to date by the module
    int creating;                     // 1: built by index_create in a temporary file
    int keep_temporary;               // with creating: index_close leaves the file under its temporary name
    int modified;                     // 1 once index_add has inserted: the header goes back at close
    int read_only;                    // 1: opened by index_open_read, for lookups alone
    int root_stride;                  // the root's entry stride (see the block cache), 0 when unknown
    PackedKeys root_keys;             // the root's packed keys, kept while the file is built
    char name[INDEX_NAME_MAX];        // with creating: the name the file takes at close
};

// Creates file_name as an empty index and opens it in handle. Always 1.
// The index is built in the temporary file "<file_name>.tmp" (a stray one
// left by an interrupted run is removed first) and replaces file_name only
// when index_close completes, so a run that dies half-way leaves the previous
// file whole. With keep_temporary, index_close leaves the file complete and
// synced under its temporary name instead of putting it in place: a caller
// that replaces several files together renames them itself.
int index_create(const char* file_name, IndexHandle& handle, int duplicates, int keep_temporary = 0);
// Opens an existing index file for reading and writing. Always 1.
int index_open(const char* file_name, IndexHandle& handle, int duplicates);
// Opens an existing index file for lookups: read access is all it needs, so
// that a read-only folder, or another user's folder that this user may only
// read, can be searched. index_add on such a handle is a write error (fatal,
// nothing changed). Always 1.
int index_open_read(const char* file_name, IndexHandle& handle, int duplicates);
// Writes the header and the file's changed blocks back and closes it. Always 1.
// A handle that only found keys has nothing to write back: its header, the
// same bytes as the file holds, is not written again.
int index_close(IndexHandle& handle);
// Inserts entry (key and value); sets entry.child to -1. 1 when inserted,
// 0 when the key is present and duplicates are refused.
int index_add(IndexEntry& entry, IndexHandle& handle);
// Finds entry.key; 1 and entry filled from the stored entry, or 0 and entry unchanged.
// A key without a NUL in its 100 bytes (longer than 99) is refused by both
// index_add and index_find with 0.
int index_find(IndexEntry& entry, IndexHandle& handle);

// Every I/O failure and every corrupt block ends the process through
// index_fatal: "\n  %s - Record Number %ld\n" at the cursor, then status 1.
// A hook set here is called after the message has been written and instead
// of the exit, once the failed file has been closed and its cache slots
// released; it must not return (it throws or jumps). If it returns, the
// process ends all the same. nullptr restores the plain exit.
// Returns the hook that was set before.
using IndexFatalHook = void (*)(int message_number, long number);
IndexFatalHook index_set_fatal_hook(IndexFatalHook hook);
