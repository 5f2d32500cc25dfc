// The chess engine's entry points: move application, search, playing strength.
#pragma once
#include "core/engine/state.h"

namespace kivo {

// The program's move application (VariantRules::applyMove, or the shared one).
// ply -1: a real move of the game; 0: the root of the search; >= 1 deeper.
// The move is trusted to be geometrically possible. A real move also moves
// the king squares and Black's last moves, asks the promotion hook and calls
// the display hook; the root draws its noise from g.rng.
void applyMove(GameState& g, Position& p, Move m, i16 ply);
void applyMoveStandard(GameState& g, Position& p, Move m, i16 ply);

// The program's search on g.position (VariantRules::searchBestMove, or the
// shared production search). Returns the score (White's view); writes the best
// move to out only when a node returns its best move.
// Counts applied moves in g.engine.movesTried and draws root noise from g.rng;
// g.position is left as it was.
i16 searchBestMove(GameState& g, bool whiteToMove, Move& out, i16 ply);
// The straightforward full-width search, kept as the reference. The fast
// one is search_fast.h's.
i16 searchBestMoveReference(GameState& g, bool whiteToMove, Move& out, i16 ply);

// The shared depth policy after every turn (a program with its own,
// VariantRules::updateSearchDepth, is called by the game flow instead):
// sets searchDepth from the level, the opening and the last-minute rule.
void updateSearchDepth(GameState& g);
// The mate-score test on previousScore: beyond +-KingLostScore with
// searchDepth above 2 it lowers the depth by one and writes
// +-BelowKingLost (8999) into previousScore; a score still beyond the bound
// sets gameOver.
void testMateScore(GameState& g);
// The computer's last clock minute: a searchDepth above 1 becomes 2 while 40
// or fewer of its seconds are used, 1 after that. The computer's clock is
// Black's while humanSide is White, else White's.
void applyLastMinuteRule(GameState& g);

}  // namespace kivo
