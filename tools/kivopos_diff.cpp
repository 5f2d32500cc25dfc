// KIVOPOS's search against its literal form on random positions: they must
// agree wherever the literal one does not take a stalemate for a mate or a
// mate for a stalemate, and every mate the program's search claims must be
// a forced mate by the plain rules.
//
//   kivopos-diff [POSITIONS [SEED]]      (default 2000 positions, seed 16)
//
// Positions are searched at depths 2 to 5 in turn. Prints the counts per
// depth and every unexplained difference; exit 1 when there is one.
//
//   kivopos-diff --bench [--positions N] [--depth D] [--threads T] [--full-width]
//
// The time per move of the program's search (or of the full-width one) on N
// fixed positions (default 12: a few random moves from the start, seed 5) at
// depth D (default 5) on T threads (default 1): the milliseconds and moves
// tried of each, and their means.
//
//   kivopos-diff --windowed [--positions N] [--deep N] [--deep-openings N] [--seed S] [--jobs J]
//                           [--threads T]
//
// The program's search (windows, root threads) against the full-width one:
// N positions (default 4000) at depths 1 to 4 and --deep N (default 400) at
// depth 5, of three kinds: the mate-and-stalemate positions above, boards
// with a few pieces a side, and positions a few random moves from the
// start (at depth 5 only the --deep-openings N, default 0, as they take the
// full width long); with random half-move counts, evaluation words and move
// histories.
// The windowed search runs on 1 to T threads (default 4) in turn. Move and
// score must be the same; prints the counts and every difference, exit 1
// when there is one.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"
#include "tests/kivopos/king_safety.h"
#include "tests/kivopos/random_positions.h"
#include "tests/kivopos/search_differences.h"
#include "tests/kivopos/windowed_cases.h"

using namespace kivo;

namespace {

struct Found {
    i16 score;
    Move move;
};

void setUp(GameState& g, const kivopos::FenSetup& s, i16 depth) {
    initGameState(g, kivoposRules(), nullptr);
    g.position = s.position;
    g.whiteKingSquare = s.whiteKing;
    g.blackKingSquare = s.blackKing;
    g.halfMoveCount = 100;
    g.searchDepth = g.settings.level = depth;
}

Found search(const kivopos::FenSetup& s, i16 depth, bool mended) {
    GameState g;
    setUp(g, s, depth);
    Move best{};
    const i16 score = mended ? kivopos::searchBestMove(g, s.whiteToMove, best, 0)
                             : kivopos::searchBestMoveLiteral(g, s.whiteToMove, best, 0);
    return {score, best};
}

// Whether m forces a mate within the moves the depth sees (a mate in one
// from depth 2, in two from depth 4).
int mateMoves(i16 depth) { return depth >= 4 ? 2 : 1; }
bool mates(const kivopos::FenSetup& s, i16 depth, Move m) {
    return testing::matesWithin(s.position, s.whiteToMove, m.fromFile, m.fromRank, m.toFile, m.toRank,
                                mateMoves(depth), false);
}

bool mateFor(bool white, i16 score) { return white ? score > KingLostScore : score < -KingLostScore; }

// ---- the windowed search against the full-width one

int compareWindowed(int argc, char** argv) {
    long shallow = 4000, deep = 400, deepOpenings = 0;
    unsigned seed = 16;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2)), threads = 4;
    for (int i = 2; i + 1 < argc; i += 2) {
        const long v = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--positions")) shallow = v;
        else if (!std::strcmp(argv[i], "--deep")) deep = v;
        else if (!std::strcmp(argv[i], "--deep-openings")) deepOpenings = v;
        else if (!std::strcmp(argv[i], "--seed")) seed = static_cast<unsigned>(v);
        else if (!std::strcmp(argv[i], "--jobs")) jobs = static_cast<int>(std::max(1L, v));
        else if (!std::strcmp(argv[i], "--threads")) threads = static_cast<int>(std::clamp(v, 1L, 64L));
        else {
            std::fprintf(stderr, "kivopos-diff: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::mt19937 rng(seed);
    std::vector<testing::WindowedCase> cases;
    for (long n = 0; n < shallow; ++n)
        cases.push_back(testing::randomCase(rng, static_cast<i16>(1 + n % 4), threads));
    for (long n = 0; n < deep; ++n) cases.push_back(testing::randomCase(rng, 5, threads));
    for (long n = 0; n < deepOpenings; ++n) cases.push_back(testing::randomCase(rng, 5, threads, 3, true));
    long positions[6] = {}, mates[6] = {}, stalemates[6] = {}, differ[6] = {};
    std::mutex m;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < cases.size(); i = next++) {
            const testing::WindowedCase& c = cases[i];
            const testing::Answer full = testing::searchCase(c, false), windowed = testing::searchCase(c, true);
            const bool white = c.setup.whiteToMove;
            std::lock_guard<std::mutex> lock(m);
            ++positions[c.depth];
            if (mateFor(white, full.score)) ++mates[c.depth];
            if (full.score == (white ? -3000 : 3000)) ++stalemates[c.depth];
            if (full == windowed) continue;
            ++differ[c.depth];
            std::printf(
                "differ: %s depth %d threads %d half-moves %d word %d: full width %d %d%d-%d%d, windowed %d "
                "%d%d-%d%d\n",
                c.fen.c_str(), c.depth, c.threads, c.halfMoves, c.word, full.score, full.move.fromFile,
                full.move.fromRank, full.move.toFile, full.move.toRank, windowed.score, windowed.move.fromFile,
                windowed.move.fromRank, windowed.move.toFile, windowed.move.toRank);
        }
    };
    std::vector<std::thread> pool;
    for (int j = 0; j < jobs; ++j) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    long total = 0;
    for (int d = 1; d <= 5; ++d) {
        std::printf("depth %d: %ld positions, %ld differ; %ld mates found, %ld best moves that stalemate\n", d,
                    positions[d], differ[d], mates[d], stalemates[d]);
        total += differ[d];
    }
    std::printf("%ld differences\n", total);
    return total ? 1 : 0;
}

