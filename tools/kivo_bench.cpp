// kivo-bench: runs the computer's search on a fixed set of positions of
// KIVO, TALMIRO and ZORVIK and prints, for each position and depth, the best
// move, the score, the moves applied and the time of the reference search and
// of the fast one, with the speed-up; then per program and depth the summed
// speed-up, and for the 6x6 programs the median time of the fast search at
// searchDepth 9 (where the reference is not run).
//
//   kivo-bench [--search reference|fast|both] [--max-depth N] [--seed N]
//              [--program kivo|talmiro|zorvik|all] [--no-level9]
//
// Everything but the times is the same on every run (the generator is seeded
// before every search), so the node counts are a signature of the search: a
// change that should not alter the search must leave them unchanged. With
// both searches a position whose results differ is marked MISMATCH and the
// exit code is 1. Single-threaded.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/notation.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

struct BenchPosition {
    const char* name;
    const char* placement;  // pieces on an empty board ("Ke1 ke8 Pa2 ..."), or null: the start position
    i16 halfMoveCount;      // of a placed position, before its moves
    const char* moves;      // real moves from there ("e2e4 e7e5 ..."), White first unless blackFirst
    bool blackFirst;
    i16 maxDepth;
};

struct BenchSet {
    const VariantRules& (*rules)();
    std::vector<BenchPosition> positions;
    i16 fastOnlyDepth = 0;  // also searched here by the fast search alone (0: none)
};

