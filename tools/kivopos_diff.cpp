// KIVOPOS's search against its literal form on random positions: they must
// agree wherever the literal one does not score a stalemating root move as a
// mate, and the program's search must never do so.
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

using namespace kivo;

namespace {

struct Found {
    i16 score;
    Move move;
};

Found search(const kivopos::FenSetup& s, i16 depth, bool mended) {
    GameState g;
    initGameState(g, kivoposRules(), nullptr);
    g.position = s.position;
    g.whiteKingSquare = s.whiteKing;
    g.blackKingSquare = s.blackKing;
    g.halfMoveCount = 100;
    g.searchDepth = g.settings.level = depth;
    Move best{};
    const i16 score = mended ? kivopos::searchBestMove(g, s.whiteToMove, best, 0)
                             : kivopos::searchBestMoveLiteral(g, s.whiteToMove, best, 0);
    return {score, best};
}

bool stalematesAfter(const kivopos::FenSetup& s, Move m) {
    Position p = s.position;
    p.at(m.toFile, m.toRank) = p.at(m.fromFile, m.fromRank);
    p.at(m.fromFile, m.fromRank) = 0;
    return testing::stalemated(p, !s.whiteToMove);
}

bool mateFor(bool white, i16 score) { return white ? score > KingLostScore : score < -KingLostScore; }

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 2000;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 16u);
    long positions[6] = {}, agree[6] = {}, mates[6] = {}, literalStalemates[6] = {};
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
        if (mateFor(white, mended.score)) {
            ++mates[depth];
            if (stalematesAfter(s, mended.move)) {
                std::printf("fault: %s depth %d: the mended search mates with a stalemate\n", fen.c_str(), depth);
                ++faults;
            }
        }
        if (mended.score == literal.score && mended.move == literal.move) {
            ++agree[depth];
        } else if (mateFor(white, literal.score) && stalematesAfter(s, literal.move)) {
            ++literalStalemates[depth];
        } else {
            std::printf("fault: %s depth %d: the searches differ (%d vs %d)\n", fen.c_str(), depth, mended.score,
                        literal.score);
            ++faults;
        }
    }
    for (int d = 2; d <= 5; ++d) {
        std::printf("depth %d: %ld positions, %ld agree, %ld stalemates scored as mates by the literal search only, "
                    "%ld mates found\n",
                    d, positions[d], agree[d], literalStalemates[d], mates[d]);
    }
    std::printf("%d unexplained differences\n", faults);
    return faults ? 1 : 0;
}
