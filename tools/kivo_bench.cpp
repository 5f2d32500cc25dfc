// kivo-bench: runs the computer's search on a fixed set of positions and
// prints, for each position and depth, the best move, the score, the number
// of moves applied, the time and the moves applied per second.
//
//   kivo-bench [--search reference|fast|both] [--max-depth N] [--seed N]
//
// Everything but the times is the same on every run (the generator is seeded
// before every search), so the node counts are a signature of the search: a
// change that should not alter the search must leave them unchanged.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/engine.h"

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
         }},
    };
    return sets;
}

i16 codeOf(const VariantRules& r, char letter) {
    switch (letter) {
        case 'K': return KingCode;
        case 'Q': return QueenCode;
        case 'R': return RookCode;
        case 'B': return r.bishopCode;
        case 'N': return r.knightCode;
        case 'P': return PawnCode;
        default: return 0;
    }
}

bool parseSquare(std::string_view s, int& file, int& rank) {
    if (s.size() != 2) return false;
    file = s[0] - 'a' + 1;
    rank = s[1] - '0';
    return file >= 1 && file <= 8 && rank >= 1 && rank <= 8;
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
        g.position = Position{};
        for (std::string_view w : words(bp.placement)) {
            int file = 0, rank = 0;
            const char letter = w.empty() ? ' ' : w[0];
            const bool white = letter >= 'A' && letter <= 'Z';
            const i16 code = codeOf(rules, white ? letter : static_cast<char>(letter - 'a' + 'A'));
            if (code == 0 || !parseSquare(w.substr(1), file, rank)) fail("bad placement", w);
            g.position.at(file, rank) = white ? code : wrap16(-code);
            if (code == KingCode) (white ? g.whiteKingSquare : g.blackKingSquare) = Square{wrap16(file), wrap16(rank)};
        }
        g.halfMoveCount = bp.halfMoveCount;
    }
    g.sideToMove = !bp.blackFirst;
    for (std::string_view w : words(bp.moves)) {
        int ff = 0, fr = 0, tf = 0, tr = 0;
        if (w.size() != 4 || !parseSquare(w.substr(0, 2), ff, fr) || !parseSquare(w.substr(2, 2), tf, tr))
            fail("bad move", w);
        // the side not to move is the computer's: automatic promotion
        g.humanSide = !g.sideToMove;
        applyMove(g, g.position, Move{wrap16(fr), wrap16(ff), wrap16(tr), wrap16(tf)}, -1);
        g.sideToMove = !g.sideToMove;
        g.halfMoveCount = wrap16(g.halfMoveCount + 1);
    }
    g.humanSide = !g.sideToMove;
}

struct SearchKind {
    const char* name;
    i16 (*search)(GameState&, bool, Move&, i16);
};

std::string moveText(Move m) {
    std::string s;
    s += static_cast<char>('a' + m.fromFile - 1);
    s += static_cast<char>('0' + m.fromRank);
    s += static_cast<char>('a' + m.toFile - 1);
    s += static_cast<char>('0' + m.toRank);
    return s;
}

int run(int argc, char** argv) {
    const SearchKind kinds[] = {{"reference", searchBestMoveReference}, {"fast", searchBestMoveFast}};
    std::vector<SearchKind> chosen = {kinds[0]};
    int maxDepth = 5;
    uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--search" && value) {
            const std::string_view v = value;
            if (v == "reference") chosen = {kinds[0]};
            else if (v == "fast") chosen = {kinds[1]};
            else if (v == "both") chosen = {kinds[0], kinds[1]};
            else fail("unknown search", v);
            ++i;
        } else if (a == "--max-depth" && value) {
            maxDepth = std::atoi(value);
            ++i;
        } else if (a == "--seed" && value) {
            seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
            ++i;
        } else {
            std::fprintf(stderr, "usage: kivo-bench [--search reference|fast|both] [--max-depth N] [--seed N]\n");
            return 2;
        }
    }

    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    std::printf("%-8s %-10s %-15s %5s %5s %6s %12s %9s %12s\n", "program", "search", "position", "depth",
                "best", "score", "nodes", "time s", "nodes/s");
    for (const BenchSet& set : benchSets()) {
        const VariantRules& rules = set.rules();
        for (const BenchPosition& bp : set.positions) {
            for (const SearchKind& kind : chosen) {
                for (int depth = 1; depth <= bp.maxDepth && depth <= maxDepth; ++depth) {
                    GameState g;
                    setUp(g, rules, bp);
                    seedRng(g.rng, seed);
                    g.searchDepth = wrap16(depth);
                    const Position before = g.position;
                    Move best{};
                    const auto t0 = std::chrono::steady_clock::now();
                    const i16 score = kind.search(g, g.sideToMove, best, 0);
                    const double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                    if (!(g.position == before)) fail("the search changed the position", bp.name);
                    const uint64_t nodes = g.movesTried;
                    totalNodes += nodes;
                    totalSeconds += seconds;
                    std::printf("%-8s %-10s %-15s %5d %5s %6d %12llu %9.3f %12.0f\n", rules.programName,
                                kind.name, bp.name, depth, moveText(best).c_str(), score,
                                static_cast<unsigned long long>(nodes), seconds,
                                seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("total: %llu nodes, %.0f nodes/s\n", static_cast<unsigned long long>(totalNodes),
                totalSeconds > 0 ? static_cast<double>(totalNodes) / totalSeconds : 0.0);
    return 0;
}

}  // namespace
}  // namespace kivo

int main(int argc, char** argv) { return kivo::run(argc, argv); }
