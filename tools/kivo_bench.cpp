// kivo-bench: runs the computer's search on a fixed set of positions of
// KIVO, TALMIRO and ZORVIK and prints, for each position and depth, the best
// move, the score, the moves applied and the time of the reference search and
// of the fast one, with the speed-up; then per program and depth the summed
// speed-up, for the 6x6 programs the median time of the fast search at
// searchDepth 9 (where the reference is not run), the rate of applied moves
// of both searches, and the signature of the fast search. With --games it
// plays autoplay games instead and prints how long the computer's moves took.
// With --slow-boards it replays the games to their slowest boards and
// searches each from a fresh table on one thread and on several, with what
// the search did there (nodes against the estimated minimal tree, the
// share of cuts on the first move, the share of table probes that gave a
// move to try first).
//
//   kivo-bench [--search reference|fast|both] [--max-depth N] [--seed N]
//              [--program kivo|talmiro|zorvik|all] [--no-level9]
//              [--threads N] [--hash-mb N]
//   kivo-bench --games [--game-moves N] [--program ...] [--threads N] [--hash-mb N]
//   kivo-bench --slow-boards [--program ...] [--threads N] [--hash-mb N] [--repeat N] [--plies]
//
// Everything but the times is the same on every single-threaded run (the
// generator is seeded before every search), so the node counts are a
// signature of the search: a change that should not alter the search must
// leave them unchanged. With both searches a position whose results differ is
// marked MISMATCH and the exit code is 1. The searches of one program share
// one table, as the moves of a game do.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/notation.h"
#include "core/engine/search_fast.h"
#include "core/engine/search_table.h"
#include "programs/common/programs.h"
#include "tools/check/autoplay.h"
#include "tools/check/bench_positions.h"

namespace kivo {
namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "kivo-bench: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::exit(2);
}

int defaultThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
#endif
}

struct BenchOptions {
    bool useReference = true, useFast = true, level9 = true, games = false, slowBoards = false, plies = false;
    std::string_view program = "all";
    int maxDepth = 5;
    uint32_t seed = 1;
    int threads = 1;
    bool threadsGiven = false;  // --slow-boards: --threads 1 searches on one thread only
    int hashMb = 64;
    int gameMoves = 120;  // half-moves per game at most
    double slow = 0;      // print every game move that took longer (0: none)
    uint32_t gameSeed = 0;  // play only this seed's games (0: seeds 1-4)
    int repeat = 3;         // --slow-boards: each search timed this often, the fastest kept
};

int usage() {
    std::fprintf(stderr,
                 "usage: kivo-bench [--search reference|fast|both] [--max-depth N] [--seed N]\n"
                 "                  [--program kivo|talmiro|zorvik|all] [--no-level9] [--threads N] [--hash-mb N]\n"
                 "       kivo-bench --games [--game-moves N] [--game-seed N] [--slow SECONDS] [--program ...]\n"
                 "                  [--threads N] [--hash-mb N]\n"
                 "       kivo-bench --slow-boards [--program ...] [--threads N] [--hash-mb N] [--repeat N] [--plies]\n");
    return 2;
}