int bench(int argc, char** argv) {
    long count = 12;
    i16 depth = 5;
    int threads = 1;
    bool fullWidth = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--full-width")) {
            fullWidth = true;
            continue;
        }
        const long v = i + 1 < argc ? std::atol(argv[++i]) : 0;
        if (!std::strcmp(argv[i - 1], "--positions")) count = v;
        else if (!std::strcmp(argv[i - 1], "--depth")) depth = static_cast<i16>(std::clamp(v, 1L, 8L));
        else if (!std::strcmp(argv[i - 1], "--threads")) threads = static_cast<int>(std::clamp(v, 1L, 64L));
        else {
            std::fprintf(stderr, "kivopos-diff: unknown option %s\n", argv[i - 1]);
            return 2;
        }
    }
    std::mt19937 rng(5);
    double totalMs = 0, totalMoves = 0;
    for (long n = 0; n < count; ++n) {
        kivopos::FenSetup s;
        std::string fen;
        if (!testing::openingSetup(rng, s, fen)) return 1;
        GameState g;
        setUp(g, s, depth);
        g.settings.search.threads = threads;
        Move best{};
        const auto start = std::chrono::steady_clock::now();
        const i16 score = fullWidth ? kivopos::searchBestMoveFullWidth(g, s.whiteToMove, best, 0)
                                    : kivopos::searchBestMove(g, s.whiteToMove, best, 0);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        totalMoves += static_cast<double>(g.engine.movesTried);
        std::printf("position %ld: %s to move, score %d, move %d%d-%d%d, %.0f ms, %llu moves tried\n", n + 1,
                    s.whiteToMove ? "White" : "Black", score, best.fromFile, best.fromRank, best.toFile,
                    best.toRank, ms, static_cast<unsigned long long>(g.engine.movesTried));
        std::fflush(stdout);
    }
    std::printf("%s search, depth %d, %d thread%s: %.0f ms and %.0f moves tried per move on average\n",
                fullWidth ? "full-width" : "windowed", depth, threads, threads == 1 ? "" : "s",
                totalMs / static_cast<double>(count), totalMoves / static_cast<double>(count));
    return 0;
}

}  // namespace

