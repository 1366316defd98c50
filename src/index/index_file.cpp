// Index files: the file layer. Encoding and decoding of the header and the
// blocks, the block cache shared by all open indexes (eight slots for
// lookups, more while a file is built), positioned reads and writes, block
// allocation, and the creating, opening and closing of an index. Every
// failure is fatal (index_fatal).
//
// A file that index_create builds keeps its blocks in the cache's slots while
// it has slots to spare; a block that a slot lets go goes to a shared mapping
// of the temporary file (see MappedFile), and is read back from there; at
// close the header and the blocks still in slots are written with pwrite, in
// runs of neighbouring blocks. Its bytes after close are the same as if every
// write had been a pwrite. Files opened with index_open are read and written
// with pread and pwrite.
//
// Blocks read from a file are checked before use (used size, entry bounds,
// key terminators, child addresses, the block's own address), so that a
// corrupt or foreign file ends in "ERROR WHILE READING FILE" instead of an
// access outside a block.
#include "index/index_internal.h"

#include "console/console.h"
#include "files/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

IndexHandle* current_handle = nullptr;
IndexBlock* current_block = nullptr;
int last_slot = 0;

namespace {

// The cache: INDEX_CACHE_SLOTS slots for lookups and for files opened with
// index_open, and BUILD_CACHE_SLOTS while a file that index_create made is
// built through its mapping. The build's slots only save copies: its blocks
// are found by address through the file's table (MappedFile::slots), and a
// block that a slot lets go is written to the file's pages as ever, so the
// file's bytes are the same whatever the number of slots.
// The build's slots are made ready as builds first take them, a run of
// BUILD_SLOTS_READIED at a time, so that a process that only looks keys up
// never touches their memory, and a build touches only what it uses.
constexpr int BUILD_CACHE_SLOTS = 1024;
constexpr int BUILD_SLOTS_READIED = 64;
constexpr int BUILD_UPPER_PASSED = 4;  // slots of upper blocks that a build's choice may pass over
CacheSlot cache[BUILD_CACHE_SLOTS];
int cache_slot_count = INDEX_CACHE_SLOTS;  // slots made ready, from the first: the lookups' at least
int cache_builds = 0;                      // 1 once a build has had the build's slots
int cache_ready = 0;
void (*fatal_hook)(int, long) = nullptr;

const char* const messages[] = {
    "ERROR - CANNOT OPEN/CLOSE FILE",
    "ERROR WHILE READING FILE",
    "ERROR WHILE WRITING FILE",
};

// A file under construction, mapped: address space for the largest file the
// 32-bit addresses allow is reserved once, and the file grows by pieces that
// double from a page up to MAP_PIECE_MAX bytes, each allocated in the file
// (so that a full disk is an error result here, never a fault on a later
// access) and then mapped over the reservation. When a whole piece cannot be
// had (no space, or the file size limit), exactly the bytes of the write are
// allocated, so that a mapped build fails where writes would fail and not
// earlier. The pages are the file's own page cache: the process heap does not
// grow with the file beyond the build's fixed slots.
//
// The build itself wrote every block of such a file, and the cache held
// each one until it let it go: the entry stride a slot knew for a block is
// kept when the slot is taken for another block (strides), so that fetching
// the block again needs no soundness check, which would only find again what
// the build made.
struct MappedFile {
    int fd;                              // the file's descriptor, -1 for a free entry
    unsigned char* base;                 // the reservation; nullptr once it is lost after a failed mapping
    int64_t allocated;                   // bytes from offset 0 allocated in the file (its length)
    int64_t mapped;                      // bytes from offset 0 mapped, whole pages, covering allocated
    int64_t end;                         // the file's length as written so far
    std::vector<unsigned char> strides;  // per block after the header: its stride, or STRIDE_UNKNOWN
    std::vector<int> slots;              // per block after the header: the slot that held it last, or -1
};

constexpr unsigned char STRIDE_UNKNOWN = 0xff;  // no slot has let the block go: check it when read

constexpr int64_t MAP_RESERVE = int64_t(1) << 31;
constexpr int64_t MAP_PIECE_MAX = 1024 * 1024;
constexpr int MAPPED_FILES = 16;  // files built at once through a mapping; more use pwrite

// clang-format off
MappedFile mapped_files[MAPPED_FILES] = {
    {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}},
    {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}},
    {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}},
    {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}}, {-1, nullptr, 0, 0, 0, {}, {}},
};
// clang-format on
MappedFile* last_mapped = nullptr;  // the entry found last, tried first

