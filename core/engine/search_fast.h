// The production search: alpha-beta over the same pseudo-legal tree as the
// reference search, returning exactly the reference's score and best move and
// leaving the game state (position, random generator, ply2MoveCount) as the
// reference leaves it. Its table is search_table.h's.
#pragma once
#include <cstdint>

#include "core/engine/state.h"

namespace kivo {

// The fast search that returns exactly what the reference returns (the
// shared engine's search: searchBestMove in engine.h).
i16 searchBestMoveFast(GameState& g, bool whiteToMove, Move& out, i16 ply);

// Whether the fast search handles this call itself; when false it hands the
// call to the reference search unchanged (another ply than the root, a root
// that is already decided, a program with its own move application, a board
// holding a code the generators would rewrite, or a depth outside 1..30).
bool fastSearchApplies(const GameState& g, i16 ply);

// What the fast searches did, ply by ply, summed over every thread and every
// search while g.settings.search.stats points here (the bench reads it). A listed node
// knows all its moves: one that generated its list, or a node above the
// leaves whose scan went to the end.
struct SearchStats {
    static constexpr int Plies = 32;
    uint64_t nodes[Plies]{};        // nodes that searched moves
    uint64_t listed[Plies]{};       // listed nodes and the moves they had
    uint64_t listedMoves[Plies]{};
    uint64_t cuts[Plies]{};         // nodes that ended at a cut
    uint64_t firstCuts[Plies]{};    // on the first move they searched
    uint64_t orderProbes = 0;       // table probes of nodes searched on in any order
    uint64_t orderMoves = 0;        // of which the table gave a move to try first

    // A node that lists its moves; a node's cut.
    void list(int ply, int moves) {
        ++nodes[ply];
        ++listed[ply];
        listedMoves[ply] += static_cast<uint64_t>(moves);
    }
    void cut(int ply, bool onFirstMove) {
        ++cuts[ply];
        if (onFirstMove) ++firstCuts[ply];
    }
    // Adds another's counts (safe from several threads at once).
    void add(const SearchStats& other);
};

}  // namespace kivo
