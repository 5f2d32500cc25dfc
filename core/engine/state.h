// GameState: the program-wide variables of one run, passed by reference.
// No hidden globals, so one process can play many games (tests).
#pragma once
#include <atomic>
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

// A search that may be cut short: a request any thread may make, and the
// search's report that a node saw it. A cut search's result is no answer;
// nothing it learnt after the request was kept.
struct SearchStop {
    std::atomic<bool> requested{false};
    std::atomic<bool> cut{false};
    // When not 0: a search stops once its threads together have tried this
    // many moves, as if a stop had been requested.
    uint64_t nodeLimit = 0;
    // The moves the search's threads have tried, as far as each has told it
    // (set to 0 with the limit).
    std::atomic<uint64_t> movesTried{0};
};

// How the fast search may run: threads at the root and the size of its
// table. The hosts set them from the command line.
struct SearchSettings {
    int threads = 1;   // 1..64
    int tableMb = 64;  // 0: no table
    // The root move searched first from depth 4 on, by its number in the
    // generation order (0: the one a search two plies shallower finds best,
    // from depth 5). The answer is the same whichever it is.
    int firstMove = 0;
    // Null: the search runs to its end.
    SearchStop* stop = nullptr;
    // When set, the root tries only these of its moves, in its own order.
    const std::vector<Move>* rootMoves = nullptr;
    SearchStats* stats = nullptr;  // when set, the fast search adds its counts here
};

// Whether a stop was requested; a search that sees it reports the cut.
inline bool searchHalted(const SearchSettings& s) {
    if (!s.stop || !s.stop->requested.load(std::memory_order_relaxed)) return false;
    s.stop->cut.store(true, std::memory_order_relaxed);
    return true;
}

// Whether the root may try this move.
inline bool rootMayTry(const SearchSettings& s, const Move& m) {
    if (!s.rootMoves) return true;
    for (const Move& r : *s.rootMoves)
        if (r == m) return true;
    return false;
}

// A real move of the game and the board it left.
struct PlayedMove {
    Move move;
    Position after;
    // The piece on the destination: the promoted piece after a promotion.
    i16 placed() const { return after.at(move.toFile, move.toRank); }
};

// The answers to the settings questions, kept from game to game, and the
// search's settings from the command line.
struct GameSettings {
    bool chosenHumanSide = true;  // humanSide at each game start
    bool bothSidesSame = false;   // autoplay or two players: humanSide changes every turn
    bool soundOn = true;
    i16 level = 1;
    bool timeLimitOn = false;
    i16 whiteLimit = 5, blackLimit = 5;  // minutes per side
    SearchSettings search;
};

// The time each side has used, and the turn being timed.
struct GameClocks {
    ClockTime whiteClock, blackClock;
    TimeOfDay turnStart, turnEnd;
};

// The texts below the board as last drawn, kept so that they can be erased.
struct ScreenTexts {
    std::string messageText;
    std::string statusText;
    std::string whiteClockText, blackClockText;
};

// What the shared move application and search keep between calls.
struct EngineScratch {
    Move lastBlackMove, previousBlackMove;  // Black's last two real moves
    i16 ply2MoveCount = 0;
    uint64_t movesTried = 0;  // moves applied by the generators (bench)
    // Of movesTried, the moves already added to the stop's count (a copy
    // that counts its own moves from 0 counts these from 0 too).
    mutable uint64_t movesCounted = 0;
    // Made by the first fast search that needs it; copies of the state share it.
    std::shared_ptr<SearchTable> searchTable;
};

// KIVOPOS's own move application and search: what they keep between calls.
// No other program reads or writes these.
struct KivoposScratch {
    i16 evalBeforePly[3] = {0, 0, 0};
    bool mateConfirmed = false;
    Move computerMoveHistory[6];  // [0] newest .. [5] oldest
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
    char lastKey = 'b';

    // The game's variables by part; those above are the game in progress.
    GameSettings settings;
    GameClocks clocks;
    ScreenTexts texts;
    EngineScratch engine;
    KivoposScratch kivopos;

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

// The moves every thread of the search has tried, as far as each has told
// the stop: g's own moves since it last told it are added first.
inline uint64_t movesOfTheSearch(const GameState& g, SearchStop& stop) {
    const uint64_t own = g.engine.movesTried;
    if (own < g.engine.movesCounted) g.engine.movesCounted = 0;  // a count started again
    const uint64_t fresh = own - g.engine.movesCounted;
    g.engine.movesCounted = own;
    return fresh ? stop.movesTried.fetch_add(fresh, std::memory_order_relaxed) + fresh
                 : stop.movesTried.load(std::memory_order_relaxed);
}

// Whether the search of g is to stop: a stop requested, or the moves its
// threads have tried together past the stop's node limit. A search that
// sees it reports the cut.
inline bool searchHalted(const GameState& g) {
    SearchStop* stop = g.settings.search.stop;
    if (stop && stop->nodeLimit != 0 && movesOfTheSearch(g, *stop) >= stop->nodeLimit) {
        stop->cut.store(true, std::memory_order_relaxed);
        return true;
    }
    return searchHalted(g.settings.search);
}

// Appends the move's four digits (fromFile, fromRank, toFile, toRank) to the
// game record while it is shorter than 252 characters, and the move with the
// board it left to playedMoves. Called right after the move
// was applied for real.
void recordMove(GameState& g, Move m);

}  // namespace kivo