MappedFile* mapped_file(int fd) {
    if (last_mapped && last_mapped->fd == fd) return last_mapped;
    for (MappedFile& m : mapped_files) {
        if (m.fd == fd && fd >= 0) {
            last_mapped = &m;
            return &m;
        }
    }
    return nullptr;
}

// Drops the mapping of descriptor fd, if it has one; the file is left as it is.
void mapped_release(int fd) {
    MappedFile* m = mapped_file(fd);
    if (!m) return;
    if (m->base) file_io_release(m->base, size_t(MAP_RESERVE));
    *m = MappedFile{-1, nullptr, 0, 0, 0, {}, {}};
    last_mapped = nullptr;
}

// Reads and writes fd, created a moment ago, through a mapping when one can
// be had; otherwise fd keeps pread and pwrite.
void mapped_register(int fd) {
    mapped_release(fd);  // a descriptor number left behind by an abandoned build
    if (!file_io_mapping_enabled()) return;
    for (MappedFile& m : mapped_files) {
        if (m.fd != -1) continue;
        void* base = file_io_reserve(size_t(MAP_RESERVE));
        if (!base) return;
        m = MappedFile{fd, static_cast<unsigned char*>(base), 0, 0, 0, {}, {}};
        return;
    }
}

int64_t page_round(int64_t n) {
    static const int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    return (n + page - 1) / page * page;
}

// Makes bytes up to end of a mapped file allocated and mapped; a failure is
// reported as a write error at offset.
void mapped_grow(MappedFile& m, int64_t end, int64_t offset) {
    if (end > MAP_RESERVE) index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
    int64_t step = m.allocated < MAP_PIECE_MAX ? m.allocated : MAP_PIECE_MAX;
    int64_t want = page_round(end > m.allocated + step ? end : m.allocated + step);
    if (want > MAP_RESERVE) want = MAP_RESERVE;
    if (file_io_allocate(m.fd, m.allocated, want - m.allocated) != 0) {
        if (errno != ENOSPC && errno != EFBIG) index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
        want = end;
        if (file_io_allocate(m.fd, m.allocated, want - m.allocated) != 0)
            index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
    }
    m.allocated = want;
    int64_t pages = page_round(want);
    if (pages <= m.mapped) return;
    if (file_io_map(m.base + m.mapped, size_t(pages - m.mapped), m.fd, m.mapped) != 0) {
        // A failed fixed mapping may have left a hole in the reservation:
        // give it all back at once, before anything else can map there.
        file_io_release(m.base, size_t(MAP_RESERVE));
        m.base = nullptr;
        m.mapped = 0;
        m.allocated = 0;
        index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
    }
    m.mapped = pages;
}

// The mapped bytes offset..offset+length-1 of a file, allocated, for a write
// of those bytes; the file's length counts them from now on.
unsigned char* mapped_span_for_write(MappedFile& m, int64_t offset, int length) {
    if (!m.base) index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
    int64_t end = offset + length;
    if (end > m.allocated) mapped_grow(m, end, offset);
    if (end > m.end) m.end = end;
    return m.base + offset;
}

// The mapped bytes offset..offset+length-1 of a file, for a read.
const unsigned char* mapped_span_for_read(const MappedFile& m, int64_t offset, int length) {
    // Bytes past the length written so far are past the end of the file.
    if (!m.base || offset + length > m.end) index_fatal(INDEX_ERR_READ, static_cast<long>(offset));
    return m.base + offset;
}

void mapped_write(MappedFile& m, int64_t offset, const void* buffer, int length) {
    std::memcpy(mapped_span_for_write(m, offset, length), buffer, static_cast<size_t>(length));
}

void mapped_read(const MappedFile& m, int64_t offset, void* buffer, int length) {
    std::memcpy(buffer, mapped_span_for_read(m, offset, length), static_cast<size_t>(length));
}

// The number of the block at address among those after the header, or -1.
int64_t block_number(int32_t address) {
    if (address < INDEX_HEADER_SIZE || (address - INDEX_HEADER_SIZE) % INDEX_BLOCK_SIZE != 0) return -1;
    return (address - INDEX_HEADER_SIZE) / INDEX_BLOCK_SIZE;
}

