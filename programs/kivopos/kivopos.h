// KIVOPOS's own procedures: the position setup dialog, its move application
// and search, its computer turn and depth policy, and its program flow. The
// rules descriptor points at them; the shared code never names the program.
#pragma once
#include "core/engine/state.h"

namespace kivo::kivopos {

// --- the setup dialog (text console)

// Asks both kings' squares, the count and squares of every other kind of
// piece, the side to move, the mode, the colour and sound. Fills position
// (evaluation word 0) and keeps it with its king squares as the start
// position; sets sideToMove, chosenHumanSide, bothSidesSame and soundOn.
void askSetupPosition(GameState& g, Position& position);
// 500 Hz for 700 ms, whatever soundOn says.
void beepBadSquare(GameState& g);

// --- the engine

// The move application with KIVOPOS's terms: king and pawn steps by the game's
// length, promotion to a queen (+800), approach to the enemy king, the capture
// bonus and same-piece terms at the root, captures at 0.97 from ply 1 on.
void applyMove(GameState& g, Position& p, Move m, i16 ply);
// The search: leaves unbiased, 9999 as the starting best, stalemate worth
// 3000 to the stalemated side, mates verified at ply searchDepth - 1, a
// capture extension at searchDepth 2.
i16 searchBestMove(GameState& g, bool whiteToMove, Move& out, i16 ply);

// --- the computer's turn and the depth policy
void playTurn(GameState& g);
void updateSearchDepth(GameState& g);

// --- the program flow
int runProgram(GameState& g);
void askCoolGame(GameState& g);
bool askOtherSettings(GameState& g);

}  // namespace kivo::kivopos
