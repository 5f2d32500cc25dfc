// The game the engine plays under a GUI: the program's own GameState and, in
// step with it, the same position by the standard rules of the program's
// board, which referee every move. GUI moves and the engine's moves are
// applied with the program's move application for real, and after each the
// game's turn bookkeeping runs as in the program's turn loop, so the depth
// policy, the mate-score test and the generator follow the game.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/state.h"
#include "core/record/standard_chess.h"

namespace kivo::protocol {

// The time the GUI gives the side to move, for the last-minute rule.
struct GuiClock {
    bool given = false;
    long long remainingMs = 0;  // may be negative
};

struct EngineGame {
    const VariantRules* rules = nullptr;
    chess::Ruleset ruleset;
    GameState g;             // the program's game; g.position is the board below
    chess::Board board;      // the standard view of the same position
    chess::Board start;      // where the game began
    std::vector<chess::StdMove> moves;  // played since start
    std::vector<bool> ownMoves;         // which of them the engine played
    bool policyPending = false;  // the depth policy of the last turn has not run
    GuiClock clock;              // the clock of the last search, for that policy
};

// A game of these rules from their start position (8x8 programs without one:
// the standard start position); the search settings and the generator are
// kept from g as it was.
void newGame(EngineGame& e, const VariantRules& rules);
// The game from a FEN of the program's board; false with error (the game is
// then left as it was).
bool newGameFromFen(EngineGame& e, std::string_view fen, std::string& error);
// The standard start position of the program as FEN.
std::string startFen(const VariantRules& rules);

// Plays a move in coordinate notation for the side to move as the GUI's
// (promotions to the piece it names) or as the engine's own. False when the
// rules do not allow it here; nothing changes then.
bool playMove(EngineGame& e, std::string_view text, bool own);
void playMove(EngineGame& e, const chess::StdMove& m, bool own);
// Takes back the last move (replaying the game from its start); false when
// there is none.
bool takeBack(EngineGame& e);

// The program's state for a search of the side to move at this level, the
// GUI's clock as the game's time limit: its searchDepth is the one the
// program would search this move at. The game keeps the level and the clock
// for the bookkeeping of this turn, which runs when the next move is played.
GameState searchState(EngineGame& e, int level, const GuiClock& clock);

std::vector<chess::StdMove> legalMoves(const EngineGame& e);
// The program's move for a standard one, and the legal move for the
// program's (its promotion: the program's own piece); false when the rules
// do not allow it.
Move programMove(const chess::StdMove& m);
bool legalMove(const EngineGame& e, const Move& m, chess::StdMove& out);

// When the side to move has no legal move: the result in PGN with its
// reason ("0-1 {White is mated}" as "1-0 {White mates}"); "" otherwise.
std::string gameEnd(const EngineGame& e);

// The evaluation word a position from outside the game starts with: the
// material (the typed-in positions of a program without a start position: 0),
// kept clear of the bound at which a king counts as lost.
i16 startWord(const Position& p, const VariantRules& rules);

}  // namespace kivo::protocol