// Keeps the stride of the block image of a mapped file that a slot lets go.
void mapped_keep_stride(MappedFile& m, int32_t address, int stride) {
    const int64_t n = block_number(address);
    if (n < 0) return;
    if (size_t(n) >= m.strides.size()) m.strides.resize(size_t(n) + 1 + m.strides.size() / 2, STRIDE_UNKNOWN);
    m.strides[size_t(n)] = static_cast<unsigned char>(stride);
}

// Notes slot as the one holding the block at address of a mapped file (-1: none).
void mapped_note_slot(MappedFile& m, int32_t address, int slot) {
    const int64_t n = block_number(address);
    if (n < 0) return;
    if (size_t(n) >= m.slots.size()) {
        if (slot < 0) return;
        m.slots.resize(size_t(n) + 1 + m.slots.size() / 2, -1);
    }
    m.slots[size_t(n)] = slot;
}

// The slot whose image is block, or -1.
int slot_of(const IndexBlock* block) {
    if (block == &cache[last_slot].image) return last_slot;
    const char* at = reinterpret_cast<const char*>(block);
    const char* first = reinterpret_cast<const char*>(&cache[0].image);
    if (at < first || at > reinterpret_cast<const char*>(&cache[BUILD_CACHE_SLOTS - 1].image)) return -1;
    const ptrdiff_t offset = at - first;
    if (offset % static_cast<ptrdiff_t>(sizeof(CacheSlot)) != 0) return -1;
    return static_cast<int>(offset / static_cast<ptrdiff_t>(sizeof(CacheSlot)));
}

// The stride kept for the block at address, or STRIDE_UNKNOWN.
unsigned char mapped_kept_stride(const MappedFile& m, int32_t address) {
    const int64_t n = block_number(address);
    return n >= 0 && size_t(n) < m.strides.size() ? m.strides[size_t(n)] : STRIDE_UNKNOWN;
}

// The slots that the current handle's blocks may take.
int slots_in_use() {
    return current_handle->creating && cache_builds && mapped_file(current_handle->fd) ? BUILD_CACHE_SLOTS
                                                                                       : INDEX_CACHE_SLOTS;
}

