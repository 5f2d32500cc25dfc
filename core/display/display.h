// Board display: square geometry and colours, piece shapes, sparkles, the
// move animation, the status line and graphics text.
#pragma once
#include <string_view>

#include "core/engine/state.h"

namespace kivo {

struct Point {
    int x = 0, y = 0;
};

Point squareCorner(const VariantRules& r, int file, int rank);  // top-left corner
int squareColour(int file, int rank);  // brown (6) when file + rank is even, else light grey (7)

// Graphics text at (x, y) in the given colour (the 8x8 font magnified 2).
void drawText(GameState& g, int x, int y, int colour, std::string_view text);

void drawEmptySquare(GameState& g, int file, int rank);
void drawPiece(GameState& g, int file, int rank, i16 code);  // any other code draws nothing
void drawBoard(GameState& g, const Position& p);
// count sparkles on the square, each drawing from g.rng and, when soundOn,
// sounding a random tone; the tone is off at the end.
void sparkleSquare(GameState& g, int file, int rank, int count);
// One square as it stands with code on it: the piece, or the empty square
// (installed as GameState::drawSquareHook).
void drawSquare(GameState& g, int file, int rank, i16 code);

// The display step of every real move (installed as GameState::showMoveHook):
// p still holds the moving piece on the from-square; code is what will stand
// on the to-square. A capture sparkles (random numbers, tones); a computer's
// quiet move is animated where the rules say so, which takes delays.
void showMove(GameState& g, const Position& p, Move m, i16 code);
// Replaces the status line below the board with the move number and lastMove;
// keeps the text in statusText (nothing when the rules show no status line).
void drawStatusLine(GameState& g);

}  // namespace kivo
