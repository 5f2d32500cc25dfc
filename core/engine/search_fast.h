// The production search: alpha-beta over the same pseudo-legal tree as the
// reference search, returning exactly the reference's score and best move and
// leaving the game state (position, random generator, ply2MoveCount) as the
// reference leaves it. searchBestMoveFast itself is declared in engine.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/engine/engine.h"

namespace kivo {

// Whether the fast search handles this call itself; when false it hands the
// call to the reference search unchanged (another ply than the root, a root
// that is already decided, a program with its own move application, a board
// holding a code the generators would rewrite, or a depth outside 1..30).
bool fastSearchApplies(const GameState& g, i16 ply);

// The transposition table: fixed memory, buckets of four entries, shared by
// the threads of one search without locks (an entry whose two words do not
// match its key, half written by another thread, reads as empty). An entry
// is a fact about one node's value, keyed on everything that decides it, so
// it stays valid from one search to the next.
//
// The memory comes from the system as zero pages, which it hands out as they
// are first touched; so that the resident memory grows with use and not with
// the size asked for, the searches use the first megabyte of buckets at
// first and twice as many each time half of those are taken.
struct SearchTable {
    // Throws std::bad_alloc when the memory cannot be had.
    explicit SearchTable(int megabytes);
    ~SearchTable();
    // Empties every entry, touching every page of the part in use, which is
    // the first megabyte again.
    void clear();
    // At the start of every search: a new generation, and the part in use
    // doubled once half of a sample of its entries is taken.
    void startSearch();
    SearchTable(const SearchTable&) = delete;
    SearchTable& operator=(const SearchTable&) = delete;
    size_t megabytes = 0;
    size_t mask = 0;           // buckets in use - 1
    size_t fullMask = 0;       // buckets - 1
    uint64_t* words = nullptr; // per bucket 4 entries of (key ^ data, data)
    uint8_t generation = 0;    // raised by every search
    size_t mapped = 0;         // bytes mapped from the system (0: from the heap)
};

// The state's table, made (or remade) for g.search.tableMb; null for 0.
SearchTable* searchTableOf(GameState& g);
// Makes the state's table at the start of a run: of g.search.tableMb, or,
// when the system cannot give that much, of the largest size it can give
// (halving down to 1 MB, 0 when not even that), with room left for the rest
// of the run. Sets g.search.tableMb to the size made and returns it.
int prepareSearchTable(GameState& g);

}  // namespace kivo