// Makes the build's slots up to slot ready (empty), with the rest of their
// run: their pages asked for in one call rather than by a fault each.
void cache_ready_up_to(int slot) {
    if (slot < cache_slot_count) return;
    const int end = std::min(BUILD_CACHE_SLOTS, (slot / BUILD_SLOTS_READIED + 1) * BUILD_SLOTS_READIED);
    // Whole pages, as the call wants them (a page may hold slots made ready before).
    const uintptr_t page = uintptr_t(page_round(1));
    const uintptr_t from = reinterpret_cast<uintptr_t>(cache + cache_slot_count) & ~(page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(cache + end);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    for (int i = cache_slot_count; i < end; ++i) {
        cache[i].dirty = 0;
        cache[i].owner = 0;
        cache[i].entry_stride = 0;
        cache[i].packed.count = INDEX_PACKED_NOT_MADE;
        cache[i].image.address = -1;
    }
    cache_slot_count = end;
}

// From the first build on, builds take the build's slots.
void cache_ready_for_builds() { cache_builds = 1; }

void cache_init() {
    for (int i = 0; i < INDEX_CACHE_SLOTS; ++i) {
        CacheSlot& s = cache[i];
        s.dirty = 0;
        s.owner = 0;
        s.entry_stride = 0;
        s.packed.count = INDEX_PACKED_NOT_MADE;
        s.image.address = -1;
    }
    cache_ready = 1;
}

// First slot holding block address of the current file, or -1.
int cache_lookup(int32_t address) {
    if (current_handle->creating) {
        if (MappedFile* m = mapped_file(current_handle->fd)) {
            const int64_t n = block_number(address);
            const int i = n >= 0 && size_t(n) < m->slots.size() ? m->slots[size_t(n)] : -1;
            if (i >= 0 && cache[i].image.address == address && cache[i].owner == current_handle->fd) {
                last_slot = i;
                return i;
            }
            return -1;
        }
    }
    // The other handles' blocks only ever go to the first slots.
    for (int i = 0; i < INDEX_CACHE_SLOTS; ++i) {
        if (cache[i].image.address == address && cache[i].owner == current_handle->fd) {
            last_slot = i;
            return i;
        }
    }
    return -1;
}

// Empties every slot of descriptor fd, without writing anything back.
void cache_forget(int fd) {
    for (int i = 0; i < cache_slot_count; ++i) {
        CacheSlot& s = cache[i];
        if (s.owner == fd && s.image.address != -1) {
            s.image.address = -1;
            s.dirty = 0;
        }
    }
}

void encode_block(const IndexBlock& b, unsigned char* out) {
    put_i32(out, b.address);
    put_i32(out + 4, b.used);
    put_i32(out + 8, b.leftmost);
    // The bytes after used are written as zeros: a file's contents then depend
    // on its entries alone, never on what a cache slot held before.
    size_t used = b.used >= 0 && b.used <= INDEX_BLOCK_CAPACITY ? static_cast<size_t>(b.used) : 0;
    std::memcpy(out + 12, b.entries, used);
    std::memset(out + 12 + used, 0, INDEX_BLOCK_CAPACITY - used);
}

void decode_block(const unsigned char* in, IndexBlock& b) {
    b.address = get_i32(in);
    b.used = get_i32(in + 4);
    b.leftmost = get_i32(in + 8);
    std::memcpy(b.entries, in + 12, INDEX_BLOCK_CAPACITY);
}

// The checks that a block read from the file must pass before any use.
// stride receives the block's entry stride: the size shared by all its
// entries when they have one size and their keys stand in ascending order
// (equal keys side by side), else 0.
bool block_sound(const IndexBlock& b, int& stride) {
    stride = 0;
    if (b.used < 0 || b.used > INDEX_BLOCK_CAPACITY) return false;
    // Child addresses: -1, or a whole block of the file after the header.
    const int64_t last_child = current_handle->length - INDEX_BLOCK_SIZE;
    auto child_valid = [last_child](int32_t address) {
        return address == -1 || (address >= INDEX_HEADER_SIZE && address <= last_child);
    };
    if (!child_valid(b.leftmost)) return false;
    int size = 0;         // the size of every entry so far, -1 once two differ
    bool ordered = true;  // with one size: every key so far no smaller than the one before
    int pos = 0;
    // Blocks of four-byte keys (the airport indexes): entry by entry in one
    // tight pass while each entry is such a key, the rest as below.
    if (b.used >= 13 && b.entries[12] == 0 && b.entries[8] != 0 && b.entries[9] != 0 && b.entries[10] != 0 &&
        b.entries[11] != 0) {
        uint32_t previous = 0;
        for (; pos + 13 <= b.used; pos += 13) {
            const unsigned char* e = b.entries + pos;
            if (e[12] != 0 || e[8] == 0 || e[9] == 0 || e[10] == 0 || e[11] == 0) break;
            if (!child_valid(get_i32(e))) return false;
            const uint32_t key = uint32_t(e[8]) << 24 | uint32_t(e[9]) << 16 | uint32_t(e[10]) << 8 | e[11];
            ordered = ordered && key >= previous;
            previous = key;
        }
        size = 13;
    }
    while (pos < b.used) {
        if (b.used - pos < 9) return false;
        const unsigned char* key = b.entries + pos + 8;
        int n = 0;
        if (size == 13 && pos + 13 <= b.used && key[4] == 0 && key[0] != 0 && key[1] != 0 && key[2] != 0 &&
            key[3] != 0) {
            // A four-byte key like those before it: its NUL within the
            // entry area, none before it.
            n = 4;
        } else {
            int room = b.used - pos - 8;
            if (room > INDEX_KEY_MAX + 1) room = INDEX_KEY_MAX + 1;
            // Keys are short: a plain scan beats a call per entry.
            while (n < room && key[n] != 0) ++n;
            if (n >= room) return false;
        }
        if (!child_valid(stored_child(b, pos))) return false;
        if (pos == 0) {
            size = n + 9;
        } else if (size != n + 9) {
            size = -1;
        } else if (ordered && compare_fixed(key - size, key, static_cast<size_t>(n)) > 0) {
            // Keys of one length: their byte order is strcmp's.
            ordered = false;
        }
        pos += n + 9;
    }
    if (size > 0 && ordered) stride = size;
    return true;
}

// out := a followed by b; the caller has checked that both fit in INDEX_NAME_MAX.
void copy_name(char* out, const char* a, const char* b) {
    size_t na = std::strlen(a);
    size_t nb = std::strlen(b);
    if (na + nb >= INDEX_NAME_MAX) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, a, na);
    std::memcpy(out + na, b, nb + 1);
}

// Before a fatal hook runs: the failed file is closed, its slots released,
// and a file under construction removed, so that later work starts clean.
void abandon_current() {
    IndexHandle* h = current_handle;
    if (!h || h->fd < 0) return;
    cache_forget(h->fd);
    mapped_release(h->fd);
    file_io_close(h->fd);
    h->fd = -1;
    if (h->creating) {
        char temp[INDEX_NAME_MAX];
        copy_name(temp, h->name, FILE_IO_TEMP_SUFFIX);
        file_io_unlink(temp);
        h->creating = 0;
    }
}

