// The move generators with KIVOPOS's piece codes, its move application and
// its search. Each move is applied, searched one ply deeper, undone, and kept
// only when strictly better than the best so far.
#pragma once
#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

struct SearchNode {
    bool white = true;
    i16 ply = 0;
    i16 pieceRank = 0, pieceFile = 0;
    i16 bestScore = 0;
    Move bestMove{};
    int movesTried = 0;
};

// Tries every move of the piece on (pieceFile, pieceRank).
void generateMoves(GameState& g, SearchNode& node);

}  // namespace kivo::kivopos
