// The straightforward full-width search, the reference every faster search is
// checked against. It works in place on g.position and leaves it as it found
// it; nothing is allocated and the position is never copied.
#pragma once
#include "core/engine/generators.h"
#include "core/engine/move_application.h"

namespace kivo {

// The leaf value: the evaluation word shifted by the ply-2 move count in
// favour of the side to move at the leaf.
inline i16 leafValue(const GameState& g, bool whiteToMove) {
    const VariantRules& r = *g.rules;
    if (whiteToMove) return wrap16(g.position.score + wrap16(r.whiteLeafWeight * g.engine.ply2MoveCount));
    return wrap16(g.position.score - wrap16(r.blackLeafWeight * g.engine.ply2MoveCount));
}

template <int N, class P>
i16 referenceInterior(GameState& g, bool whiteToMove, Move& out, i16 ply, bool stalemateProbe);

// One node. stalemateProbe marks the one-ply search of the stalemate test,
// which makes no stalemate test of its own: with searchDepth 1 the probe runs
// at ply 1 too, and in a position where neither side has a move the two
// probes would call each other for ever. The count reset and the leaf test
// are inline, since every applied move calls them.
template <int N, class P>
inline i16 referenceSearch(GameState& g, bool whiteToMove, Move& out, i16 ply, bool stalemateProbe = false) {
    // A ply-2 node starts the count the leaves below it read. A decided
    // word (a king taken) or a ply past the depth is a leaf.
    if (ply == 2) g.engine.ply2MoveCount = 0;
    const i16 word = g.position.score;
    const bool decided = word >= KingLostScore || word <= -KingLostScore;
    if (decided || ply > g.searchDepth) return leafValue(g, whiteToMove);
    return referenceInterior<N, P>(g, whiteToMove, out, ply, stalemateProbe);
}

template <int N, class P>
[[gnu::noinline]] i16 referenceInterior(GameState& g, bool whiteToMove, Move& out, i16 ply, bool stalemateProbe) {
    // No move yet: the worst score for the side to move.
    SearchNode n;
    n.bestScore = whiteToMove ? -NoMoveScore : NoMoveScore;
    n.whiteToMove = whiteToMove;
    n.ply = ply;

    // Every piece of the side to move in the square scan's order, stopping
    // before the next piece once a move has won a king.
    const bool complete = whiteToMove ? scanSquares<N, P, true>(g, n) : scanSquares<N, P, false>(g, n);

    // The stalemate test: at ply 1, a side whose every move loses its king
    // is stalemated unless the other side, moving again, can take the king
    // now.
    if (complete && ply == 1 && !stalemateProbe &&
        (whiteToMove ? n.bestScore < -KingLostScore : n.bestScore > KingLostScore)) {
        Move scratch;
        const i16 v = referenceSearch<N, P>(g, !whiteToMove, scratch, g.searchDepth, true);
        if (whiteToMove ? v > -KingLostScore : v < KingLostScore) {
            g.position.score = 0;
            return 0;
        }
    }

    // The best move goes to the caller with its score.
    out = n.bestMove;
    return n.bestScore;
}

// The shared engine: the standard move application (its deep form below the
// root) and the reference search, with the rules' minor-piece codes.
template <int N>
struct StandardPolicy {
    static void apply(GameState& g, Position& p, Move m, i16 ply) {
        if (ply >= 1) {
            applyMoveImpl<N, true>(g, p, m, ply);
        } else {
            applyMoveImpl<N, false>(g, p, m, ply);
        }
    }
    static i16 search(GameState& g, bool whiteToMove, Move& out, i16 ply) {
        return referenceSearch<N, StandardPolicy>(g, whiteToMove, out, ply);
    }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

}  // namespace kivo
