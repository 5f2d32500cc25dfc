// The engine's search on a thread of its own: iterative deepening with the
// program's search up to the depth asked for, each iteration reported, cut
// short by a stop, a deadline or a node count. Its answer is always a move
// the rules allow: where the program's choice is not one, the same depth is
// searched again over the legal moves alone. The command loop stays free to
// answer while it runs.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/protocol/engine_game.h"

namespace kivo::protocol {

struct SearchRequest {
    int maxDepth = 1;           // the deepest iteration
    bool infinite = false;      // the answer waits for stop() or release()
    long long deadlineMs = -1;  // from the start; -1: none
    uint64_t nodes = 0;         // the search stops at this many (the first depth always ends); 0: no limit
    std::vector<Move> searchMoves;  // the root moves to search; empty: all
};

// A finished iteration.
struct Iteration {
    int depth = 0;
    i16 score = 0;        // White's view, as the program's search returns it
    int mate = 0;         // moves to a forced king capture: > 0 by the side to move, < 0 against it
    uint64_t nodes = 0;   // of every iteration so far
    long long ms = 0;     // since the start
    chess::StdMove move{};
};

class Searcher {
public:
    using OnIteration = std::function<void(const Iteration&)>;
    // The answer: the deepest finished iteration and the program's state
    // after its search (the generator, the counters the search keeps).
    using OnDone = std::function<void(const Iteration&, const GameState& after)>;

    ~Searcher();
    // Starts a search of the side to move; the game must have a legal move
    // and no search may be running. The callbacks run on the search thread.
    void start(const EngineGame& game, SearchRequest request, OnIteration onIteration, OnDone onDone);
    // Asks for the answer now (the deepest iteration finished so far).
    void stop();
    // Ends the search with no answer.
    void abort();
    // An infinite search answers once it has finished (ponderhit).
    void release();
    // Waits until the search has ended and answered.
    void wait();
    bool running() const { return worker_.joinable(); }

private:
    struct Job;
    std::shared_ptr<Job> job_;
    std::thread worker_, timer_;
};

}  // namespace kivo::protocol