namespace {

// The plain run's tallies per depth.
struct Tallies {
    long positions[6] = {}, agree[6] = {}, mateCount[6] = {}, fakeMates[6] = {}, missedMates[6] = {};
    testing::SearchDifferences why[6];
    int faults = 0;
};

// One position searched the mended and the literal way: their answers and
// mates checked, a difference followed to what explains it.
void compareOne(const kivopos::FenSetup& s, const std::string& fen, bool white, i16 depth, Tallies& t) {
    ++t.positions[depth];
    const Found mended = search(s, depth, true), literal = search(s, depth, false);
    const bool mendedMates = mateFor(white, mended.score);
    if (mendedMates) {
        ++t.mateCount[depth];
        if (!mates(s, depth, mended.move)) {
            std::printf("fault: %s depth %d: the mended search claims a mate that is none\n", fen.c_str(), depth);
            ++t.faults;
        }
    }
    if (mended.score == literal.score && mended.move == literal.move) {
        ++t.agree[depth];
        return;
    }
    if (mateFor(white, literal.score) && !mates(s, depth, literal.move)) ++t.fakeMates[depth];
    if (mendedMates && !mateFor(white, literal.score)) ++t.missedMates[depth];
    GameState g;
    setUp(g, s, depth);
    const int before = t.why[depth].unexplained;
    testing::followDifference(g, white, 0, mended.score, literal.score, mateMoves(depth), t.why[depth]);
    if (t.why[depth].unexplained != before) {
        std::printf(
            "fault: %s depth %d: the searches differ (%d vs %d) where no stalemate or mate tells "
            "them apart\n",
            fen.c_str(), depth, mended.score, literal.score);
        ++t.faults;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && !std::strcmp(argv[1], "--windowed")) return compareWindowed(argc, argv);
    if (argc > 1 && !std::strcmp(argv[1], "--bench")) return bench(argc, argv);
    // the plain run: [N [SEED]], whole numbers
    for (int i = 1; i < argc && i < 3; ++i)
        if (argv[i][0] == '\0' || std::strspn(argv[i], "0123456789") != std::strlen(argv[i])) {
            std::fprintf(stderr, "usage: kivopos-diff [N [SEED]] | --windowed [OPTIONS] | --bench [OPTIONS]\n");
            return 2;
        }
    const long count = argc > 1 ? std::atol(argv[1]) : 2000;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 16u);
    Tallies t;
    for (long n = 0; n < count;) {
        const bool white = rng() % 4 != 0;
        const std::string fen = testing::randomFen(rng, white);
        kivopos::FenSetup s;
        std::string error;
        if (!kivopos::parseFen(fen, s, error)) {
            std::printf("bad FEN %s: %s\n", fen.c_str(), error.c_str());
            return 1;
        }
        const Square k = white ? s.blackKing : s.whiteKing;
        if (testing::attacked(s.position, k.file, k.rank, white)) continue;
        const i16 depth = static_cast<i16>(2 + n % 4);
        ++n;
        compareOne(s, fen, white, depth, t);
    }
    for (int d = 2; d <= 5; ++d) {
        std::printf(
            "depth %d: %ld positions, %ld agree; the literal search: %ld key moves scored as mates that "
            "are none, %ld mates not seen; %d stalemates taken for mates and %d mates taken for "
            "stalemates where the searches part; %ld mates found\n",
            d, t.positions[d], t.agree[d], t.fakeMates[d], t.missedMates[d], t.why[d].stalematesAsMates,
            t.why[d].matesAsStalemates, t.mateCount[d]);
    }
    std::printf("%d unexplained differences\n", t.faults);
    return t.faults ? 1 : 0;
}
