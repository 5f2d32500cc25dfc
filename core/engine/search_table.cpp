// The transposition table's memory: fresh pages from the system, on large
// pages where it gives them (from the heap where there is no mmap).
#include "core/engine/search_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kivo {

namespace {

// The buckets a search starts with: a megabyte of them.
constexpr size_t FirstBuckets = (size_t{1} << 20) / 64;

// Whether the system can give that many bytes more (taken and given back
// at once, never touched).
bool roomLeft(size_t bytes) {
#if defined(__linux__)
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
#else
    void* room = std::malloc(bytes);
    if (!room) return false;
    std::free(room);
#endif
    return true;
}

}  // namespace

SearchTable::SearchTable(int mb) {
    // the largest power of two of 64-byte buckets that leaves an eighth of
    // the memory at least, and as many hints (a power of two) as fit there
    const size_t total = static_cast<size_t>(mb) << 20;
    size_t buckets = 1, hintCount = 1;
    while (buckets * 2 * 72 <= total) buckets *= 2;
    while ((hintCount * 2) * 8 <= total - buckets * 64) hintCount *= 2;
    megabytes = static_cast<size_t>(mb);
    fullMask = buckets - 1;
    mask = std::min(buckets, FirstBuckets) - 1;
    fullHintMask = hintCount - 1;
    hintMask = hintsInUse() - 1;
    // the buckets, then the hints
    const size_t bytes = (buckets * 8 + hintCount) * sizeof(uint64_t);
#if defined(__linux__)
    // fresh pages from the system are zero; on large pages where the system
    // gives them, so that a probe seldom misses the address cache
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    madvise(pages, bytes, MADV_HUGEPAGE);
    words = static_cast<uint64_t*>(pages);
    mapped = bytes;
#else
    words = static_cast<uint64_t*>(std::calloc(bytes, 1));
    if (!words) throw std::bad_alloc();
#endif
    hints = words + buckets * 8;
}

void SearchTable::clear() {
    awaitAhead(true);
    std::memset(words, 0, (mask + 1) * 8 * sizeof(uint64_t));
    std::memset(hints, 0, (hintMask + 1) * sizeof(uint64_t));
    mask = std::min(fullMask + 1, FirstBuckets) - 1;
    hintMask = hintsInUse() - 1;
}

void SearchTable::useWhole() {
    awaitAhead(true);
    mask = fullMask;
    hintMask = fullHintMask;
    std::memset(words, 0, (mask + 1) * 8 * sizeof(uint64_t));
    std::memset(hints, 0, (hintMask + 1) * sizeof(uint64_t));
}

void SearchTable::startSearch() {
    ++generation;
    if (mask == fullMask) return;
    const int taken = takenOf256();
    if (taken > 128) {
        awaitAhead(false);
        mask = mask * 2 + 1;
        hintMask = hintsInUse() - 1;
    } else if (taken > 64) {
        touchAhead();
    }
}

int SearchTable::takenOf256() const {
    // 64 buckets spread over the part in use
    const size_t stride = (mask + 1) / 64;
    int taken = 0;
    for (size_t b = 0; b <= mask; b += stride)
        for (int i = 0; i < 4; ++i) taken += words[b * 8 + 2 * i + 1] != 0;
    return taken;
}

void SearchTable::touchAhead() {
#if defined(__linux__)
    if (!mapped || aheadOfMask == mask) return;
    awaitAhead(false);
    aheadOfMask = mask;
    // the buckets and the hints that mask * 2 + 1 puts in use; a write to
    // each page (of zero, which they hold) makes the system hand it out now
    const size_t buckets = mask + 1, nextBuckets = std::min(fullMask + 1, buckets * 2);
    const size_t nextHints = std::min(fullHintMask + 1, nextBuckets * 8);
    uint64_t* const from[2] = {words + buckets * 8, hints + hintsInUse()};
    uint64_t* const to[2] = {words + nextBuckets * 8, hints + nextHints};
    const auto touch = [this, from, to] {
        constexpr size_t PageWords = 4096 / sizeof(uint64_t);
        for (int part = 0; part < 2; ++part)
            for (uint64_t* w = from[part]; w < to[part] && !stopAhead.load(std::memory_order_relaxed);
                 w += PageWords)
                save(*w, 0);
    };
    try {
        ahead = std::thread(touch);
    } catch (const std::system_error&) {
        // no thread to be had: the searches touch the pages as they use them
    }
#endif
}

void SearchTable::awaitAhead(bool stop) {
    if (!ahead.joinable()) return;
    stopAhead = stop;
    ahead.join();
    stopAhead = false;
    if (stop) aheadOfMask = 0;  // some pages may be left: they are touched as they are used
}

SearchTable::~SearchTable() {
    awaitAhead(true);
#if defined(__linux__)
    if (mapped) {
        munmap(words, mapped);
        return;
    }
#endif
    std::free(words);
}

SearchTable* searchTableOf(GameState& g) {
    const int mb = g.settings.search.tableMb;
    if (mb <= 0) return nullptr;
    if (!g.engine.searchTable || g.engine.searchTable->megabytes != static_cast<size_t>(mb))
        g.engine.searchTable = std::make_shared<SearchTable>(mb);
    return g.engine.searchTable.get();
}

int prepareSearchTable(GameState& g) {
    // What a run needs besides the table (the threads' stacks, the heap):
    // a table that leaves less than this is made smaller.
    constexpr size_t RoomMb = 256;
    int& mb = g.settings.search.tableMb;
    g.engine.searchTable = nullptr;
    for (; mb > 0; mb /= 2) {
        try {
            auto table = std::make_shared<SearchTable>(mb);
            if (mb > 1 && !roomLeft(RoomMb << 20)) continue;
            g.engine.searchTable = std::move(table);
            return mb;
        } catch (const std::bad_alloc&) {
        }
    }
    return 0;
}

}  // namespace kivo
