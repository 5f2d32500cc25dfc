/*
 * Turns option texts and time controls into settings and search requests, and keeps the one game
 * the searches work from. startSearch ends the search before it, hands the searcher a copy of the
 * game, and on the answer writes the generator and the carried counts back into the live game
 * before it calls the front end's handler. stopSearch lets a running search answer, abortSearch
 * drops the answer, and both wait, so the game can be changed once they return.
 */
#include "core/protocol/session.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <thread>

#include "core/engine/search_table.h"
#include "core/protocol/line_reader.h"
#include "platform/random.h"

namespace kivo::protocol {

namespace {

bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Hundredths of a second since midnight, as the game seeds its generator.
uint32_t timeOfDaySeed() {
    // Local time 00:01:02.25 gives 62 * 100 + 25 = 6225.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                 ts.tv_nsec / 10000000);
}

}  // namespace

// A fixed time wins over the clock, and with neither there is no deadline. The other results are
// at least 1, since -1 would mean none.
long long moveDeadlineMs(const TimeControl& t) {
    // The margin is a tenth of the time, at most 50 ms: 1000 gives 950, 200 gives 180 and 0 gives
    // 1.
    if (t.moveTimeMs >= 0) return std::max(1LL, t.moveTimeMs - std::min(50LL, t.moveTimeMs / 10));
    if (!t.clock) return -1;
    const long long left = t.remainingMs;
    if (left <= 0) return 1;
    // One share more than the moves to go is held back, so the last move before the control gets
    // half the time; from 30 moves up the divisor stays 31.
    const long long moves = t.movesToGo > 0 ? std::min(t.movesToGo, 30) + 1 : 25;
    const long long share = left / moves + t.incrementMs * 3 / 4;
    // With 300 ms left and an increment of 2000 the share is 12 + 1500 = 1512, but the cap of 300
    // - 150 brings it down to 150: the increment is not spent before it is earned.
    return std::clamp(share, 1LL, std::max(1LL, left - std::min(left / 2, 500LL)));
}

Session::Session(const VariantRules& r, Output& o) : rules(r), out(o) {
    std::string upper = r.programName;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name = upper + " " + KIVO_VERSION;
    variant = r.pgnVariant ? r.pgnVariant : "chess";
    // hardware_concurrency may return 0 when the count is not known; the clamp makes that 1.
    options.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    protocol::newGame(game, rules);
    seedRng(game.g.rng, timeOfDaySeed());
    applySearchSettings();
}

// The completion handler captures this, so the search must be over before the members go.
Session::~Session() { abortSearch(); }

void Session::applySearchSettings() {
    // options keeps the values asked for; the limits cut just what the search gets.
    game.g.settings.search.threads = std::min(options.threads, limits.maxThreads);
    game.g.settings.search.tableMb = std::min(options.hashMb, limits.maxHashMb);
}

void Session::newGame() {
    protocol::newGame(game, rules);
    if (options.hasSeed) seedRng(game.g.rng, options.seed);
}

bool Session::setOption(std::string_view optionName, std::string_view value, std::string& error) {
    long long v = 0;
    auto spin = [&](const char* what, long long lo, long long hi) {
        if (wholeNumber(value, v) && v >= lo && v <= hi) return true;
        error = std::string(what) + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    };
    if (sameWord(optionName, "Level")) {
        if (!spin("Level", 1, rules.maxLevel)) return false;
        options.level = static_cast<int>(v);
    } else if (sameWord(optionName, "Seed")) {
        if (!spin("Seed", -1, 2147483647)) return false;
        options.hasSeed = v >= 0;
        options.seed = static_cast<uint32_t>(std::max(0LL, v));
        // Reseeds at once, so the seed also holds for the game in progress; -1 goes back to the
        // time of day.
        seedRng(game.g.rng, options.hasSeed ? options.seed : timeOfDaySeed());
    } else if (sameWord(optionName, "Threads")) {
        if (!spin("Threads", 1, 64)) return false;
        options.threads = static_cast<int>(v);
    } else if (sameWord(optionName, "Hash")) {
        if (!spin("Hash", 0, 4096)) return false;
        options.hashMb = static_cast<int>(v);
    } else if (sameWord(optionName, "UCI_Variant")) {
        if (!sameWord(value, variant)) {
            error = "UCI_Variant: this engine plays " + variant + " only";
            return false;
        }
    } else {
        error = "no option is called " + std::string(optionName);
        return false;
    }
    applySearchSettings();
    return true;
}

void Session::startSearch(int level, int depth, bool infinite, const TimeControl& tc, uint64_t nodes,
                          std::vector<Move> searchMoves, Searcher::OnIteration onIteration,
                          std::function<void(const Iteration&)> onDone) {
    // The handler of the old search writes to game, so it must have finished before game is copied
    // below.
    stopSearch();
    GuiClock clock;
    clock.given = tc.clock;
    clock.remainingMs = tc.remainingMs;
    // the table made once, shared by every iteration's copy of the state
    searchTableOf(game.g);
    EngineGame now = game;
    now.g = searchState(game, level, clock);
    SearchRequest request;
    request.maxDepth = depth > 0 ? depth : std::max<int>(1, now.g.searchDepth);
    request.maxDepth = std::min(request.maxDepth, limits.maxDepth);
    request.infinite = infinite;
    request.deadlineMs = infinite ? -1 : moveDeadlineMs(tc);
    request.nodes = nodes;
    request.searchMoves = std::move(searchMoves);
    searcher.start(now, std::move(request), std::move(onIteration),
                   [this, onDone = std::move(onDone)](const Iteration& it, const GameState& after) {
                       // what the search changed in the game's state: the
                       // generator, the counts it keeps from search to search
                       GameState& g = game.g;
                       g.rng = after.rng;
                       g.engine.ply2MoveCount = after.engine.ply2MoveCount;
                       std::copy(std::begin(after.kivopos.evalBeforePly), std::end(after.kivopos.evalBeforePly),
                                 g.kivopos.evalBeforePly);
                       g.kivopos.mateConfirmed = after.kivopos.mateConfirmed;
                       g.lastScore = it.score;
                       // Comes last because the XBoard handler plays the move in this same game.
                       onDone(it);
                   });
}

void Session::stopSearch() {
    searcher.stop();
    searcher.wait();
}

void Session::abortSearch() {
    searcher.abort();
    searcher.wait();
}

// The stored score is from White's view: -35 with Black to move gives 35.
int scoreForMover(const Iteration& it, bool whiteToMove) { return whiteToMove ? it.score : -it.score; }

}  // namespace kivo::protocol
