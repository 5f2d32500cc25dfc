/*
 * Gives the display calls empty bodies, so nothing is drawn; only squareCorner and squareColour
 * compute anything, and the corners follow the same formula as board.cpp's, whose definitions
 * cannot be linked alongside.
 */
#include "core/display/display.h"
namespace kivo {
Point squareCorner(const VariantRules& r, int file, int rank) { return {70 + 50 * file, r.boardOriginY - 50 * rank}; }
int squareColour(int file, int rank) { return (file + rank) % 2 == 0 ? 6 : 7; }
void drawText(GameState&, int, int, int, std::string_view) {}
void drawEmptySquare(GameState&, int, int) {}
void drawPiece(GameState&, int, int, i16) {}
void drawBoard(GameState&, const Position&) {}
void sparkleSquare(GameState&, int, int, int) {}
void showMove(GameState&, const Position&, Move, i16) {}
void drawStatusLine(GameState&) {}
}  // namespace kivo
