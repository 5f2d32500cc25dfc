// The production search: alpha-beta over the same pseudo-legal tree as the
// reference search, returning exactly the reference's score and best move and
// leaving the game state (position, random generator, ply2MoveCount) as the
// reference leaves it. searchBestMoveFast itself is declared in engine.h.
#pragma once
#include "core/engine/engine.h"

namespace kivo {

// Whether the fast search handles this call itself; when false it hands the
// call to the reference search unchanged (another ply than the root, a root
// that is already decided, a program with its own move application, a board
// holding a code the generators would rewrite, or a depth outside 1..30).
bool fastSearchApplies(const GameState& g, i16 ply);

}  // namespace kivo
