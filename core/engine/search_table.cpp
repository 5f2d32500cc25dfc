// The transposition table's memory: on large pages where the system gives
// them, else from the heap.
#include "core/engine/search_table.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kivo {

SearchTable::SearchTable(int mb) {
    // the largest power of two of 64-byte buckets that leaves an eighth of
    // the memory at least, and as many hints (a power of two) as fit there
    const size_t total = static_cast<size_t>(mb) << 20;
    size_t buckets = 1, hintCount = 1;
    while (buckets * 2 * 72 <= total) buckets *= 2;
    while ((hintCount * 2) * 8 <= total - buckets * 64) hintCount *= 2;
    megabytes = static_cast<size_t>(mb);
    mask = buckets - 1;
    hintMask = hintCount - 1;
    // the buckets, then the hints
    const size_t bytes = (buckets * 8 + hintCount) * sizeof(uint64_t);
#if defined(__linux__)
    // fresh pages from the system are zero; on large pages where the system
    // gives them, so that a probe seldom misses the address cache
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
        madvise(pages, bytes, MADV_HUGEPAGE);
        words = static_cast<uint64_t*>(pages);
        hints = words + buckets * 8;
        mapped = bytes;
        return;
    }
#endif
    words = static_cast<uint64_t*>(std::calloc(bytes, 1));
    if (!words) throw std::bad_alloc();
    hints = words + buckets * 8;
}

void SearchTable::clear() { std::memset(words, 0, ((mask + 1) * 8 + hintMask + 1) * sizeof(uint64_t)); }

SearchTable::~SearchTable() {
#if defined(__linux__)
    if (mapped) {
        munmap(words, mapped);
        return;
    }
#endif
    std::free(words);
}

SearchTable* searchTableOf(GameState& g) {
    const int mb = g.search.tableMb;
    if (mb <= 0) return nullptr;
    if (!g.searchTable || g.searchTable->megabytes != static_cast<size_t>(mb))
        g.searchTable = std::make_shared<SearchTable>(mb);
    return g.searchTable.get();
}

}  // namespace kivo
