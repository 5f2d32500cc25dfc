#include "core/protocol/searcher.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine/engine.h"

namespace kivo::protocol {

struct Searcher::Job {
    EngineGame game;
    SearchRequest request;
    OnIteration onIteration;
    OnDone onDone;
    SearchStop stop;
    std::mutex m;
    std::condition_variable cv;
    bool stopAsked = false, released = false, discarded = false, finished = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // The run's own state, made by prepare().
    bool white = true;
    GameState base;
    std::vector<Move> legal;                   // the legal root moves asked for
    const std::vector<Move>* asked = nullptr;  // the root moves to search: null for all
    uint64_t nodes = 0;                        // of every search so far
    int firstWin = 0, firstLoss = 0;           // the first depth of a mate score that lasts

    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    }
    void requestStop() {
        {
            std::lock_guard<std::mutex> lock(m);
            stopAsked = true;
        }
        stop.requested.store(true);
        cv.notify_all();
    }
    void prepare();
    i16 searchAt(GameState& w, int depth, const std::vector<Move>* roots, Move& move);
    bool iterate(int depth, Iteration& best, GameState& bestState);
    void answer(const Iteration& best, const GameState& bestState);
    void run();
};

namespace {

bool contains(const std::vector<Move>& moves, const Move& m) {
    return std::find(moves.begin(), moves.end(), m) != moves.end();
}

}  // namespace

void Searcher::Job::prepare() {
    white = game.board.whiteToMove;
    base = game.g;
    // A word drifted past the bound of a lost king (terms of a long game, no
    // king taken) would end every line at the root: the search starts from
    // the material instead.
    if (base.position.score >= KingLostScore || base.position.score <= -KingLostScore)
        base.position.score = startWord(base.position, *game.rules);
    for (const chess::StdMove& m : legalMoves(game)) {
        const Move pm = programMove(m);
        if (request.searchMoves.empty() || contains(request.searchMoves, pm)) legal.push_back(pm);
    }
    if (legal.empty())  // searchmoves that name no legal move: all of them
        for (const chess::StdMove& m : legalMoves(game)) legal.push_back(programMove(m));
    asked = request.searchMoves.empty() ? nullptr : &legal;
}

// The program's search of the root at the depth, from the state the run
// started with, so that every depth draws the same root noise.
i16 Searcher::Job::searchAt(GameState& w, int depth, const std::vector<Move>* roots, Move& move) {
    w = base;
    w.searchDepth = static_cast<i16>(depth);
    w.engine.movesTried = w.engine.movesCounted = 0;
    // the first iteration always finishes: there is an answer at once
    w.settings.search.stop = depth > 1 ? &stop : nullptr;
    w.settings.search.rootMoves = roots;
    stop.cut.store(false);
    // `go nodes`: what is left of the count for this depth's search
    stop.nodeLimit = request.nodes > 0 ? std::max<uint64_t>(1, request.nodes - std::min(nodes, request.nodes)) : 0;
    stop.movesTried.store(0);
    move = Move{};
    const i16 score = searchBestMove(w, white, move, 0);
    nodes += w.engine.movesTried;
    return score;
}

// One iteration; false when it was cut short (best keeps the last one).
bool Searcher::Job::iterate(int depth, Iteration& best, GameState& bestState) {
    GameState w;
    Move m;
    i16 score = searchAt(w, depth, asked, m);
    if (stop.cut.load()) return false;
    chess::StdMove move;
    bool legalChoice = m.fromRank != 0 && contains(legal, m) && legalMove(game, m, move);
    if (!legalChoice) {
        // the best-scored legal root move, at the same depth
        score = searchAt(w, depth, &legal, m);
        if (stop.cut.load()) return false;
        legalChoice = m.fromRank != 0 && contains(legal, m) && legalMove(game, m, move);
        if (!legalChoice) legalMove(game, legal.front(), move);
    }
    const int own = white ? score : -score;
    firstWin = own > KingLostScore ? (firstWin ? firstWin : depth) : 0;
    firstLoss = own < -KingLostScore ? (firstLoss ? firstLoss : depth) : 0;
    best.depth = depth;
    best.score = score;
    // a king taken at ply p is first seen by the iteration of depth p:
    // ours at ply 2N is a mate in N, theirs at ply 2N + 1 a mate in N
    best.mate = firstWin ? (firstWin + 1) / 2 : firstLoss ? -std::max(1, firstLoss / 2) : 0;
    best.nodes = nodes;
    best.ms = elapsedMs();
    best.move = move;
    bestState = w;
    return true;
}

// The answer, once an infinite search is told to give it; none when the
// search was aborted.
void Searcher::Job::answer(const Iteration& best, const GameState& bestState) {
    std::unique_lock<std::mutex> lock(m);
    if (request.infinite) cv.wait(lock, [&] { return stopAsked || released; });
    finished = true;
    cv.notify_all();
    const bool given = !discarded;
    lock.unlock();
    if (given) onDone(best, bestState);
}

void Searcher::Job::run() {
    prepare();
    Iteration best;
    GameState bestState = base;
    for (int depth = 1; depth <= std::max(1, request.maxDepth); ++depth) {
        if (!iterate(depth, best, bestState)) break;
        onIteration(best);
        if (stop.requested.load() || (request.nodes > 0 && nodes >= request.nodes)) break;
    }
    answer(best, bestState);
}

Searcher::~Searcher() {
    abort();
    wait();
}

void Searcher::start(const EngineGame& game, SearchRequest request, OnIteration onIteration, OnDone onDone) {
    wait();
    auto job = std::make_shared<Job>();
    job->game = game;
    job->request = std::move(request);
    job->onIteration = std::move(onIteration);
    job->onDone = std::move(onDone);
    job_ = job;
    worker_ = std::thread([job] { job->run(); });
    if (job->request.deadlineMs >= 0) {
        timer_ = std::thread([job] {
            std::unique_lock<std::mutex> lock(job->m);
            const auto at = job->started + std::chrono::milliseconds(job->request.deadlineMs);
            if (!job->cv.wait_until(lock, at, [&] { return job->finished; })) {
                lock.unlock();
                job->stop.requested.store(true);
            }
        });
    }
}

void Searcher::stop() {
    if (job_) job_->requestStop();
}

void Searcher::abort() {
    if (!job_) return;
    {
        std::lock_guard<std::mutex> lock(job_->m);
        job_->discarded = true;
    }
    job_->requestStop();
}

void Searcher::release() {
    if (!job_) return;
    {
        std::lock_guard<std::mutex> lock(job_->m);
        job_->released = true;
    }
    job_->cv.notify_all();
}

void Searcher::wait() {
    if (worker_.joinable()) worker_.join();
    if (timer_.joinable()) timer_.join();
    job_.reset();
}

}  // namespace kivo::protocol
