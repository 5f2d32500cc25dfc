// Move application, search dispatch and the depth policy of the shared engine.
#include "core/engine/engine.h"

#include "core/engine/move_application.h"
#include "core/engine/search_fast.h"
#include "core/engine/search_reference.h"

namespace kivo {

namespace {

// The reference search for a program whose move application is its own.
template <int N>
struct DispatchPolicy {
    static void apply(GameState& g, Position& p, Move m, i16 ply) { applyMove(g, p, m, ply); }
    static i16 search(GameState& g, bool whiteToMove, Move& out, i16 ply) {
        // The child search is the same instantiation, so deeper plies also apply their moves
        // through applyMove and the program's own rules.
        return referenceSearch<N, DispatchPolicy>(g, whiteToMove, out, ply);
    }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

template <int N>
i16 referenceFor(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    if (g.rules->applyMove) return referenceSearch<N, DispatchPolicy<N>>(g, whiteToMove, out, ply);
    return referenceSearch<N, StandardPolicy<N>>(g, whiteToMove, out, ply);
}

}  // namespace

void applyMoveStandard(GameState& g, Position& p, Move m, i16 ply) {
    // The board side becomes a template argument here; a side other than 6 runs as 8.
    if (g.rules->boardSide == 6) {
        applyMoveImpl<6, false>(g, p, m, ply);
    } else {
        applyMoveImpl<8, false>(g, p, m, ply);
    }
}

void applyMove(GameState& g, Position& p, Move m, i16 ply) {
    // A program's own applyMove that wants the shared behaviour has to call applyMoveStandard, as
    // calling this function would come straight back to it.
    if (g.rules->applyMove) return g.rules->applyMove(g, p, m, ply);
    applyMoveStandard(g, p, m, ply);
}

i16 searchBestMoveReference(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    if (g.rules->boardSide == 6) return referenceFor<6>(g, whiteToMove, out, ply);
    return referenceFor<8>(g, whiteToMove, out, ply);
}

i16 searchBestMove(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    if (g.rules->searchBestMove) return g.rules->searchBestMove(g, whiteToMove, out, ply);
    return searchBestMoveFast(g, whiteToMove, out, ply);
}

void applyLastMinuteRule(GameState& g) {
    // the computer's clock: Black's when the human plays White
    const ClockTime& clock = g.humanSide ? g.clocks.blackClock : g.clocks.whiteClock;
    const i16 limit = g.humanSide ? g.settings.blackLimit : g.settings.whiteLimit;
    // The clock counts time used, so with a limit of 5 the last minute runs from 4:00 to 4:59:
    // depth 3 becomes 2 up to 4:40 and 1 from 4:41.
    if (g.searchDepth > 1 && wrap16(clock.minutes) == wrap16(limit - 1))
        g.searchDepth = clock.seconds <= 40 ? 2 : 1;
}

void updateSearchDepth(GameState& g) {
    const VariantRules& r = *g.rules;
    if (r.depthKeptWithoutTimeLimit && !g.settings.timeLimitOn) return;
    // This sets the depth afresh, undoing a reduction by testMateScore or the last minute, so the
    // last-minute rule has to run after it.
    g.searchDepth = r.openingHalfMoves > 0 && g.halfMoveCount < r.openingHalfMoves ? 1 : g.settings.level;
    if (g.settings.timeLimitOn) applyLastMinuteRule(g);
}

// At depth 4 a mate score lowers the depth to 3 and pulls the score back inside the bound, so the
// final test does not end the game. At depth 2 nothing is lowered and the same score sets
// gameOver.
void testMateScore(GameState& g) {
    if (g.previousScore > KingLostScore && g.searchDepth > 2) {
        g.searchDepth = wrap16(g.searchDepth - 1);
        g.previousScore = BelowKingLost;
    }
    if (g.previousScore < -KingLostScore && g.searchDepth > 2) {
        g.searchDepth = wrap16(g.searchDepth - 1);
        g.previousScore = -BelowKingLost;
    }
    if (g.previousScore > KingLostScore || g.previousScore < -KingLostScore) g.gameOver = true;
}

}  // namespace kivo
