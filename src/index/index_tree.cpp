// Index files: exact search and insertion. Both descend from the root held in
// the handle through the shared block cache, recording in the handle's path
// the block and the position visited at each level. Insertion puts the entry
// into a leaf; a block that overflows splits by bytes and sends one entry up,
// and a split of the root grows the tree by one level at the top, so that all
// leaves stay at the same depth.
#include "index/index_internal.h"

#include <cstring>

namespace {

// The cache image that received the right half of the most recent split; the
// growth of a new root uses it as its buffer for the old root's left half.
IndexBlock* split_block = nullptr;

struct SearchResult {
    int r;  // 0: an equal key was met; otherwise non-zero
    int p;  // position of the equal entry, or of the last smaller one; -1 before the first
};

// The result of a search of count entries of stride bytes that ends at
// entry low, the first not below the sought key, which equal tells it is.
SearchResult result_at(int low, int count, int stride, bool equal) {
    if (equal) return {0, low * stride};
    return {low < count ? -1 : 1, low > 0 ? (low - 1) * stride : -1};
}

// True when the key has its NUL within the 100 bytes of the record.
bool key_fits(const IndexEntry& entry) {
    // The keys of this system are short: their NUL among the first bytes.
    for (int i = 0; i < 8; ++i)
        if (entry.key[i] == '\0') return true;
    return std::memchr(entry.key + 8, 0, sizeof entry.key - 8) != nullptr;
}

// Copies the stored entry at pos of block into entry, over its stored size only.
void entry_from_block(const IndexBlock& block, int pos, IndexEntry& entry) {
    entry.child = stored_child(block, pos);
    entry.value = stored_value(block, pos);
    const char* key = stored_key(block, pos);
    std::memcpy(entry.key, key, static_cast<size_t>(key_length(key)) + 1);
}

// block_search in a block whose entries all have the size stride and whose
// keys stand in order (see CacheSlot): a binary search for the first entry
// whose key does not sort before key, which gives the position and result
// that the scan below gives.
SearchResult block_search_strided(const IndexBlock& b, const unsigned char* wanted, int stride) {
    const size_t length = static_cast<size_t>(stride - 9);  // every stored key's length, no NUL among them
    // strcmp(wanted, stored) < 0, = 0 or > 0. The first difference in the
    // stored key's length decides, and there is one at the sought key's NUL
    // at the latest; over the whole length equal, the sought key is equal
    // when it ends there and sorts after otherwise.
    auto compare = [&](int index) {
        const unsigned char* stored = b.entries + index * stride + 8;
        int c = compare_fixed(wanted, stored, length);
        if (c != 0) return c;
        return wanted[length] == 0 ? 0 : 1;
    };
    // A division by a constant is a multiplication; by a variable it waits
    // tens of cycles, at the head of every level's search.
    const int count = length == 4 ? b.used / 13 : b.used / stride;
    int low = 0;
    if (length == 4) {
        constexpr int four_stride = 13;  // four key bytes, their NUL, child and value
        // The keys of the airport indexes: each stored key as one big-endian
        // word, and a halving without branches (the comparisons of a search
        // cannot be predicted). A sought key equal over the four bytes sorts
        // after the stored one when it goes on.
        auto word = [](const unsigned char* p) {
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        };
        // The sought key doubled, plus one when it goes on past four bytes:
        // greater than a stored key doubled exactly when the stored key sorts
        // before it.
        const bool longer = wanted[0] && wanted[1] && wanted[2] && wanted[3] && wanted[4];
        const uint64_t sought = uint64_t(word(wanted)) << 1 | uint64_t(longer);
        int n = count;
        // Rounds of seven probes while the range is eight entries or more:
        // the probes' loads do not wait on each other, so a round costs
        // about what one halving step does, and the range shrinks by eight
        // instead of two. The probes below the sought key are the first c
        // of them (the keys stand in order), so the answer lies from the
        // c-th probe's next entry on, within n - 7h entries.
        while (n >= 8) {
            const int h = n / 8;
            const unsigned char* probe = b.entries + (low + h - 1) * four_stride + 8;
            const size_t step = size_t(h) * size_t(four_stride);
            auto below = [&](int j) { return int(sought > (uint64_t(word(probe + size_t(j) * step)) << 1)); };
            const int c = below(0) + below(1) + below(2) + below(3) + below(4) + below(5) + below(6);
            low += c * h;
            n -= 7 * h;
        }
        // Fewer than eight: one round of a probe at every place but the last
        // (h = 1), which leaves one entry to look at.
        if (n > 1) {
            const unsigned char* probe = b.entries + low * four_stride + 8;
            int c = 0;
            for (int j = 0; j < n - 1; ++j) c += int(sought > (uint64_t(word(probe + j * four_stride)) << 1));
            low += c;
            n = 1;
        }
        if (n == 1) low += int(sought > (uint64_t(word(b.entries + low * four_stride + 8)) << 1));
    } else {
        int high = count;  // the answer lies in low..high
        while (low < high) {
            int middle = low + (high - low) / 2;
            if (compare(middle) > 0)
                low = middle + 1;
            else
                high = middle;
        }
    }
    return result_at(low, count, stride, low < count && compare(low) == 0);
}

constexpr int FOUR_KEY_STRIDE = 13;  // four key bytes, their NUL, child and value

// A four-byte key as one word whose order is the bytes' order.
uint32_t key_word(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Makes the packed keys of block b, whose entries all hold four-byte keys.
void pack_keys(const IndexBlock& b, PackedKeys& packed) {
    const int count = b.used / FOUR_KEY_STRIDE;
    for (int i = 0; i < count; ++i) packed.keys[i] = key_word(b.entries + i * FOUR_KEY_STRIDE + 8);
    packed.count = count;
}

// The key a descent looks for, with what the search of packed keys needs
// of it, taken once for every level.
struct Sought {
    const unsigned char* key;  // NUL-terminated
    uint32_t word;             // its first four bytes as one word (key_word)
    bool longer;               // it goes on past four bytes
    // A stored four-byte key sorts before it when the stored key's word is
    // below bound: below its word, or equal to it while it goes on past four
    // bytes (counted in 64 bits, so that it cannot wrap).
    uint64_t bound;
};

Sought sought_key(const char* key) {
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    Sought s{k, key_word(k), k[0] && k[1] && k[2] && k[3] && k[4], 0};
    s.bound = uint64_t(s.word) + uint64_t(s.longer);
    return s;
}

// block_search_strided for a block of four-byte keys, on its packed keys:
// the same position and result, from words side by side in a few cache
// lines instead of entries across the whole block.
SearchResult block_search_packed(const PackedKeys& packed, const Sought& sought) {
    const uint64_t bound = sought.bound;
    const uint32_t* keys = packed.keys;
    const int count = packed.count;
    int low = 0, n = count;
    // The rounds of block_search_strided: seven independent probes a round.
    while (n >= 8) {
        const int h = n / 8;
        const uint32_t* probe = keys + low + h - 1;
        auto below = [&](int j) { return int(uint64_t(probe[j * h]) < bound); };
        const int c = below(0) + below(1) + below(2) + below(3) + below(4) + below(5) + below(6);
        low += c * h;
        n -= 7 * h;
    }
    // The last fewer than eight, each probe on its own.
    const int last = low;
    for (int j = 0; j < n; ++j) low += int(uint64_t(keys[last + j]) < bound);
    return result_at(low, count, FOUR_KEY_STRIDE, low < count && keys[low] == sought.word && !sought.longer);
}

// Scans current_block for key in strcmp order (unsigned bytes, a prefix
// first) and records the position in the path step of the handle's level.
SearchResult block_search(const Sought& sought) {
    const IndexBlock& b = *current_block;
    const unsigned char* wanted = sought.key;
    PackedKeys* packed = nullptr;
    if (int stride = block_layout(current_block, packed); stride > 0) {
        // A file under construction keeps its blocks' keys packed: a build
        // searches most of its blocks again and again. Packed from the
        // second search of a block since its slot took it: a block that a
        // larger build fetches, searches once and lets go is not worth it.
        if (stride == FOUR_KEY_STRIDE && current_handle->creating && packed) {
            if (packed->count == INDEX_PACKED_NOT_MADE) {
                packed->count = INDEX_PACKED_ON_NEXT;
            } else {
                if (packed->count == INDEX_PACKED_ON_NEXT) pack_keys(b, *packed);
                SearchResult s = block_search_packed(*packed, sought);
                current_handle->path[current_handle->level].pos = s.p;
                return s;
            }
        }
        SearchResult s = block_search_strided(b, wanted, stride);
        current_handle->path[current_handle->level].pos = s.p;
        return s;
    }
    SearchResult s{1, -1};
    int pos = 0;
    while (pos < b.used) {
        // One pass over the stored key: the strcmp comparison, and on
        // through the key to its NUL when the search goes on past it.
        const unsigned char* stored = b.entries + pos + 8;
        size_t i = 0;
        while (stored[i] != 0 && stored[i] == wanted[i]) ++i;
        int c = int(wanted[i]) - int(stored[i]);
        if (c > 0) {
            while (stored[i] != 0) ++i;
            s.p = pos;
            pos += static_cast<int>(i) + 9;
            continue;
        }
        if (c == 0) {
            s.p = pos;
            s.r = 0;
        } else {
            s.r = -1;
        }
        break;
    }
    current_handle->path[current_handle->level].pos = s.p;
    return s;
}

// Descends from the root towards key. With stop_at_match the descent ends on
// the first equal entry (handle level and that level's pos designate it);
// otherwise it always runs to a leaf. Returns 1 when an equal key was met.
int index_descend(const char* key, bool stop_at_match) {
    const Sought sought = sought_key(key);
    int found = 0;
    int level = 0;
    int32_t next = 0;
    for (;;) {
        // A sound tree has at most INDEX_MAX_LEVELS levels; a deeper chain
        // of children can only come from a corrupt file.
        if (level >= INDEX_MAX_LEVELS) index_fatal(INDEX_ERR_READ, next);
        current_handle->level = level;
        index_load_level(level, next);
        SearchResult s = block_search(sought);
        if (s.r == 0) found = 1;
        if (found && stop_at_match) return found;
        next = s.p == -1 ? current_block->leftmost : stored_child(*current_block, s.p);
        current_handle->path[level].pos = s.p;
        ++level;
        if (next == -1) return found;
    }
}

// Moves the entries from position up by the entry's stored size and stores
// the entry there. The caller has made sure that it fits.
void block_insert_entry(IndexBlock& block, const IndexEntry& entry, int position) {
    int s = entry_size(entry);
    // The keys stay in order (the position is where the entry sorts); an
    // entry of another size ends the single stride.
    PackedKeys* packed = nullptr;
    int stride = block_layout(&block, packed);
    if (block.used == 0) {
        stride = s;
        block_set_stride(&block, s);
    } else if (s != stride) {
        stride = 0;
        block_set_stride(&block, 0);
    }
    // The packed keys follow, while the block holds four-byte keys alone.
    if (packed) {
        if (block.used == 0) packed->count = 0;
        if (packed->count >= 0 && stride == FOUR_KEY_STRIDE && packed->count < INDEX_PACKED_KEYS) {
            const int at = position / FOUR_KEY_STRIDE;
            for (int i = packed->count; i > at; --i) packed->keys[i] = packed->keys[i - 1];
            packed->keys[at] = key_word(reinterpret_cast<const unsigned char*>(entry.key));
            ++packed->count;
        } else if (packed->count >= 0) {
            packed->count = INDEX_PACKED_NOT_MADE;  // no longer what the block holds
        }
    }
    std::memmove(block.entries + position + s, block.entries + position, static_cast<size_t>(block.used - position));
    unsigned char* at = block.entries + position;
    put_i32(at, entry.child);
    put_i32(at + 4, entry.value);
    // A four-byte key and its NUL, copied as a fixed size (no call).
    if (s == FOUR_KEY_STRIDE)
        std::memcpy(at + 8, entry.key, FOUR_KEY_STRIDE - 8);
    else
        std::memcpy(at + 8, entry.key, static_cast<size_t>(s - 8));
    block.used += s;
}

// Splits the overflowing current_block at level, w being the entry that does
// not fit at the insertion position recorded in the path. The block keeps the
// entries before the split position, a new right block (handed to the file layer at once)
// takes those after the promoted entry, w lands on its side; returns the
// promoted entry, whose child is the new block.
IndexEntry block_split(int level, const IndexEntry& w) {
    IndexBlock& b = *current_block;
    int a = current_handle->path[level].pos;

    // The last entry that begins before half the used bytes plus 4.
    int threshold = b.used / 2 + 4;
    int split = 0;
    for (int pos = 0; pos < b.used && pos < threshold; pos += stored_size(b, pos)) split = pos;

    // The packed keys of a block of four-byte keys are split as its entries.
    PackedKeys* packed = block_packed(&b);
    if (packed && (packed->count < 0 || block_stride(&b) != FOUR_KEY_STRIDE)) packed = nullptr;
    int moved = packed ? split / FOUR_KEY_STRIDE : 0;  // the first packed key that goes right

    IndexEntry e;
    if (a == split) {
        e = w;
    } else {
        entry_from_block(b, split, e);
        int s = stored_size(b, split);
        std::memmove(b.entries + split, b.entries + split + s, static_cast<size_t>(b.used - split - s));
        b.used -= s;
        ++moved;  // the promoted one leaves the block
    }

    int slot = cache_take_slot();
    IndexBlock& r = *cache_image(slot);
    split_block = &r;
    std::memcpy(r.entries, b.entries + split, static_cast<size_t>(b.used - split));
    block_set_stride(&r, block_stride(&b));  // a part of the block, in the same order
    if (PackedKeys* right = block_packed(&r)) {
        right->count = INDEX_PACKED_NOT_MADE;
        if (packed) {
            right->count = packed->count - moved;
            std::memcpy(right->keys, packed->keys + moved, size_t(right->count) * sizeof(uint32_t));
        }
    }
    if (packed) packed->count = split / FOUR_KEY_STRIDE;
    r.address = block_allocate();
    r.used = b.used - split;
    r.leftmost = e.child;
    b.used = split;
    e.child = r.address;

    if (a < split)
        block_insert_entry(b, w, a);
    else if (a > split)
        block_insert_entry(r, w, a - entry_size(e) - split);

    index_write_block(current_handle->fd, r);
    return e;
}

// After the root has split: its left half goes to a new block through the
// image of split_block, and the root becomes the promoted entry alone.
void index_grow_root(const IndexEntry& e) {
    IndexHeader& header = current_handle->header;
    // A build with slots to spare keeps both halves in slots of their own,
    // so that neither goes to the file before the build lets it go.
    const bool spare = cache_keeps_build_blocks();
    IndexBlock& left = spare ? *cache_image(cache_take_slot()) : *split_block;
    if (!spare) block_write_now(split_block);  // the right half, in the file before its slot takes the left
    left = header.root;
    block_set_stride(&left, block_stride(&header.root));  // the old root's entries, as they stood
    if (PackedKeys* packed = block_packed(&left)) *packed = current_handle->root_keys;
    left.address = block_allocate();
    index_write_block(current_handle->fd, left);

    header.root.leftmost = left.address;
    header.root.used = 0;
    block_insert_entry(header.root, e, 0);
    ++header.height;
}

// Inserts entry into the leaf where the descent ended, splitting upwards as
// far as needed.
void index_insert(const IndexEntry& entry) {
    // The entry to place at this level: the one inserted, then the one that
    // each split sends up (copied only then: most insertions split nothing).
    const IndexEntry* w = &entry;
    IndexEntry promoted;
    for (;;) {
        int level = current_handle->level;
        int p = current_handle->path[level].pos;
        int a = p == -1 ? 0 : p + stored_size(*current_block, p);
        current_handle->path[level].pos = a;
        block_mark_dirty();
        if (current_block->used + entry_size(*w) <= INDEX_BLOCK_CAPACITY) {
            block_insert_entry(*current_block, *w, a);
            return;
        }
        // A root split at the deepest height would need a ninth path step.
        if (level == 0 && current_handle->header.height >= INDEX_MAX_LEVELS) index_fatal(INDEX_ERR_WRITE, 0);
        promoted = block_split(level, *w);
        w = &promoted;
        level = --current_handle->level;
        if (level < 0) {
            index_grow_root(promoted);
            return;
        }
        // The split may have taken the parent's slot: fetch it again.
        index_load_level(level, current_handle->path[level].block);
    }
}

}  // namespace

int index_find(IndexEntry& entry, IndexHandle& handle) {
    current_handle = &handle;
    if (!key_fits(entry)) return 0;
    int found = index_descend(entry.key, true);
    if (found) entry_from_block(*current_block, handle.path[handle.level].pos, entry);
    return found;
}

int index_add(IndexEntry& entry, IndexHandle& handle) {
    current_handle = &handle;
    // Refused before any block changes: a lookup's handle has no write access.
    if (handle.read_only) index_fatal(INDEX_ERR_WRITE, 0);
    if (!key_fits(entry)) return 0;
    int found = index_descend(entry.key, false);
    if (found && !handle.duplicates) return 0;
    entry.child = -1;
    handle.modified = 1;
    index_insert(entry);
    return 1;
}
