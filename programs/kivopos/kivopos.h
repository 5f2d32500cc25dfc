// KIVOPOS's own procedures: the position setup dialog, its move application
// and search, its computer turn and depth policy, and its program flow. The
// rules descriptor points at them; the shared code never names the program.
#pragma once
#include <string>
#include <string_view>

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

// --- a start position from a FEN line (--fen), in place of the dialog

struct FenSetup {
    Position position;  // evaluation word 0
    Square whiteKing, blackKing;
    bool whiteToMove = true;
};
// Reads the board and the side to move; castling, en passant and the move
// counters are ignored. False with error naming what is wrong: not 8 ranks of
// 8 squares, an unknown piece letter, a missing king or more of a kind than
// the dialog takes (one king, nine of every other kind), a side that is not
// w or b.
bool parseFen(std::string_view text, FenSetup& out, std::string& error);
// parseFen's verdict alone: the check of --fen before the run starts.
bool checkFen(const std::string& text, std::string& error);
// Who the computer plays in a game set up from a FEN line.
enum class ComputerSide { SideToMove, White, Black, Both };
// What the dialog would have set for this position, with sound on.
void setUpFromFen(GameState& g, const FenSetup& s, ComputerSide computer);

// --- the engine

// The move application with KIVOPOS's terms: king and pawn steps by the game's
// length, promotion to a queen (+800), approach to the enemy king, the capture
// bonus and same-piece terms at the root, captures at 0.97 from ply 1 on.
void applyMove(GameState& g, Position& p, Move m, i16 ply);
// The search: leaves unbiased, 9999 as the starting best, stalemate worth
// 3000 to the stalemated side, mates verified at ply searchDepth - 1 (and at
// searchDepth 5 also at ply 3, where a mate in two ends), a capture
// extension at searchDepth 2. A reply to a root move with no move that keeps
// its king, and its king not attacked, is a stalemate, also when a mate was
// found in a line under it.
//
// From the root at depth 3 and more it searches with windows and splits
// the root moves among g.settings.search.threads threads; move and score
// are those of the full-width search below on any number of threads. Other
// calls (a deeper ply, depth 1 or 2) are the full-width search's.
i16 searchBestMove(GameState& g, bool whiteToMove, Move& out, i16 ply);
// The same search node by node over the whole tree: the reference the
// windowed one is compared with.
i16 searchBestMoveFullWidth(GameState& g, bool whiteToMove, Move& out, i16 ply);
// The same search with the stalemate check of the reply to a root move
// skipped whenever any mate was confirmed under that reply, and with mates
// verified only at ply searchDepth - 1, as the rules were first stated: it
// can score a stalemating root move as a mate, and at searchDepth 5 a
// stalemate on the second move as a mate and a quiet mate in two as a
// stalemate. Kept for the tests, which compare the two.
i16 searchBestMoveLiteral(GameState& g, bool whiteToMove, Move& out, i16 ply);

// --- the computer's turn and the depth policy
void playTurn(GameState& g);
void updateSearchDepth(GameState& g);

// --- the program flow
int runProgram(GameState& g);
void askCoolGame(GameState& g);
bool askOtherSettings(GameState& g);

}  // namespace kivo::kivopos
