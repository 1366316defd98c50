// The slots' lines in chunks, their texts in blocks, and the texts shared
// between lines.
#include "windows/window_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t BLOCK_BYTES = 64 * 1024;
constexpr size_t MAX_TEXT = 79;
constexpr int32_t CHUNK_LINES = 4096;
// Texts met lately, by a hash of their bytes: a line whose text is there
// shares it. A few thousand entries catch the separators, the totals and the
// headings that repeat, in fixed memory.
constexpr size_t SHARED_TEXTS = 4096;

constexpr uint8_t FLAG_CENTRED = 1;
constexpr uint8_t FLAG_SELECTABLE = 2;

struct TextBlock {
    TextBlock* next;
    size_t used;
    char bytes[BLOCK_BYTES - 2 * sizeof(void*)];
};

struct Chunk {
    const char* text[CHUNK_LINES];
    uint8_t flags[CHUNK_LINES];
};

// Plain memory only, with no destructor of its own: the lines of a window
// still open at exit stay reachable until the very end.
struct Store {
    Chunk** chunks = nullptr;  // chunk_room places, the first chunk_count in use
    size_t chunk_room = 0;
    size_t chunk_count = 0;
    int32_t lines = 0;
    TextBlock* blocks = nullptr;  // the newest first, texts cut from it
    const char* shared[SHARED_TEXTS] = {};
};

Store stores[WINDOW_SLOTS];

size_t text_hash(std::string_view text) {
    size_t h = 14695981039346656037ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h % SHARED_TEXTS;
}

// The text held for a line: the shared one when the same text was met
// lately, else a copy; null when no memory is left.
const char* held_text(Store& store, std::string_view text) {
    const size_t h = text_hash(text);
    const char* known = store.shared[h];
    if (known && std::string_view(known) == text) return known;
    const size_t n = text.size() + 1;
    TextBlock* block = store.blocks;
    if (!block || block->used + n > sizeof block->bytes) {
        block = static_cast<TextBlock*>(std::malloc(sizeof(TextBlock)));
        if (!block) return nullptr;
        block->next = store.blocks;
        block->used = 0;
        store.blocks = block;
    }
    char* copy = block->bytes + block->used;
    block->used += n;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    store.shared[h] = copy;
    return copy;
}

}  // namespace

bool window_store_add(int slot, const char* text, int centred, int selectable) {
    if (slot < 0 || slot >= WINDOW_SLOTS) return false;
    Store& store = stores[slot];
    std::string_view shown(text ? text : "");
    shown = shown.substr(0, std::min(shown.size(), MAX_TEXT));
    const int32_t at = store.lines % CHUNK_LINES;
    const size_t chunk_index = static_cast<size_t>(store.lines / CHUNK_LINES);
    if (chunk_index == store.chunk_count) {
        if (store.chunk_count == store.chunk_room) {
            const size_t room = std::max<size_t>(16, store.chunk_room * 2);
            auto* grown = static_cast<Chunk**>(std::realloc(store.chunks, room * sizeof(Chunk*)));
            if (!grown) return false;
            store.chunks = grown;
            store.chunk_room = room;
        }
        auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
        if (!chunk) return false;
        store.chunks[store.chunk_count++] = chunk;
    }
    const char* held = held_text(store, shown);
    if (!held) return false;
    Chunk& chunk = *store.chunks[chunk_index];
    chunk.text[at] = held;
    chunk.flags[at] = static_cast<uint8_t>((centred ? FLAG_CENTRED : 0) | (selectable ? FLAG_SELECTABLE : 0));
    ++store.lines;
    return true;
}

WindowLine window_store_line(int slot, int32_t index) {
    const Store& store = stores[slot];
    const Chunk& chunk = *store.chunks[static_cast<size_t>(index / CHUNK_LINES)];
    const int32_t at = index % CHUNK_LINES;
    const uint8_t flags = chunk.flags[at];
    return WindowLine{chunk.text[at], index, static_cast<int8_t>((flags & FLAG_CENTRED) != 0),
                      static_cast<int8_t>((flags & FLAG_SELECTABLE) != 0)};
}

void window_store_release(int slot) {
    if (slot < 0 || slot >= WINDOW_SLOTS) return;
    Store& store = stores[slot];
    for (size_t i = 0; i < store.chunk_count; ++i) std::free(store.chunks[i]);
    std::free(store.chunks);
    for (TextBlock* block = store.blocks; block;) {
        TextBlock* next = block->next;
        std::free(block);
        block = next;
    }
    store = Store{};
}
