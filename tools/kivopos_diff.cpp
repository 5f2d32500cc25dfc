// KIVOPOS's search against its literal form on random positions: they must
// agree wherever the literal one does not take a stalemate for a mate or a
// mate for a stalemate, and every mate the program's search claims must be
// a forced mate by the plain rules.
//
//   kivopos-diff [POSITIONS [SEED]]      (default 2000 positions, seed 16)
//
// Positions are searched at depths 2 to 5 in turn. Prints the counts per
// depth and every unexplained difference; exit 1 when there is one.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"
#include "tests/kivopos/king_safety.h"
#include "tests/kivopos/random_positions.h"
#include "tests/kivopos/search_differences.h"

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

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 2000;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 16u);
    long positions[6] = {}, agree[6] = {}, mateCount[6] = {}, fakeMates[6] = {}, missedMates[6] = {};
    testing::SearchDifferences why[6];
    int faults = 0;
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
        ++positions[depth];
        const Found mended = search(s, depth, true), literal = search(s, depth, false);
        const bool mendedMates = mateFor(white, mended.score);
        if (mendedMates) {
            ++mateCount[depth];
            if (!mates(s, depth, mended.move)) {
                std::printf("fault: %s depth %d: the mended search claims a mate that is none\n", fen.c_str(),
                            depth);
                ++faults;
            }
        }
        if (mended.score == literal.score && mended.move == literal.move) {
            ++agree[depth];
            continue;
        }
        if (mateFor(white, literal.score) && !mates(s, depth, literal.move)) ++fakeMates[depth];
        if (mendedMates && !mateFor(white, literal.score)) ++missedMates[depth];
        GameState g;
        setUp(g, s, depth);
        const int before = why[depth].unexplained;
        testing::followDifference(g, white, 0, mended.score, literal.score, mateMoves(depth), why[depth]);
        if (why[depth].unexplained != before) {
            std::printf("fault: %s depth %d: the searches differ (%d vs %d) where no stalemate or mate tells "
                        "them apart\n",
                        fen.c_str(), depth, mended.score, literal.score);
            ++faults;
        }
    }
    for (int d = 2; d <= 5; ++d) {
        std::printf("depth %d: %ld positions, %ld agree; the literal search: %ld key moves scored as mates that "
                    "are none, %ld mates not seen; %d stalemates taken for mates and %d mates taken for "
                    "stalemates where the searches part; %ld mates found\n",
                    d, positions[d], agree[d], fakeMates[d], missedMates[d], why[d].stalematesAsMates,
                    why[d].matesAsStalemates, mateCount[d]);
    }
    std::printf("%d unexplained differences\n", faults);
    return faults ? 1 : 0;
}