void handle_reset(IndexHandle& handle, int duplicates) {
    handle.fd = -1;
    handle.creating = 0;
    handle.keep_temporary = 0;
    handle.modified = 0;
    handle.read_only = 0;
    handle.root_stride = 0;
    handle.root_keys.count = INDEX_PACKED_NOT_MADE;
    handle.name[0] = '\0';
    handle.duplicates = duplicates;
    handle.length = 0;
}

}  // namespace

IndexFatalHook index_set_fatal_hook(IndexFatalHook hook) {
    IndexFatalHook previous = fatal_hook;
    fatal_hook = hook;
    return previous;
}

void index_fatal(int message_number, long number) {
    if (message_number < 0 || message_number > 2) message_number = INDEX_ERR_WRITE;
    char text[128];
    std::snprintf(text, sizeof text, "\n  %s - Record Number %ld\n", messages[message_number], number);
    console_printf("%s", text);
    if (fatal_hook) {
        abandon_current();
        fatal_hook(message_number, number);
    }
    // Repeated on standard error once the terminal has been restored, so that
    // the message stays readable after the program has gone.
    console_echo_on_exit(text);
    std::exit(1);
}

bool block_address_valid(int64_t address) {
    return address >= INDEX_HEADER_SIZE && address + INDEX_BLOCK_SIZE <= current_handle->length;
}

void index_read_at(int64_t offset, void* buffer, int length) {
    if (offset < 0) index_fatal(INDEX_ERR_READ, static_cast<long>(offset));
    if (MappedFile* m = mapped_file(current_handle->fd)) {
        mapped_read(*m, offset, buffer, length);
        return;
    }
    ssize_t n = file_io_pread(current_handle->fd, buffer, static_cast<size_t>(length), offset);
    if (n != length) index_fatal(INDEX_ERR_READ, static_cast<long>(offset));
}

void index_write_at(int descriptor, int64_t offset, const void* buffer, int length) {
    if (offset < 0) index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
    if (MappedFile* m = mapped_file(descriptor)) {
        mapped_write(*m, offset, buffer, length);
        return;
    }
    ssize_t n = file_io_pwrite(descriptor, buffer, static_cast<size_t>(length), offset);
    if (n != length) index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
}

namespace {

// Writes block to descriptor now: into the pages of a mapped file, else at
// its address with a positioned write.
void block_write_out(int descriptor, const IndexBlock& block) {
    if (block.address >= 0) {
        if (MappedFile* m = mapped_file(descriptor)) {
            // Encoded straight into the file's pages.
            encode_block(block, mapped_span_for_write(*m, block.address, INDEX_BLOCK_SIZE));
            return;
        }
    }
    unsigned char bytes[INDEX_BLOCK_SIZE];
    encode_block(block, bytes);
    index_write_at(descriptor, block.address, bytes, INDEX_BLOCK_SIZE);
}

// Writes length bytes at offset of a mapped file with one positioned write,
// past its pages (a short write is a write error, as for any index file):
// the file's length counts them from now on.
void mapped_write_direct(MappedFile& m, int64_t offset, const unsigned char* bytes, int64_t length) {
    const ssize_t n = file_io_pwrite(m.fd, bytes, size_t(length), offset);
    if (n != length) index_fatal(INDEX_ERR_WRITE, static_cast<long>(offset));
    if (offset + length > m.end) m.end = offset + length;
}

// The header of the current handle, written to its file.
void header_write() {
    const IndexHeader& header = current_handle->header;
    unsigned char bytes[INDEX_HEADER_SIZE];
    encode_block(header.root, bytes);
    put_i32(bytes + 1024, header.free_head);
    put_i32(bytes + 1028, header.height);
    if (MappedFile* m = mapped_file(current_handle->fd)) {
        mapped_write_direct(*m, 0, bytes, INDEX_HEADER_SIZE);
        return;
    }
    index_write_at(current_handle->fd, 0, bytes, INDEX_HEADER_SIZE);
}

// Writes every dirty slot of a mapped file under construction in the order
// of their addresses, runs of neighbouring blocks gathered into one write,
// and empties the slots.
void mapped_write_slots(MappedFile& m) {
    std::vector<int> dirty;
    for (int i = 0; i < cache_slot_count; ++i)
        if (cache[i].owner == m.fd && cache[i].image.address != -1 && cache[i].dirty) dirty.push_back(i);
    std::sort(dirty.begin(), dirty.end(), [](int a, int b) { return cache[a].image.address < cache[b].image.address; });
    constexpr int RUN_BLOCKS = 64;
    static unsigned char run[RUN_BLOCKS * INDEX_BLOCK_SIZE];
    int64_t run_start = -1;
    int blocks = 0;
    auto flush = [&] {
        if (blocks > 0) mapped_write_direct(m, run_start, run, int64_t(blocks) * INDEX_BLOCK_SIZE);
        blocks = 0;
    };
    for (int i : dirty) {
        const int64_t address = cache[i].image.address;
        if (blocks == RUN_BLOCKS || (blocks > 0 && address != run_start + int64_t(blocks) * INDEX_BLOCK_SIZE)) flush();
        if (blocks == 0) run_start = address;
        encode_block(cache[i].image, run + size_t(blocks) * INDEX_BLOCK_SIZE);
        ++blocks;
        cache[i].dirty = 0;
    }
    flush();
}

}  // namespace