bool parseOptions(int argc, char** argv, BenchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        const bool takesValue = a == "--search" || a == "--max-depth" || a == "--seed" || a == "--program" ||
                                a == "--threads" || a == "--hash-mb" || a == "--game-moves" || a == "--slow" ||
                                a == "--game-seed" || a == "--repeat";
        // the options without a value: each sets its flag
        static const struct {
            std::string_view name;
            bool BenchOptions::*flag;
            bool value;
        } flags[] = {{"--no-level9", &BenchOptions::level9, false},
                     {"--games", &BenchOptions::games, true},
                     {"--slow-boards", &BenchOptions::slowBoards, true},
                     {"--plies", &BenchOptions::plies, true}};
        const auto flag = std::find_if(std::begin(flags), std::end(flags), [&](const auto& f) { return f.name == a; });
        if (flag != std::end(flags)) {
            o.*(flag->flag) = flag->value;
            continue;
        }
        if (!takesValue || !value) return false;
        ++i;
        const std::string_view v = value;
        if (a == "--search") {
            if (v == "reference") o.useReference = true, o.useFast = false;
            else if (v == "fast") o.useReference = false, o.useFast = true;
            else if (v == "both") o.useReference = o.useFast = true;
            else return false;
        } else if (a == "--max-depth") {
            o.maxDepth = std::atoi(value);
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        } else if (a == "--program") {
            o.program = v;
        } else if (a == "--threads") {
            o.threads = std::clamp(std::atoi(value), 1, 64);
            o.threadsGiven = true;
        } else if (a == "--hash-mb") {
            o.hashMb = std::clamp(std::atoi(value), 0, 4096);
        } else if (a == "--slow") {
            o.slow = std::atof(value);
        } else if (a == "--game-seed") {
            o.gameSeed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        } else if (a == "--repeat") {
            o.repeat = std::max(1, std::atoi(value));
        } else {
            o.gameMoves = std::max(1, std::atoi(value));
        }
    }
    return true;
}