const std::vector<BenchSet>& benchSets() {
    static const std::vector<BenchSet> sets = {
        {kivoRules,
         {
             {"start", nullptr, 0, "", false, 5},
             {"italian", nullptr, 0, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6 b1d2 a7a6", false, 4},
             {"queens-gambit", nullptr, 0,
              "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 a1c1 c7c6 f1d3 d5c4 d3c4 f6d5",
              false, 4},
             {"sicilian", nullptr, 0,
              "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6 f2f3 f8e7 d1d2 e8g8 e1c1",
              false, 4},
             {"rook-ending", "Kg1 Rd1 Pa2 Pf2 Pg2 Ph2 kg8 rd8 pa7 pf7 pg7 ph7", 40, "g1f1 g8f8", false, 5},
             {"queen-vs-rook", "Kc3 Qd4 Pb2 kf7 re6 pg6 ph5", 60, "d4d5 f7f6", false, 5},
             {"pawn-ending", "Ke3 Pa4 Pb3 Pf4 Pg3 ke6 pa5 pb6 pf5 pg6", 50, "e3d4 e6d6", false, 5},
             {"italian-5", nullptr, 0, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6 b1d2 a7a6", false, -5},
             {"middlegame-5",
              "Kg1 Qd2 Ra1 Rf1 Bc4 Nc3 Pa2 Pb2 Pc2 Pe4 Pf2 Pg2 Ph2 "
              "kg8 qd8 ra8 rf8 be6 nc6 pa7 pb7 pc7 pd6 pf7 pg7 ph7",
              24, "", false, -5},
         },
         0},
        {talmiroRules,
         {
             {"start", nullptr, 0, "", false, 5},
             {"opening", nullptr, 0, "c2c3 c5c4 b1a3 e6d4 e2e3 d4b3", false, 5},
             {"middlegame", "Kd1 Qc2 Ra1 Rf1 Nc3 Ne3 Pa2 Pb2 Pd3 Pe2 Pf2 kd6 qc6 ra6 rf6 nb4 ne6 pa5 pb5 pc4 pe5 pf5",
              16, "", false, 5},
             {"rook-ending", "Kc2 Rd1 Pa3 Pe3 kb5 rc6 pa5 pf4", 40, "", false, 5},
             {"queen-ending", "Kd1 Qd3 Pb2 Pe2 kc6 qd5 pb5 pf5", 30, "", true, 5},
         },
         9},
        {zorvikRules,
         {
             {"start", nullptr, 0, "", false, 5},
             {"opening", nullptr, 0, "d2d3 c5c4 e1c3 b6d4 c1b3 d4c3", false, 5},
             {"middlegame", "Kd1 Ra1 Rf1 Bb2 Bd3 Nc3 Pa2 Pc2 Pd4 Pe3 Pf2 kd6 ra6 rf6 bb5 be6 nc4 pa5 pb4 pd5 pe4 pf5",
              18, "", false, 5},
             {"rook-ending", "Kc1 Re1 Bd3 Pa2 Pf3 kd6 rb6 bc5 pa5 pe4", 44, "", false, 5},
             {"minor-ending", "Kc2 Bc4 Nd3 Pb3 Pe3 kd6 bf5 nb5 pa4 pf4", 36, "", false, 5},
         },
         9},
    };
    return sets;
}

std::vector<std::string_view> words(const char* text) {
    std::vector<std::string_view> out;
    std::string_view s(text);
    while (!s.empty()) {
        const size_t start = s.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        s.remove_prefix(start);
        const size_t end = s.find(' ');
        out.push_back(s.substr(0, end));
        s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    }
    return out;
}

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "kivo-bench: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::exit(2);
}

// The position with its moves played for real, the side to move after them.
void setUp(GameState& g, const VariantRules& rules, const BenchPosition& bp) {
    initGameState(g, rules, nullptr);
    if (bp.placement) {
        std::string bad;
        if (!placePieces(g, bp.placement, &bad)) fail("bad placement", bad);
        g.halfMoveCount = bp.halfMoveCount;
    }
    g.sideToMove = !bp.blackFirst;
    for (std::string_view w : words(bp.moves)) {
        Move m;
        if (!parseMove(w, rules.boardSide, m)) fail("bad move", w);
        // the side not to move is the computer's: automatic promotion
        g.humanSide = !g.sideToMove;
        applyMove(g, g.position, m, -1);
        g.sideToMove = !g.sideToMove;
        g.halfMoveCount = wrap16(g.halfMoveCount + 1);
    }
    g.humanSide = !g.sideToMove;
}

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

Outcome runSearch(const VariantRules& rules, const BenchPosition& bp, int depth, uint32_t seed,
                  const SearchKind& kind) {
    GameState g;
    setUp(g, rules, bp);
    seedRng(g.rng, seed);
    g.searchDepth = wrap16(depth);
    const Position before = g.position;
    Outcome o;
    const auto t0 = std::chrono::steady_clock::now();
    o.score = kind.search(g, g.sideToMove, o.best, 0);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!(g.position == before)) fail("the search changed the position", bp.name);
    o.nodes = g.movesTried;
    o.position = g.position;
    o.rng = g.rng.state;
    o.ply2MoveCount = g.ply2MoveCount;
    return o;
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.score == b.score && a.best == b.best && a.position == b.position && a.rng == b.rng &&
           a.ply2MoveCount == b.ply2MoveCount;
}

