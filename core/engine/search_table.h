// The fast search's transposition table: fixed memory, buckets of four
// entries, shared by the threads of one search without locks (an entry whose
// two words do not match its key, half written by another thread, reads as
// empty). An entry is a fact about one node's value, keyed on everything that
// decides it, so it stays valid from one search to the next.
//
// The memory comes from the system as zero pages, which it hands out as they
// are first touched; so that the resident memory grows with use and not with
// the size asked for, the searches use the first megabyte of buckets at
// first and twice as many each time half of those are taken. Taking a fresh
// page from the system costs (tens of milliseconds for the last doubling of
// a 64 MB table, a KIVO move's whole search ten times over), so once a
// quarter is taken a thread of the table's own touches the pages of the next
// doubling while the searches go on; the doubling waits for it, so when it
// happens stays the same.
//
// Beside it the move hints: per board and side to move (nothing else), the
// best move a node last found there. A hint only orders moves, so it may come
// from a search of another depth, another half-move or another window: the
// shallower search before the root's, earlier moves of the game, the same
// board reached at another ply. One word an entry, so it is never torn. The
// hints in use grow with the buckets in use, as many bytes of each.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/engine/state.h"

namespace kivo {

struct SearchTable {
    // What an entry proves about a node's value V: V itself, V >= value or
    // V <= value.
    enum : uint64_t { Exact = 1, AtLeast = 2, AtMost = 3 };
    // A move as the search packs it (the two squares), or none.
    static constexpr uint16_t NoMove = 0xffff;

    struct Hit {
        int value = 0;
        uint64_t bound = 0;  // 0: none
        uint16_t move = NoMove;
    };

    // Throws std::bad_alloc when the memory cannot be had.
    explicit SearchTable(int megabytes);
    ~SearchTable();
    SearchTable(const SearchTable&) = delete;
    SearchTable& operator=(const SearchTable&) = delete;
    // Empties every entry, touching every page of the part in use, which is
    // the first megabyte again.
    void clear();
    // At the start of every search: a new generation, and the part in use
    // doubled once half of a sample of its entries is taken.
    void startSearch();
    // Empties every entry and puts the whole table in use at once, as a
    // game's table is once its first searches have grown it (the bench's
    // searches of boards deep in a game).
    void useWhole();

    // The bucket a key lives in (the search prefetches it).
    uint64_t* bucket(uint64_t key) const { return &words[(key & mask) * 8]; }
    inline Hit probe(uint64_t key) const;
    // Keeps what a search of the given draft (plies left) proved; replaces
    // the key's own entry, else an empty one, one of an older search, the
    // shallowest. Compiled into the node search's body, as probe is.
    [[gnu::always_inline]] inline void store(uint64_t key, int value, uint64_t bound, uint16_t move, int draft);

    // The hint for a board (its squares' and side's key), or NoMove; keeps
    // a new one.
    uint16_t hint(uint64_t key) const {
        const uint64_t e = load(hints[key & hintMask]);
        return ((e ^ key) >> 16) == 0 ? static_cast<uint16_t>(e) : NoMove;
    }
    void keepHint(uint64_t key, uint16_t move) { save(hints[key & hintMask], (key & ~0xffffULL) | move); }
    const uint64_t* hintSlot(uint64_t key) const { return &hints[key & hintMask]; }

    size_t megabytes = 0;
    size_t mask = 0;           // buckets in use - 1
    size_t fullMask = 0;       // buckets - 1
    uint64_t* words = nullptr; // per bucket 4 entries of (key ^ data, data)
    uint64_t* hints = nullptr; // the key's upper 48 bits and the move
    size_t hintMask = 0;       // hints in use - 1
    size_t fullHintMask = 0;   // hints - 1
    uint8_t generation = 0;    // raised by every search
    size_t mapped = 0;         // bytes mapped from the system (0: from the heap)

private:
    // As many hints as words in the buckets in use (all of them at most).
    size_t hintsInUse() const { return std::min(fullHintMask + 1, (mask + 1) * 8); }
    // The share of a sample of the buckets in use that is taken, in 256ths.
    int takenOf256() const;
    // Starts the thread that touches the pages the next doubling puts in
    // use (once for each size in use); the waiting for it to end, or with
    // stop, to end at once.
    void touchAhead();
    void awaitAhead(bool stop);
    std::thread ahead;
    std::atomic<bool> stopAhead{false};
    size_t aheadOfMask = 0;  // the mask the pages were touched for (0: none)
    // Relaxed atomic access to a table word (the compilers' builtins: not
    // every standard library here has std::atomic_ref).
    static uint64_t load(const uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
    static void save(uint64_t& word, uint64_t v) { __atomic_store_n(&word, v, __ATOMIC_RELAXED); }
};

// The state's table, made (or remade) for g.settings.search.tableMb; null for 0.
SearchTable* searchTableOf(GameState& g);
// Makes the state's table at the start of a run: of g.settings.search.tableMb,
// or, when the system cannot give that much, of the largest size it can
// give (halving down to 1 MB, 0 when not even that), with room left for the
// rest of the run. Sets g.settings.search.tableMb to the size made and
// returns it.
int prepareSearchTable(GameState& g);

// An entry's data word: the value (16 bits), the bound (2), the move (12)
// and whether there is one (1), the draft (8), the generation (8).
inline SearchTable::Hit SearchTable::probe(uint64_t key) const {
    Hit hit;
    uint64_t* b = bucket(key);
    for (int i = 0; i < 4; ++i) {
        const uint64_t check = load(b[2 * i]);
        const uint64_t data = load(b[2 * i + 1]);
        if ((check ^ data) != key || data == 0) continue;
        hit.value = static_cast<i16>(static_cast<uint16_t>(data));
        hit.bound = (data >> 16) & 3;
        if ((data >> 30) & 1) hit.move = static_cast<uint16_t>((data >> 18) & 0xfff);
        return hit;
    }
    return hit;
}

inline void SearchTable::store(uint64_t key, int value, uint64_t bound, uint16_t move, int draft) {
    if (value < -32768 || value > 32767) return;  // a window edge beyond every value: nothing learnt
    uint64_t data = static_cast<uint16_t>(static_cast<i16>(value)) | (bound << 16) |
                    (static_cast<uint64_t>(draft & 0xff) << 32) | (static_cast<uint64_t>(generation) << 40);
    if (move != NoMove) data |= (static_cast<uint64_t>(move) << 18) | (1ULL << 30);
    uint64_t* b = bucket(key);
    int victim = 0, victimScore = 1 << 20;
    for (int i = 0; i < 4; ++i) {
        const uint64_t check = load(b[2 * i]);
        const uint64_t old = load(b[2 * i + 1]);
        if ((check ^ old) == key) {
            victim = i;
            break;
        }
        // empty first, then older searches, then the shallowest
        const int score = old == 0 ? -1
                                   : static_cast<int>((old >> 32) & 0xff) +
                                         (static_cast<uint8_t>(old >> 40) == generation ? 256 : 0);
        if (score < victimScore) {
            victimScore = score;
            victim = i;
        }
    }
    save(b[2 * victim + 1], data);
    save(b[2 * victim], key ^ data);
}

}  // namespace kivo
