// Placeholder implementations, replaced by the real engine.
#include "core/engine/engine.h"

namespace kivo {
void applyMoveStandard(GameState&, Position&, Move, i16) {}
// A procedure in the rules replaces the shared one entirely: applyMoveStandard does not run as
// well.
void applyMove(GameState& g, Position& p, Move m, i16 ply) {
    if (g.rules->applyMove) return g.rules->applyMove(g, p, m, ply);
    applyMoveStandard(g, p, m, ply);
}
i16 searchBestMoveReference(GameState&, bool, Move&, i16) { return 0; }
i16 searchBestMoveFast(GameState& g, bool w, Move& out, i16 ply) {
    return searchBestMoveReference(g, w, out, ply);
}
// The rules' own search comes first; without one the call goes through searchBestMoveFast to the
// reference, with the ply passed on unchanged.
i16 searchBestMove(GameState& g, bool w, Move& out, i16 ply) {
    if (g.rules->searchBestMove) return g.rules->searchBestMove(g, w, out, ply);
    return searchBestMoveFast(g, w, out, ply);
}
void updateSearchDepth(GameState&) {}
void testMateScore(GameState&) {}
}  // namespace kivo
