// The slots' lines in blocks, and the texts shared between lines.
#include "windows/window_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr size_t BLOCK_BYTES = 64 * 1024;
constexpr size_t MAX_TEXT = 79;
// Texts met lately, by a hash of their bytes: a line whose text is there
// shares it. A few hundred entries catch the separators, the totals and the
// headings that repeat, in fixed memory.
constexpr size_t SHARED_TEXTS = 512;

struct Block {
    Block* next;
    size_t used;
    alignas(alignof(WindowLine)) unsigned char bytes[BLOCK_BYTES - 2 * sizeof(void*)];
};

// One slot's blocks: the records and the texts are cut from two blocks at a
// time (records keep their alignment, texts take no padding); every block
// of the slot is on the list all.
struct Store {
    Block* all = nullptr;
    Block* records = nullptr;
    Block* texts = nullptr;
    const char* shared[SHARED_TEXTS] = {};
};

Store stores[WINDOW_SLOTS];

// n bytes from the block *current, which a fresh block replaces when it has
// not enough left; null when no memory is left.
void* cut(Store& store, Block*& current, size_t n, size_t align) {
    if (current) {
        const size_t at = (current->used + align - 1) / align * align;
        if (at + n <= sizeof current->bytes) {
            current->used = at + n;
            return current->bytes + at;
        }
    }
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    if (!block) return nullptr;
    block->next = store.all;
    block->used = n;
    store.all = block;
    current = block;
    return block->bytes;
}

size_t text_hash(std::string_view text) {
    size_t h = 14695981039346656037ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h % SHARED_TEXTS;
}

// The text held for a line: the shared one when the same text was met
// lately, else a copy.
const char* held_text(Store& store, std::string_view text) {
    const size_t h = text_hash(text);
    const char* known = store.shared[h];
    if (known && std::string_view(known) == text) return known;
    auto* copy = static_cast<char*>(cut(store, store.texts, text.size() + 1, 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    store.shared[h] = copy;
    return copy;
}

}  // namespace

WindowLine* window_store_line(int slot, const char* text) {
    if (slot < 0 || slot >= WINDOW_SLOTS) return nullptr;
    Store& store = stores[slot];
    std::string_view shown(text ? text : "");
    shown = shown.substr(0, std::min(shown.find('\0'), MAX_TEXT));
    const char* held = held_text(store, shown);
    if (!held) return nullptr;
    void* record = cut(store, store.records, sizeof(WindowLine), alignof(WindowLine));
    if (!record) return nullptr;
    auto* line = new (record) WindowLine{};
    line->text = held;
    return line;
}

void window_store_release(int slot) {
    if (slot < 0 || slot >= WINDOW_SLOTS) return;
    Store& store = stores[slot];
    for (Block* block = store.all; block;) {
        Block* next = block->next;
        std::free(block);
        block = next;
    }
    store = Store{};
}