bool selected(const BenchOptions& o, const VariantRules& rules) {
    return o.program == "all" || o.program == rules.programName;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- the positions

struct SearchKind {
    const char* name;
    i16 (*search)(GameState&, bool, Move&, i16);
};

struct Outcome {
    i16 score = 0;
    Move best{};
    uint64_t nodes = 0;
    double seconds = 0;
    Position position;
    uint64_t rng = 0;
    i16 ply2MoveCount = 0;
};

Outcome runSearch(const BenchSet& set, const BenchPosition& bp, int depth, const BenchOptions& opt,
                  const SearchKind& kind, std::shared_ptr<SearchTable>& table) {
    GameState g;
    std::string bad;
    if (!setUpBenchPosition(g, set.rules(), bp, &bad)) fail("bad position", bad);
    seedRng(g.rng, opt.seed);
    g.searchDepth = wrap16(depth);
    g.settings.search.threads = opt.threads;
    g.settings.search.tableMb = opt.hashMb;
    g.engine.searchTable = table;
    const Position before = g.position;
    Outcome o;
    const auto t0 = std::chrono::steady_clock::now();
    o.score = kind.search(g, g.sideToMove, o.best, 0);
    o.seconds = secondsSince(t0);
    table = g.engine.searchTable;
    if (!(g.position == before)) fail("the search changed the position", bp.name);
    o.nodes = g.engine.movesTried;
    o.position = g.position;
    o.rng = g.rng.state;
    o.ply2MoveCount = g.engine.ply2MoveCount;
    return o;
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.score == b.score && a.best == b.best && a.position == b.position && a.rng == b.rng &&
           a.ply2MoveCount == b.ply2MoveCount;
}

struct Totals {
    uint64_t refNodes = 0, fastNodes = 0;  // over the searches both ran
    double refSeconds = 0, fastSeconds = 0;
    bool mismatch = false;
};

void printRow(const VariantRules& rules, const BenchPosition& bp, int depth, bool doRef, bool doFast,
              const Outcome& ref, const Outcome& fast, bool differs) {
    const Outcome& shown = doFast ? fast : ref;
    char refNodes[24] = "-", refTime[24] = "-", fastNodes[24] = "-", fastTime[24] = "-", ratio[24] = "-";
    if (doRef) {
        std::snprintf(refNodes, sizeof refNodes, "%llu", static_cast<unsigned long long>(ref.nodes));
        std::snprintf(refTime, sizeof refTime, "%.3f", ref.seconds);
    }
    if (doFast) {
        std::snprintf(fastNodes, sizeof fastNodes, "%llu", static_cast<unsigned long long>(fast.nodes));
        std::snprintf(fastTime, sizeof fastTime, "%.3f", fast.seconds);
    }
    if (doRef && doFast && fast.seconds > 0) std::snprintf(ratio, sizeof ratio, "%.1f", ref.seconds / fast.seconds);
    std::printf("%-8s %-15s %5d %5s %6d %12s %9s %12s %9s %8s%s\n", rules.programName, bp.name, depth,
                moveText(shown.best).c_str(), shown.score, refNodes, refTime, fastNodes, fastTime, ratio,
                differs ? "  MISMATCH" : "");
    std::fflush(stdout);
}

// One program's positions: a row per position and depth, then the summed
// speed-up per depth and the median time at the fast-only depth.
void benchProgram(const BenchSet& set, const BenchOptions& opt, Totals& totals) {
    const SearchKind reference{"reference", searchBestMoveReference}, fast{"fast", searchBestMoveFast};
    const VariantRules& rules = set.rules();
    // made before the clock runs, as a game makes it once for all its moves
    std::shared_ptr<SearchTable> table;
    if (opt.hashMb > 0) {
        table = std::make_shared<SearchTable>(opt.hashMb);
        table->clear();
    }
    std::map<int, std::pair<double, double>> sums;  // depth: reference, fast seconds
    std::vector<double> deepTimes;
    for (const BenchPosition& bp : set.positions) {
        const int top = bp.maxDepth < 0 ? -bp.maxDepth : bp.maxDepth;
        const int from = bp.maxDepth < 0 ? top : 1;  // negative: that depth only
        std::vector<int> depths;
        for (int depth = from; depth <= top && depth <= opt.maxDepth; ++depth) depths.push_back(depth);
        const bool deep = set.fastOnlyDepth > 0 && opt.level9 && opt.useFast;
        if (deep) depths.push_back(set.fastOnlyDepth);
        for (int depth : depths) {
            const bool fastOnly = deep && depth == set.fastOnlyDepth;
            const bool doRef = opt.useReference && !fastOnly, doFast = opt.useFast;
            Outcome r, f;
            if (doRef) r = runSearch(set, bp, depth, opt, reference, table);
            if (doFast) f = runSearch(set, bp, depth, opt, fast, table);
            const bool differs = doRef && doFast && !sameOutcome(r, f);
            totals.mismatch = totals.mismatch || differs;
            printRow(rules, bp, depth, doRef, doFast, r, f, differs);
            if (fastOnly) {
                deepTimes.push_back(f.seconds);
            } else if (doRef && doFast) {
                sums[depth].first += r.seconds;
                sums[depth].second += f.seconds;
                totals.refNodes += r.nodes;
                totals.refSeconds += r.seconds;
                totals.fastNodes += f.nodes;
                totals.fastSeconds += f.seconds;
            }
        }
    }
    for (const auto& [depth, t] : sums)
        std::printf("speedup %s depth %d: %.1f\n", rules.programName, depth, t.second > 0 ? t.first / t.second : 0.0);
    if (!deepTimes.empty())
        std::printf("median %s depth %d: %.3f s\n", rules.programName, set.fastOnlyDepth, median(deepTimes));
    std::fflush(stdout);
}

int benchPositions(const BenchOptions& opt) {
    std::printf("%-8s %-15s %5s %5s %6s %12s %9s %12s %9s %8s\n", "program", "position", "depth", "best", "score",
                "ref nodes", "ref s", "fast nodes", "fast s", "speedup");
    Totals totals;
    for (const BenchSet& set : benchSets())
        if (selected(opt, set.rules())) benchProgram(set, opt, totals);
    if (totals.refSeconds > 0 && totals.fastSeconds > 0) {
        const double refRate = static_cast<double>(totals.refNodes) / totals.refSeconds;
        const double fastRate = static_cast<double>(totals.fastNodes) / totals.fastSeconds;
        std::printf("applied moves/s: reference %.0f, fast %.0f (%.2fx), %d thread%s\n", refRate, fastRate,
                    fastRate / refRate, opt.threads, opt.threads == 1 ? "" : "s");
    }
    std::printf("signature: %llu\n", static_cast<unsigned long long>(benchSignature()));
    return totals.mismatch ? 1 : 0;
}

// ---- the games

// Autoplay: the computer plays both sides at the program's top level, each
// move found by the program's search and applied as a real move, the depth
// following the program's policy, until the game is over or after the
// given number of half-moves. Returns the time of every search.
// One game's search times and nodes and, per half-move, what the search
// decided: the move, the score, the count it left and the generator's state.
struct GameRun {
    std::vector<double> times;
    std::vector<uint64_t> nodes;
    std::vector<std::string> decisions;
};

GameRun playGame(const VariantRules& rules, uint32_t seed, const BenchOptions& opt, int threads,
                 std::shared_ptr<SearchTable>& table) {
    GameState g = autoplayStart(rules, rules.maxLevel, seed);
    g.settings.search.threads = threads;
    g.settings.search.tableMb = opt.hashMb;
    g.engine.searchTable = table;
    GameRun run;
    std::vector<double>& times = run.times;
    for (int half = 0; half < opt.gameMoves && !g.gameOver; ++half) {
        Move best{};
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t applied = g.engine.movesTried;
        const i16 score = searchBestMove(g, g.sideToMove, best, 0);
        times.push_back(secondsSince(t0));
        run.nodes.push_back(g.engine.movesTried - applied);
        if (opt.slow > 0 && times.back() > opt.slow)
            std::printf("slow %s seed %u half-move %d: %.3f s, depth %d, %llu moves applied\n", rules.programName,
                        seed, half, times.back(), g.searchDepth,
                        static_cast<unsigned long long>(g.engine.movesTried - applied));
        Rng next = g.rng;  // a copy: the game's generator goes on untouched
        run.decisions.push_back(moveText(best) + " " + std::to_string(score) + " " +
                                std::to_string(g.engine.ply2MoveCount) + " " +
                                std::to_string(randomInt(next, 30000)));
        if (best.fromRank == 0) break;
        playAutoplayMove(g, best, score);
    }
    table = g.engine.searchTable;
    return run;
}

// Plays the games on one thread and on the default threads (or --threads),
// prints the times and checks that both made the same decisions.
int benchGames(const BenchOptions& opt) {
    bool differ = false;
    std::vector<int> threadCounts{1};
    const int many = opt.threads > 1 ? opt.threads : defaultThreads();
    if (many > 1) threadCounts.push_back(many);
    for (const BenchSet& set : benchSets()) {
        const VariantRules& rules = set.rules();
        if (!selected(opt, rules)) continue;
        std::vector<std::string> firstDecisions;  // of the games on one thread
        for (int threads : threadCounts) {
            std::shared_ptr<SearchTable> table;
            std::vector<double> times;
            uint64_t nodes = 0, mostNodes = 0;
            std::vector<std::string> decisions;
            const uint32_t firstSeed = opt.gameSeed ? opt.gameSeed : 1, lastSeed = opt.gameSeed ? opt.gameSeed : 4;
            for (uint32_t seed = firstSeed; seed <= lastSeed; ++seed) {
                const GameRun game = playGame(rules, seed, opt, threads, table);
                times.insert(times.end(), game.times.begin(), game.times.end());
                for (uint64_t n : game.nodes) {
                    nodes += n;
                    mostNodes = std::max(mostNodes, n);
                }
                for (size_t half = 0; half < game.decisions.size(); ++half)
                    decisions.push_back("seed " + std::to_string(seed) + " half-move " + std::to_string(half) + ": " +
                                        game.decisions[half]);
            }
            if (threads == threadCounts.front()) {
                firstDecisions = decisions;
            } else if (decisions != firstDecisions) {
                size_t i = 0;
                while (i < decisions.size() && i < firstDecisions.size() && decisions[i] == firstDecisions[i]) ++i;
                std::printf("games %s: DIFFER on %d threads from 1 thread at %s / %s\n", rules.programName, threads,
                            i < firstDecisions.size() ? firstDecisions[i].c_str() : "the end",
                            i < decisions.size() ? decisions[i].c_str() : "the end");
                differ = true;
            }
            double total = 0, slowest = 0;
            for (double t : times) {
                total += t;
                slowest = std::max(slowest, t);
            }
            std::printf("games %s level %d: median %.3f s, max %.3f s, total %.1f s, %zu moves, %d thread%s, "
                        "nodes %.1f M, most %.1f M\n",
                        rules.programName, rules.maxLevel, median(times), slowest, total, times.size(), threads,
                        threads == 1 ? "" : "s", nodes / 1e6, mostNodes / 1e6);
            std::fflush(stdout);
        }
    }
    return differ ? 1 : 0;
}

// ---- the slow boards

// The boards of the games above (seeds 1-4 at each program's top level)
// whose search took the most nodes on one thread: in each program's list
// first the slowest move of its games (their table as the games left it),
// then boards that were the slowest before; last the opening boards that
// take the longest for their nodes on one thread (TALMIRO seed 1
// half-move 23, ZORVIK seed 3 half-move 7) and on eight (TALMIRO seed 2
// half-move 5).
struct SlowBoard {
    const VariantRules& (*rules)();
    uint32_t seed;
    int halfMove;
};

const SlowBoard kSlowBoards[] = {
    {talmiroRules, 1, 60}, {talmiroRules, 2, 33}, {talmiroRules, 4, 37}, {talmiroRules, 4, 61},
    {talmiroRules, 1, 23}, {talmiroRules, 2, 5},  {zorvikRules, 3, 44},  {zorvikRules, 1, 31},
    {zorvikRules, 3, 7},   {kivoRules, 4, 52},    {kivoRules, 4, 55},
};

// The game of the given seed up to (not including) the search of the given
// half-move, its moves found on the given threads (the same on any number).
GameState replayTo(const VariantRules& rules, uint32_t seed, int halfMove, const BenchOptions& opt, int threads) {
    GameState g = autoplayStart(rules, rules.maxLevel, seed);
    g.settings.search.threads = threads;
    g.settings.search.tableMb = opt.hashMb;
    for (int half = 0; half < halfMove && !g.gameOver; ++half) {
        Move best{};
        const i16 score = searchBestMove(g, g.sideToMove, best, 0);
        if (best.fromRank == 0) fail("the game ends before its slow board", rules.programName);
        playAutoplayMove(g, best, score);
    }
    return g;
}

// Knuth and Moore's minimal tree, in moves, of a tree with the given
// branching per ply (b[0] at the root): at each ply the moves below the
// first-move lines of one side or of the other.
double minimalTree(const std::vector<double>& b) {
    double total = 0, even = 1, odd = 1;
    for (size_t ply = 0; ply < b.size(); ++ply) {
        (ply % 2 == 0 ? even : odd) *= b[ply];
        total += even + odd - 1;
    }
    return total;
}

struct BoardRun {
    uint64_t nodes = 0;
    double seconds = 0;
    double minimal = 0;  // moves of the estimated minimal tree
    double firstCutShare = 0, tableMoveShare = 0;
    std::string decision;
};

// One search of the board from a fresh table (made before the clock, all
// of it in use, as the game's table is by then); with stats, the counts of
// what the search did.
BoardRun searchOnce(const GameState& at, int threads, const BenchOptions& opt, SearchStats* stats) {
    GameState g = at;
    g.settings.search.threads = threads;
    g.settings.search.stats = stats;
    g.engine.searchTable = nullptr;
    if (opt.hashMb > 0) {
        g.engine.searchTable = std::make_shared<SearchTable>(opt.hashMb);
        g.engine.searchTable->useWhole();
    }
    g.engine.movesTried = 0;
    Move best{};
    const auto t0 = std::chrono::steady_clock::now();
    const i16 score = searchBestMove(g, g.sideToMove, best, 0);
    BoardRun run;
    run.seconds = secondsSince(t0);
    run.nodes = g.engine.movesTried;
    run.decision = moveText(best) + " " + std::to_string(score) + " " + std::to_string(g.engine.ply2MoveCount);
    return run;
}

// The board searched for its time (the fastest of --repeat searches, as the
// machine's other work slows some), then again for its counts (a search that
// counts makes every node's moves at once, the same tree in other steps:
// on one thread both take the same nodes).
BoardRun searchBoard(const GameState& at, int threads, const BenchOptions& opt, bool& differ) {
    BoardRun run = searchOnce(at, threads, opt, nullptr);
    for (int k = 1; k < opt.repeat; ++k) run.seconds = std::min(run.seconds, searchOnce(at, threads, opt, nullptr).seconds);
    SearchStats stats;
    const BoardRun counted = searchOnce(at, threads, opt, &stats);
    if (counted.decision != run.decision || (threads == 1 && counted.nodes != run.nodes)) {
        std::printf("  DIFFER: %s, %llu nodes, counting %s, %llu nodes\n", run.decision.c_str(),
                    static_cast<unsigned long long>(run.nodes), counted.decision.c_str(),
                    static_cast<unsigned long long>(counted.nodes));
        differ = true;
    }
    const int depth = at.searchDepth;
    std::vector<double> branching;
    uint64_t cuts = 0, firstCuts = 0;
    for (int ply = 0; ply <= depth && ply < SearchStats::Plies; ++ply) {
        branching.push_back(stats.listed[ply] ? static_cast<double>(stats.listedMoves[ply]) / stats.listed[ply] : 1);
        if (ply >= 1 && ply < depth) cuts += stats.cuts[ply], firstCuts += stats.firstCuts[ply];
    }
    run.minimal = minimalTree(branching);
    run.firstCutShare = cuts ? static_cast<double>(firstCuts) / cuts : 0;
    run.tableMoveShare = stats.orderProbes ? static_cast<double>(stats.orderMoves) / stats.orderProbes : 0;
    if (opt.plies) {
        std::printf("  ply  branching        nodes   cut nodes  first-move cuts\n");
        for (int ply = 0; ply <= depth; ++ply)
            std::printf("  %3d %10.2f %12llu %11llu %15.1f%%\n", ply, branching[ply],
                        static_cast<unsigned long long>(stats.nodes[ply]),
                        static_cast<unsigned long long>(stats.cuts[ply]),
                        stats.cuts[ply] ? 100.0 * stats.firstCuts[ply] / stats.cuts[ply] : 0.0);
    }
    return run;
}

void printBoardRun(const BoardRun& r, int threads, const BoardRun* single) {
    std::printf("  %2d thread%s %11llu nodes %8.3f s %6.2fx minimal (%.1f M) first-move cuts %5.1f%% table moves %5.1f%%",
                threads, threads == 1 ? " " : "s", static_cast<unsigned long long>(r.nodes), r.seconds,
                r.nodes / r.minimal, r.minimal / 1e6, 100 * r.firstCutShare, 100 * r.tableMoveShare);
    if (single && r.seconds > 0) std::printf(" speed-up %.2fx", single->seconds / r.seconds);
    std::printf("\n");
    std::fflush(stdout);
}

// Each slow board on one thread and on the default threads (or --threads);
// their answers must agree (and, on one thread, the nodes of the searches
// that count and that do not).
int benchSlowBoards(const BenchOptions& opt) {
    const int many = opt.threadsGiven ? opt.threads : defaultThreads();
    bool differ = false;
    for (const SlowBoard& b : kSlowBoards) {
        const VariantRules& rules = b.rules();
        if (!selected(opt, rules)) continue;
        const GameState at = replayTo(rules, b.seed, b.halfMove, opt, std::max(many, defaultThreads()));
        std::printf("%s seed %u half-move %d, depth %d:\n", rules.programName, b.seed, b.halfMove, at.searchDepth);
        const BoardRun one = searchBoard(at, 1, opt, differ);
        printBoardRun(one, 1, nullptr);
        if (many > 1) {
            const BoardRun more = searchBoard(at, many, opt, differ);
            printBoardRun(more, many, &one);
            if (more.decision != one.decision) {
                std::printf("  DIFFER: %s on 1 thread, %s on %d\n", one.decision.c_str(), more.decision.c_str(), many);
                differ = true;
            }
        }
    }
    return differ ? 1 : 0;
}

int run(int argc, char** argv) {
    BenchOptions opt;
    if (!parseOptions(argc, argv, opt)) return usage();
    if (opt.slowBoards) return benchSlowBoards(opt);
    return opt.games ? benchGames(opt) : benchPositions(opt);
}

}  // namespace
}  // namespace kivo

int main(int argc, char** argv) { return kivo::run(argc, argv); }
