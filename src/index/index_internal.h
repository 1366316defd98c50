// Inner operations and process-wide state of the index module, shared by its
// file layer (index_file.cpp) and its search and insertion (index_tree.cpp).
// Nothing outside src/index includes this header.
#pragma once

#include "index/index.h"

#include <cstdint>
#include <cstring>

// Little-endian 32-bit fields at any byte offset.
inline int32_t get_i32(const unsigned char* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}
inline void put_i32(unsigned char* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// memcmp of two keys of length bytes, inline: the keys of this system are
// two or four bytes long, compared as one big-endian word.
inline int compare_fixed(const unsigned char* a, const unsigned char* b, size_t length) {
    if (length == 4) {
        uint32_t x = uint32_t(a[0]) << 24 | uint32_t(a[1]) << 16 | uint32_t(a[2]) << 8 | a[3];
        uint32_t y = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return x < y ? -1 : x > y;
    }
    if (length == 2) {
        int x = a[0] << 8 | a[1];
        int y = b[0] << 8 | b[1];
        return x - y;
    }
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return int(a[i]) - int(b[i]);
    return 0;
}

// Fields of a stored entry at position pos of a block's entries.
inline int32_t stored_child(const IndexBlock& b, int pos) { return get_i32(b.entries + pos); }
inline int32_t stored_value(const IndexBlock& b, int pos) { return get_i32(b.entries + pos + 4); }
inline const char* stored_key(const IndexBlock& b, int pos) {
    return reinterpret_cast<const char*>(b.entries + pos + 8);
}
// strlen, inline for the short keys of this system.
inline int key_length(const char* key) {
    for (int i = 0; i < 8; ++i)
        if (key[i] == '\0') return i;
    return 8 + static_cast<int>(std::strlen(key + 8));
}
// Size of the stored entry at pos: key length plus 9.
inline int stored_size(const IndexBlock& b, int pos) { return key_length(stored_key(b, pos)) + 9; }
// Size of an in-memory entry once stored.
inline int entry_size(const IndexEntry& e) { return key_length(e.key) + 9; }

struct CacheSlot {
    int dirty;          // the image differs from the file
    int owner;          // descriptor of the file the block belongs to
    int entry_stride;   // > 0: every entry of the image has this size and the keys are in order; 0: unknown
    PackedKeys packed;  // the image's keys packed, for a file under construction (count -1: not made)
    IndexBlock image;   // the block; address -1 when the slot is empty
};

extern IndexHandle* current_handle;  // the handle of the operation under way
extern IndexBlock* current_block;    // the root in current_handle's header, or a cache image
extern int last_slot;                // slot most recently found or loaded

// Message numbers of index_fatal.
constexpr int INDEX_ERR_OPEN = 0;   // "ERROR - CANNOT OPEN/CLOSE FILE"
constexpr int INDEX_ERR_READ = 1;   // "ERROR WHILE READING FILE"
constexpr int INDEX_ERR_WRITE = 2;  // "ERROR WHILE WRITING FILE"

[[noreturn]] void index_fatal(int message_number, long number);
void index_read_at(int64_t offset, void* buffer, int length);
void index_write_at(int descriptor, int64_t offset, const void* buffer, int length);
// Encodes block and writes its 1024 bytes at its address to descriptor. A
// block of a mapped file under construction that a cache slot holds stays
// there, dirty, and reaches the file when the slot is taken or the file
// closed (or through block_write_now).
void index_write_block(int descriptor, const IndexBlock& block);
// Writes the cache image block to its file now if it is dirty, before its
// slot is used for another block.
void block_write_now(const IndexBlock* block);
void cache_fetch(int32_t address);
int cache_take_slot();
// True when the current handle's blocks take the slots of a build (a mapped
// file under construction), which keep its blocks while they last.
bool cache_keeps_build_blocks();
// The image of a cache slot.
IndexBlock* cache_image(int slot);
void block_mark_dirty();
// The entry stride of a block image (see CacheSlot): that of its cache slot,
// or the current handle's root_stride for its root; 0 for any other image.
int block_stride(const IndexBlock* block);
// Sets it, for an image in the cache (ignored for any other).
void block_set_stride(const IndexBlock* block, int stride);
// The packed keys kept beside a block image (the current handle's root_keys
// for its root, a cache slot's for its image), nullptr for any other image.
// Whoever changes an image keeps them in step or sets their count to -1.
PackedKeys* block_packed(const IndexBlock* block);
// block_stride and block_packed in one look-up: the stride, and in packed
// the packed keys (nullptr as block_packed gives it).
int block_layout(const IndexBlock* block, PackedKeys*& packed);
int32_t block_allocate();
void index_load_level(int level, int32_t address);
void index_rewind(IndexHandle& handle);
// True when address names a whole block of the current file after the header.
bool block_address_valid(int64_t address);