int run(int argc, char** argv) {
    const SearchKind kinds[] = {{"reference", searchBestMoveReference}, {"fast", searchBestMoveFast}};
    bool useReference = true, useFast = true, level9 = true;
    std::string_view programFilter = "all";
    int maxDepth = 5;
    uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--search" && value) {
            const std::string_view v = value;
            if (v == "reference") useReference = true, useFast = false;
            else if (v == "fast") useReference = false, useFast = true;
            else if (v == "both") useReference = useFast = true;
            else fail("unknown search", v);
            ++i;
        } else if (a == "--max-depth" && value) {
            maxDepth = std::atoi(value);
            ++i;
        } else if (a == "--seed" && value) {
            seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
            ++i;
        } else if (a == "--program" && value) {
            programFilter = value;
            ++i;
        } else if (a == "--no-level9") {
            level9 = false;
        } else {
            std::fprintf(stderr,
                         "usage: kivo-bench [--search reference|fast|both] [--max-depth N] [--seed N]\n"
                         "                  [--program kivo|talmiro|zorvik|all] [--no-level9]\n");
            return 2;
        }
    }

    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    bool mismatch = false;
    std::printf("%-8s %-15s %5s %5s %6s %12s %9s %12s %9s %8s\n", "program", "position", "depth", "best", "score",
                "ref nodes", "ref s", "fast nodes", "fast s", "speedup");
    for (const BenchSet& set : benchSets()) {
        const VariantRules& rules = set.rules();
        if (programFilter != "all" && programFilter != rules.programName) continue;
        std::map<int, std::pair<double, double>> sums;  // depth: reference, fast seconds
        std::vector<double> deepTimes;
        for (const BenchPosition& bp : set.positions) {
            const int top = bp.maxDepth < 0 ? -bp.maxDepth : bp.maxDepth;
            const int from = bp.maxDepth < 0 ? top : 1;  // negative: that depth only
            std::vector<int> depths;
            for (int depth = from; depth <= top && depth <= maxDepth; ++depth) depths.push_back(depth);
            const bool deep = set.fastOnlyDepth > 0 && level9 && useFast;
            if (deep) depths.push_back(set.fastOnlyDepth);
            for (int depth : depths) {
                const bool fastOnly = deep && depth == set.fastOnlyDepth;
                Outcome ref, fast;
                const bool doRef = useReference && !fastOnly, doFast = useFast;
                if (doRef) ref = runSearch(rules, bp, depth, seed, kinds[0]);
                if (doFast) fast = runSearch(rules, bp, depth, seed, kinds[1]);
                const Outcome& shown = doFast ? fast : ref;
                const bool differs = doRef && doFast && !sameOutcome(ref, fast);
                mismatch = mismatch || differs;
                totalNodes += ref.nodes + fast.nodes;
                totalSeconds += ref.seconds + fast.seconds;
                char refNodes[24] = "-", refTime[24] = "-", fastNodes[24] = "-", fastTime[24] = "-", ratio[24] = "-";
                if (doRef) {
                    std::snprintf(refNodes, sizeof refNodes, "%llu", static_cast<unsigned long long>(ref.nodes));
                    std::snprintf(refTime, sizeof refTime, "%.3f", ref.seconds);
                }
                if (doFast) {
                    std::snprintf(fastNodes, sizeof fastNodes, "%llu", static_cast<unsigned long long>(fast.nodes));
                    std::snprintf(fastTime, sizeof fastTime, "%.3f", fast.seconds);
                }
                if (doRef && doFast && fast.seconds > 0)
                    std::snprintf(ratio, sizeof ratio, "%.1f", ref.seconds / fast.seconds);
                std::printf("%-8s %-15s %5d %5s %6d %12s %9s %12s %9s %8s%s\n", rules.programName, bp.name, depth,
                            moveText(shown.best).c_str(), shown.score, refNodes, refTime, fastNodes, fastTime, ratio,
                            differs ? "  MISMATCH" : "");
                std::fflush(stdout);
                if (fastOnly) {
                    deepTimes.push_back(fast.seconds);
                } else if (doRef && doFast) {
                    sums[depth].first += ref.seconds;
                    sums[depth].second += fast.seconds;
                }
            }
        }
        for (const auto& [depth, t] : sums)
            std::printf("speedup %s depth %d: %.1f\n", rules.programName, depth,
                        t.second > 0 ? t.first / t.second : 0.0);
        if (!deepTimes.empty()) {
            std::sort(deepTimes.begin(), deepTimes.end());
            const size_t n = deepTimes.size();
            const double median = n % 2 ? deepTimes[n / 2] : (deepTimes[n / 2 - 1] + deepTimes[n / 2]) / 2;
            std::printf("median %s depth %d: %.3f s\n", rules.programName, set.fastOnlyDepth, median);
        }
        std::fflush(stdout);
    }
    std::printf("total: %llu nodes, %.0f nodes/s\n", static_cast<unsigned long long>(totalNodes),
                totalSeconds > 0 ? static_cast<double>(totalNodes) / totalSeconds : 0.0);
    return mismatch ? 1 : 0;
}

}  // namespace
}  // namespace kivo

int main(int argc, char** argv) { return kivo::run(argc, argv); }
