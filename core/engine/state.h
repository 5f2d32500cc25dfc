// GameState: the program-wide variables of one run, passed by reference.
// No hidden globals, so one process can play many games (tests).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/rules.h"
#include "core/engine/types.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace kivo {

struct ClockTime {
    uint16_t minutes = 0;
    uint16_t seconds = 0;
};

struct SearchTable;  // the fast search's transposition table (search_table.h)
struct SearchStats;  // what the fast search did, for the bench (search_fast.h)

// How the fast search may run: threads at the root and the size of its
// table. The hosts set them from the command line.
struct SearchSettings {
    int threads = 1;   // 1..64
    int tableMb = 64;  // 0: no table
    // The root move searched first from depth 4 on, by its number in the
    // generation order (0: the one a search two plies shallower finds best,
    // from depth 5). The answer is the same whichever it is.
    int firstMove = 0;
    SearchStats* stats = nullptr;  // when set, the fast search adds its counts here
};

// A real move of the game and the board it left.
struct PlayedMove {
    Move move;
    Position after;
    // The piece on the destination: the promoted piece after a promotion.
    i16 placed() const { return after.at(move.toFile, move.toRank); }
};

struct GameState {
    const VariantRules* rules = nullptr;
    Platform* platform = nullptr;  // null when the engine runs without a screen
    Rng rng;

    Position position;             // the game being played
    Position startPosition;        // with its king squares below
    Square startWhiteKing, startBlackKing;

    bool sideToMove = true;        // true: White to move
    bool humanSide = true;         // the side the keyboard plays this turn (true: White)
    bool chosenHumanSide = true;
    bool bothSidesSame = false;
    bool soundOn = true;
    i16 level = 1;
    bool timeLimitOn = false;
    i16 whiteLimit = 5, blackLimit = 5;
    i16 searchDepth = 1;
    i16 halfMoveCount = 0;
    bool gameOver = false;
    i16 lastScore = 0;
    i16 previousScore = 0;
    Square whiteKingSquare, blackKingSquare;
    Move lastMove;
    std::string gameRecord;
    std::vector<PlayedMove> playedMoves;  // every real move of the game, for keeping it
    bool gameStartWhite = true;           // the side to move when the game started
    int gameNumber = 0;                   // games started in this run
    std::string messageText;
    std::string statusText;
    ClockTime whiteClock, blackClock;
    std::string whiteClockText, blackClockText;
    TimeOfDay turnStart, turnEnd;
    char lastKey = 'b';

    // engine state of the shared move application and search
    Move lastBlackMove, previousBlackMove;  // Black's last two real moves
    i16 ply2MoveCount = 0;
    uint64_t movesTried = 0;                // moves applied by the generators (bench)
    SearchSettings search;
    // Made by the first fast search that needs it; copies of the state share it.
    std::shared_ptr<SearchTable> searchTable;

    // engine state of the position-setup program
    i16 evalBeforePly[3] = {0, 0, 0};
    bool mateConfirmed = false;
    Move computerMoveHistory[6];            // [0] newest .. [5] oldest

    // Hooks the game flow installs; with none, real moves are applied silently
    // and a promotion of the human's side takes the first choice.
    void (*showMoveHook)(GameState&, const Position&, Move, i16 code) = nullptr;
    char (*promotionHook)(GameState&) = nullptr;  // the accepted key, upper case
    // Redraws one square with the given code (the rook written back by the
    // king-rook exchange).
    void (*drawSquareHook)(GameState&, int file, int rank, i16 code) = nullptr;
};

// A state for the given rules with the start position (if the program has a
// fixed one) as the current position and its king squares set.
void initGameState(GameState& g, const VariantRules& rules, Platform* platform);

// Appends the move's four digits (fromFile, fromRank, toFile, toRank) to the
// game record while it is shorter than 252 characters, and the move with the
// board it left to playedMoves. Called right after the move
// was applied for real.
void recordMove(GameState& g, Move m);

}  // namespace kivo
