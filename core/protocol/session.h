// What both protocols share: the engine's options, the game, the search
// thread and how a search is asked for and answered.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/protocol/engine_game.h"
#include "core/protocol/output.h"
#include "core/protocol/searcher.h"

namespace kivo::protocol {

// The engine's settings, as the options Level, Seed, Threads and Hash.
struct EngineOptions {
    int level = 3;
    bool hasSeed = false;  // false: the generator is seeded from the time of day, as the game does
    uint32_t seed = 0;
    int threads = 1;
    int hashMb = 64;
};

// The time for one move: a fixed time, or the GUI's clock for the side to
// move (remaining time, increment, moves to the next control).
struct TimeControl {
    long long moveTimeMs = -1;  // -1: none
    bool clock = false;
    long long remainingMs = 0;  // may be negative
    long long incrementMs = 0;
    int movesToGo = 0;          // 0: the rest of the game
};

// The deadline of a move in ms from its start (-1: none): a fixed time less
// a margin for the answer; with a clock a share of what is left, never all.
long long moveDeadlineMs(const TimeControl& t);

// The largest depth a search may be asked for.
constexpr int MaxSearchDepth = 30;

// Bounds on what the commands may ask for (the fuzz harness keeps each
// input short with lower ones).
struct SessionLimits {
    int maxDepth = MaxSearchDepth;  // of a search and of perft
    int maxHashMb = 4096;
    int maxThreads = 64;
};

struct Session {
    Session(const VariantRules& rules, Output& out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const VariantRules& rules;
    Output& out;
    EngineOptions options;
    SessionLimits limits;
    EngineGame game;
    Searcher searcher;
    // The program's name as engines give it ("KIVO 1.0.0") and its variant
    // as UCI_Variant names it ("chess", "losalamos", "zorvik").
    std::string name, variant;

    // A new game from the program's start position; the generator starts
    // again from the Seed when one is set.
    void newGame();
    // Sets an option by name (any case) from its text; false with error.
    bool setOption(std::string_view name, std::string_view value, std::string& error);
    void applySearchSettings();
    // Starts the search of the side to move at the level (or at the depth
    // given) with the time control. The game must have a legal move.
    // onDone gets the answer after its state has been kept in the game.
    void startSearch(int level, int depth, bool infinite, const TimeControl& tc, uint64_t nodes,
                     std::vector<Move> searchMoves, Searcher::OnIteration onIteration,
                     std::function<void(const Iteration&)> onDone);
    // Ends a running search, answered (stop) or not (abort), and waits.
    void stopSearch();
    void abortSearch();
};

// The score in centipawns from the side to move's view (a pawn is 100).
int scoreForMover(const Iteration& it, bool whiteToMove);

}  // namespace kivo::protocol
