// Positions and moves written as text: "Ke1 Qd1 Pe2 ke8 pd7" places pieces
// (upper case White, lower case Black; K Q R B N P) for tools and tests;
// "e2e4" is a move, as the status line and KIVOPOS's report show it too.
#pragma once
#include <string>
#include <string_view>

#include "core/engine/state.h"

namespace kivo {

// The code of a piece letter (upper case) in these rules; 0 for no piece.
i16 pieceCodeOf(const VariantRules& r, char letter);
// "e2" as a square; false unless it lies on a board of the given side.
bool parseSquare(std::string_view text, int boardSide, Square& out);
// "e2e4" as a move; false unless both squares lie on the board.
bool parseMove(std::string_view text, int boardSide, Move& out);
std::string moveText(Move m);
// Places the pieces on an empty board with evaluation word 0; the kings
// placed become the king squares. On a bad word returns false and names it.
bool placePieces(GameState& g, std::string_view placement, std::string* badWord = nullptr);

}  // namespace kivo
