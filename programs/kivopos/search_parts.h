// The pieces of the full-width search that the windowed one asks about a
// node: the verdicts it must give exactly as the full-width search does.
#pragma once
#include "core/engine/state.h"

namespace kivo::kivopos {

// Whether the side to move has a move after which its king cannot be taken
// at once. Leaves the position, its word and the E values as it found them.
bool hasMoveKeepingKing(GameState& g, bool white, i16 ply);
// Whether the other side, moving again at once in this position, takes the
// king of `white` (the side to move is in check).
bool kingTakenIfPassing(GameState& g, bool white);
// Whether a node at this ply whose every move loses the king is tested for
// mate or stalemate.
bool testsForMate(const GameState& g, i16 ply);

}  // namespace kivo::kivopos
