// The program's search (windows below the root, root moves on threads)
// gives the full-width search's move and score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <random>
#include <string>

#include "tests/kivopos/windowed_cases.h"

namespace kivo {
namespace {

std::string describe(const testing::WindowedCase& c) {
    return c.fen + " depth " + std::to_string(c.depth) + " threads " + std::to_string(c.threads) + " half-moves " +
           std::to_string(c.halfMoves) + " word " + std::to_string(c.word);
}

// The windowed search on each thread count against one full-width answer.
void expectSameAnswer(testing::WindowedCase c, std::initializer_list<int> threads) {
    const testing::Answer full = testing::searchCase(c, false);
    for (int t : threads) {
        c.threads = t;
        const testing::Answer windowed = testing::searchCase(c, true);
        EXPECT_TRUE(windowed.boardKept) << describe(c);
        EXPECT_EQ(windowed.score, full.score) << describe(c);
        EXPECT_EQ(windowed.move, full.move) << describe(c);
    }
}

TEST(KivoposWindowedSearch, RandomPositionsGetTheFullWidthAnswerAtDepths1To4) {
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        const testing::WindowedCase c = testing::randomCase(rng, static_cast<i16>(1 + n % 4), 4);
        expectSameAnswer(c, {c.threads});
    }
}

TEST(KivoposWindowedSearch, RandomPositionsGetTheFullWidthAnswerAtDepth5) {
    std::mt19937 rng(8);
    for (int n = 0; n < 40; ++n) expectSameAnswer(testing::randomCase(rng, 5, 4, 2), {1, 4});
}

// The positions where the literal rules and the mended ones part (stalemates
// taken for mates, mates in two, a side without a king-keeping move), and
// a few ordinary ones, at the depths that test for mate differently.
TEST(KivoposWindowedSearch, TheMateAndStalemateFixturesGetTheFullWidthAnswer) {
    const char* fens[] = {
        "1K6/8/2b1q3/8/q7/8/3k4/8 b", "2q5/8/8/8/1k6/8/8/K7 b",          "3K4/8/8/1q1k4/2q5/8/8/q7 b",
        "4K3/8/k7/3q4/8/p7/3q4/8 b",  "4k3/8/4P3/3Q4/3K4/8/2P5/8 w",      "6Q1/8/8/7k/8/6K1/8/8 w",
        "6k1/2K5/8/5Q2/8/2Q5/8/8 w",  "6k1/4K3/8/N7/8/2B5/8/3Q4 w",       "6k1/8/1P6/8/K4Q2/8/7R/8 w",
        "7K/8/5k2/8/8/8/5r2/8 b",     "7k/1R6/8/8/3K4/1Q6/8/8 w",         "7k/5K2/8/8/8/8/8/6Q1 w",
        "7k/8/6K1/8/8/8/8/R7 w",      "7k/R7/5K2/8/8/8/8/8 w",            "8/1Q1Kb2Q/8/8/p7/4k3/8/R7 w",
        "8/2K2Q2/8/k7/8/8/8/8 w",     "8/6N1/8/8/8/1K4Q1/8/k7 w",         "8/7q/k7/4p3/8/K7/8/8 b",
        "8/8/3Q4/7k/8/5KQ1/8/8 w",    "8/8/4Q3/2q5/8/8/6r1/4K1k1 b",      "8/8/4QQ2/4K3/8/8/7k/R7 w",
        "8/8/5K2/8/7k/1Q6/8/8 w",     "8/8/6k1/8/4r1P1/1n5q/8/3K4 b",     "8/8/8/4k3/7Q/3Q2K1/4P3/8 w",
        "8/8/8/8/8/8/2KB4/k7 w",      "8/8/8/8/Q7/2K5/8/1k6 w",           "8/8/8/8/p5K1/1Q2B3/4N1k1/8 w",
        "8/8/K1k5/8/1Q2N3/8/5R2/3b4 w", "8/K7/8/1q6/k7/8/8/8 b",          "8/k1K5/N7/B7/8/8/8/8 w",
        "8/k7/2R5/8/8/3n2Q1/8/5K2 w", "K7/8/kq6/7Q/4r3/8/8/8 w",          "R6k/8/6K1/8/8/8/8/8 b",
        "k6K/8/1Q6/2Q5/8/1B6/8/8 w",  "k7/8/3N1P2/K7/8/8/7R/8 w",         "r7/8/8/8/8/6k1/8/7K b",
        "4k3/3q4/2n5/3p4/4P3/2N5/3Q4/4K3 b", "7k/P7/8/8/8/8/8/K7 w",
    };
    for (const char* fen : fens) {
        // depth 5 on the smaller boards with one queen at most (the full
        // width takes long on the others)
        const std::string board = std::string(fen).substr(0, std::string(fen).find(' '));
        const long pieces = std::count_if(board.begin(), board.end(), [](char ch) { return std::isalpha(ch); });
        const long queens = std::count_if(board.begin(), board.end(), [](char ch) { return ch == 'Q' || ch == 'q'; });
        for (i16 depth = 3; depth <= (pieces <= 5 && queens <= 1 ? 5 : 4); ++depth) {
            testing::WindowedCase c;
            std::string error;
            ASSERT_TRUE(kivopos::parseFen(fen, c.setup, error)) << fen << ": " << error;
            c.fen = fen;
            c.depth = depth;
            expectSameAnswer(c, {1, 3});
        }
    }
}

// The windows cut the tree: an opening position at depth 4 takes far fewer
// moves than the full width (a search that fell back to the full width
// everywhere would still give the same answers).
TEST(KivoposWindowedSearch, TriesFarFewerMovesThanTheFullWidth) {
    std::mt19937 rng(5);
    testing::WindowedCase c;
    ASSERT_TRUE(testing::openingSetup(rng, c.setup, c.fen));
    c.depth = 4;
    uint64_t tried[2];
    for (bool windowed : {false, true}) {
        GameState g;
        testing::setUpCase(g, c);
        Move best{};
        if (windowed) {
            kivopos::searchBestMove(g, c.setup.whiteToMove, best, 0);
        } else {
            kivopos::searchBestMoveFullWidth(g, c.setup.whiteToMove, best, 0);
        }
        tried[windowed] = g.engine.movesTried;
    }
    EXPECT_LT(tried[1] * 10, tried[0]) << tried[1] << " moves against " << tried[0];
}

}  // namespace
}  // namespace kivo