void block_write_now(const IndexBlock* block) {
    const int slot = slot_of(block);
    if (slot < 0) return;
    CacheSlot& s = cache[slot];
    if (s.image.address == -1 || !s.dirty) return;
    block_write_out(s.owner, s.image);
    s.dirty = 0;
    if (MappedFile* m = mapped_file(s.owner)) {
        mapped_keep_stride(*m, s.image.address, s.entry_stride);
        mapped_note_slot(*m, s.image.address, -1);
    }
}

void index_write_block(int descriptor, const IndexBlock& block) {
    if (block.address >= 0) {
        if (MappedFile* m = mapped_file(descriptor)) {
            // A new block of a build stays in its slot, dirty, found there by
            // its address, until the slot is taken or the file closed: its
            // bytes reach the file once, in a write of its neighbours.
            if (const int slot = slot_of(&block); slot >= 0 && cache[slot].owner == descriptor) {
                mapped_note_slot(*m, block.address, slot);
                cache[slot].dirty = 1;
                return;
            }
        }
    }
    block_write_out(descriptor, block);
}

int cache_take_slot() {
    // The lookups' slots go round from the one used last; a build's go
    // round in the order they were taken, so that the blocks it keeps
    // coming back to stay while it has slots to spare, and never the slot of
    // the block in hand.
    static int build_next = 0;
    int victim;
    if (slots_in_use() == BUILD_CACHE_SLOTS) {
        victim = build_next;
        // A slot holding a block above the leaves is passed over (a few in
        // a row at most): every add goes down through such blocks, and a
        // build with more leaves than slots would otherwise fetch them again
        // after each round of the slots.
        for (int passed = 0; passed < BUILD_UPPER_PASSED && victim < cache_slot_count; ++passed) {
            const IndexBlock& held = cache[victim].image;
            if (victim != last_slot && (held.address == -1 || held.leftmost == -1)) break;
            victim = (victim + 1) % BUILD_CACHE_SLOTS;
        }
        if (victim == last_slot) victim = (victim + 1) % BUILD_CACHE_SLOTS;
        build_next = (victim + 1) % BUILD_CACHE_SLOTS;
        cache_ready_up_to(victim);
    } else {
        victim = (last_slot + 1) % INDEX_CACHE_SLOTS;
    }
    CacheSlot& s = cache[victim];
    if (s.image.address != -1) {
        if (s.dirty) block_write_out(s.owner, s.image);
        if (MappedFile* m = mapped_file(s.owner)) {
            mapped_keep_stride(*m, s.image.address, s.entry_stride);
            mapped_note_slot(*m, s.image.address, -1);
        }
        s.image.address = -1;
    }
    s.dirty = 0;
    s.owner = current_handle->fd;
    s.entry_stride = 0;
    s.packed.count = INDEX_PACKED_NOT_MADE;
    return victim;
}

IndexBlock* cache_image(int slot) { return &cache[slot].image; }

bool cache_keeps_build_blocks() { return slots_in_use() == BUILD_CACHE_SLOTS; }

int block_stride(const IndexBlock* block) {
    if (block == &current_handle->header.root) return current_handle->root_stride;
    int slot = slot_of(block);
    return slot < 0 ? 0 : cache[slot].entry_stride;
}

