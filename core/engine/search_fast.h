// The production search: alpha-beta over the same pseudo-legal tree as the
// reference search, returning exactly the reference's score and best move and
// leaving the game state (position, random generator, ply2MoveCount) as the
// reference leaves it. Its table is search_table.h's.
#pragma once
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

}  // namespace kivo
