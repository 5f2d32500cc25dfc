// Board display: square geometry and colours, piece shapes, sparkles, the
// move animation, the status line and graphics text.
#pragma once
#include <string_view>

#include "core/engine/state.h"

namespace kivo {

struct Point {
    int x = 0, y = 0;
};

// The lines below the board, by the top-left corner of their text (graphics
// text is 16 pixels a character). The message line and every prompt share one
// row; each prompt starts where its text stands about the middle of the screen.
constexpr int MessageRowY = 410;
constexpr Point MessageLine{180, MessageRowY};      // taunts, "THAT'S ALL, FOLKS!"
constexpr Point PlayAnotherPrompt{180, MessageRowY};
constexpr Point ChangeSettingsPrompt{155, MessageRowY};
constexpr Point PromotionPrompt{225, MessageRowY};
constexpr Point PressEnterPrompt{230, MessageRowY};
constexpr Point StatusLine{0, 420};                 // the move number and the last move
// The two clocks: a green frame each, the time written inside it.
constexpr int ClockFrameTop = 440, ClockFrameBottom = 475, ClockFrameWidth = 100;
constexpr int WhiteClockFrameLeft = 170, BlackClockFrameLeft = 370;
constexpr Point WhiteClockLine{WhiteClockFrameLeft + 13, 450};
constexpr Point BlackClockLine{BlackClockFrameLeft + 13, 450};

Point squareCorner(const VariantRules& r, int file, int rank);  // top-left corner
int squareColour(int file, int rank);  // brown when file + rank is even, else light grey

// Graphics text at the point in the given colour (the 8x8 font magnified 2).
void drawText(GameState& g, Point at, int colour, std::string_view text);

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