void block_set_stride(const IndexBlock* block, int stride) {
    if (block == &current_handle->header.root) {
        current_handle->root_stride = stride;
        return;
    }
    int slot = slot_of(block);
    if (slot >= 0) cache[slot].entry_stride = stride;
}

int block_layout(const IndexBlock* block, PackedKeys*& packed) {
    if (block == &current_handle->header.root) {
        packed = &current_handle->root_keys;
        return current_handle->root_stride;
    }
    const int slot = slot_of(block);
    if (slot < 0) {
        packed = nullptr;
        return 0;
    }
    packed = &cache[slot].packed;
    return cache[slot].entry_stride;
}

PackedKeys* block_packed(const IndexBlock* block) {
    if (block == &current_handle->header.root) return &current_handle->root_keys;
    int slot = slot_of(block);
    return slot < 0 ? nullptr : &cache[slot].packed;
}

void cache_fetch(int32_t address) {
    if (cache_lookup(address) < 0) {
        int slot = cache_take_slot();
        last_slot = slot;
        IndexBlock& image = cache[slot].image;
        image.address = -1;  // empty until the block has been read and checked
        MappedFile* m = address >= 0 ? mapped_file(current_handle->fd) : nullptr;
        unsigned char kept = STRIDE_UNKNOWN;
        if (m) {
            // Decoded straight from the file's pages.
            decode_block(mapped_span_for_read(*m, address, INDEX_BLOCK_SIZE), image);
            kept = mapped_kept_stride(*m, address);
        } else {
            unsigned char bytes[INDEX_BLOCK_SIZE];
            index_read_at(address, bytes, INDEX_BLOCK_SIZE);
            decode_block(bytes, image);
        }
        if (m && image.address == address) mapped_note_slot(*m, address, slot);
        if (kept != STRIDE_UNKNOWN && image.address == address) {
            cache[slot].entry_stride = kept;  // a block of this build, as a slot held it
        } else if (image.address != address || !block_sound(image, cache[slot].entry_stride)) {
            image.address = -1;
            index_fatal(INDEX_ERR_READ, address);
        }
    }
    current_block = &cache[last_slot].image;
}

void block_mark_dirty() {
    if (current_block != &current_handle->header.root) cache[last_slot].dirty = 1;
}

int32_t block_allocate() {
    IndexHeader& header = current_handle->header;
    if (header.free_head == -1) {
        int64_t address = current_handle->length;
        if (address + INDEX_BLOCK_SIZE > INT32_MAX) index_fatal(INDEX_ERR_WRITE, static_cast<long>(address));
        // The caller writes the block at once; the length counts it from now on.
        current_handle->length = address + INDEX_BLOCK_SIZE;
        return static_cast<int32_t>(address);
    }
    int32_t address = header.free_head;
    if (!block_address_valid(address)) index_fatal(INDEX_ERR_READ, address);
    unsigned char next[4];
    index_read_at(address, next, 4);
    header.free_head = get_i32(next);
    return address;
}

void index_load_level(int level, int32_t address) {
    if (level == 0) {
        current_block = &current_handle->header.root;
    } else {
        // A block met twice on one path is a cycle or a shared child: corrupt.
        for (int j = 1; j < level; ++j)
            if (current_handle->path[j].block == address) index_fatal(INDEX_ERR_READ, address);
        cache_fetch(address);
    }
    current_handle->path[level].block = current_block->address;
}

void index_rewind(IndexHandle& handle) {
    current_handle = &handle;
    current_block = &handle.header.root;
    handle.path[0].block = 0;
    handle.path[0].pos = -1;
    handle.level = 0;
    while (current_block->leftmost != -1) {
        int32_t next = current_block->leftmost;
        if (handle.level + 1 >= INDEX_MAX_LEVELS) index_fatal(INDEX_ERR_READ, next);
        ++handle.level;
        index_load_level(handle.level, next);
        handle.path[handle.level].pos = -1;
    }
}

