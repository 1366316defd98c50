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

// Fields of a stored entry at position pos of a block's entries.
inline int32_t stored_child(const IndexBlock& b, int pos) { return get_i32(b.entries + pos); }
inline int32_t stored_value(const IndexBlock& b, int pos) { return get_i32(b.entries + pos + 4); }
inline const char* stored_key(const IndexBlock& b, int pos) {
    return reinterpret_cast<const char*>(b.entries + pos + 8);
}
// Size of the stored entry at pos: key length plus 9.
inline int stored_size(const IndexBlock& b, int pos) {
    return static_cast<int>(std::strlen(stored_key(b, pos))) + 9;
}
// Size of an in-memory entry once stored.
inline int entry_size(const IndexEntry& e) { return static_cast<int>(std::strlen(e.key)) + 9; }

struct CacheSlot {
    int dirty;          // the image differs from the file
    int owner;          // descriptor of the file the block belongs to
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
// Encodes block and writes its 1024 bytes at its address to descriptor.
void index_write_block(int descriptor, const IndexBlock& block);
void cache_fetch(int32_t address);
int cache_take_slot();
// The image of a cache slot.
IndexBlock* cache_image(int slot);
void block_mark_dirty();
int32_t block_allocate();
void index_load_level(int level, int32_t address);
void index_rewind(IndexHandle& handle);
// True when address names a whole block of the current file after the header.
bool block_address_valid(int64_t address);