int index_create(const char* file_name, IndexHandle& handle, int duplicates, int keep_temporary) {
    current_handle = &handle;
    handle_reset(handle, duplicates);
    if (std::strlen(file_name) + std::strlen(FILE_IO_TEMP_SUFFIX) >= INDEX_NAME_MAX) index_fatal(INDEX_ERR_OPEN, 0);
    char temp[INDEX_NAME_MAX];
    copy_name(temp, file_name, FILE_IO_TEMP_SUFFIX);
    // A stray temporary file of an interrupted run goes first; unlinking
    // rather than truncating never follows a link planted under that name.
    if (file_io_unlink(temp) != 0 && errno != ENOENT) index_fatal(INDEX_ERR_OPEN, 0);
    int fd = file_io_open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) index_fatal(INDEX_ERR_OPEN, 0);
    handle.fd = fd;
    handle.creating = 1;
    handle.keep_temporary = keep_temporary;
    copy_name(handle.name, file_name, "");
    mapped_register(fd);

    IndexHeader& header = handle.header;
    header.height = 1;
    header.free_head = -1;
    header.root.address = 0;
    header.root.used = 0;
    header.root.leftmost = -1;
    std::memset(header.root.entries, 0, sizeof header.root.entries);
    handle.level = 0;
    handle.path[0].block = 0;
    handle.path[0].pos = -1;

    header_write();
    handle.length = INDEX_HEADER_SIZE;

    if (!cache_ready) cache_init();
    if (mapped_file(fd)) cache_ready_for_builds();
    index_rewind(handle);
    return 1;
}

namespace {

// The opening of an existing file, with the access mode asked for.
void open_existing(const char* file_name, IndexHandle& handle, int duplicates, int access) {
    current_handle = &handle;
    handle_reset(handle, duplicates);
    // Without waiting, and a regular file only: a pipe planted under the
    // name would hold a lookup's open up until some writer came.
    int fd = file_io_open(file_name, access | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) index_fatal(INDEX_ERR_OPEN, 0);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        index_fatal(INDEX_ERR_OPEN, 0);
    }
    handle.fd = fd;
    handle.read_only = access == O_RDONLY;
    mapped_release(fd);  // a descriptor number left behind by an abandoned build

    unsigned char bytes[INDEX_HEADER_SIZE];
    index_read_at(0, bytes, INDEX_HEADER_SIZE);
    decode_block(bytes, handle.header.root);
    handle.header.free_head = get_i32(bytes + 1024);
    handle.header.height = get_i32(bytes + 1028);
    off_t length = file_io_length(fd);
    if (length < INDEX_HEADER_SIZE) index_fatal(INDEX_ERR_READ, 0);
    handle.length = length;
    if (!block_sound(handle.header.root, handle.root_stride)) index_fatal(INDEX_ERR_READ, 0);

    if (!cache_ready) cache_init();
    index_rewind(handle);
}

}  // namespace

int index_open(const char* file_name, IndexHandle& handle, int duplicates) {
    open_existing(file_name, handle, duplicates, O_RDWR);
    return 1;
}

int index_open_read(const char* file_name, IndexHandle& handle, int duplicates) {
    open_existing(file_name, handle, duplicates, O_RDONLY);
    return 1;
}

int index_close(IndexHandle& handle) {
    current_handle = &handle;
    if (handle.creating || handle.modified) header_write();

    if (MappedFile* m = mapped_file(handle.fd)) mapped_write_slots(*m);
    for (int i = 0; i < cache_slot_count; ++i) {
        CacheSlot& s = cache[i];
        if (s.owner != handle.fd || s.image.address == -1) continue;
        if (s.dirty) {
            block_write_out(handle.fd, s.image);
            s.dirty = 0;
        }
        s.image.address = -1;
    }

    if (MappedFile* m = mapped_file(handle.fd)) {
        // The pages stay in the page cache; the file loses the space
        // allocated ahead of the blocks.
        int64_t end = m->end;
        mapped_release(handle.fd);
        if (file_io_truncate(handle.fd, end) != 0) index_fatal(INDEX_ERR_WRITE, 0);
    }
    if (handle.creating && file_io_fsync(handle.fd) != 0) index_fatal(INDEX_ERR_WRITE, 0);
    int fd = handle.fd;
    handle.fd = -1;  // released even if close reports an error
    if (file_io_close(fd) != 0) index_fatal(INDEX_ERR_WRITE, 0);
    if (handle.creating && handle.keep_temporary) {
        handle.creating = 0;  // complete and synced; the caller puts it in place
    } else if (handle.creating) {
        char temp[INDEX_NAME_MAX];
        copy_name(temp, handle.name, FILE_IO_TEMP_SUFFIX);
        handle.creating = 0;
        if (file_io_rename(temp, handle.name) != 0) index_fatal(INDEX_ERR_WRITE, 0);
        if (!file_io_sync_folder(file_io_folder_of(handle.name))) index_fatal(INDEX_ERR_WRITE, 0);
    }
    return 1;
}
