// A root move that stalemates the opponent is worth 3000 to the opponent and
// never counts as a mate; everything else is as the literal search gives it.
// The sets of mating moves below are stockfish's verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/notation.h"
#include "tests/kivopos/king_safety.h"
#include "tests/kivopos/random_positions.h"
#include "tests/kivopos/search_differences.h"
#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"

namespace kivo {
namespace {

using testing::stalemated;

void setUpFen(GameState& g, const std::string& fen, i16 depth) {
    kivopos::FenSetup s;
    std::string error;
    ASSERT_TRUE(kivopos::parseFen(fen, s, error)) << fen << ": " << error;
    initGameState(g, kivoposRules(), nullptr);
    g.position = s.position;
    g.sideToMove = s.whiteToMove;
    g.whiteKingSquare = s.whiteKing;
    g.blackKingSquare = s.blackKing;
    g.halfMoveCount = 100;
    g.searchDepth = depth;
    g.settings.level = depth;
}

struct Result {
    i16 score;
    Move move;
};

using Search = i16 (*)(GameState&, bool, Move&, i16);

Result searchFrom(const std::string& fen, i16 depth, Search search) {
    GameState g;
    setUpFen(g, fen, depth);
    const Position before = g.position;
    Move best{};
    const i16 score = search(g, g.sideToMove, best, 0);
    EXPECT_EQ(g.position, before) << fen;
    return {score, best};
}

bool mateFor(bool white, i16 score) { return white ? score > KingLostScore : score < -KingLostScore; }

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool isOneOf(Move m, const char* moves) {
    const std::vector<std::string> list = words(moves);
    return std::find(list.begin(), list.end(), moveText(m)) != list.end();
}

Position after(const std::string& fen, Move m) {
    kivopos::FenSetup s;
    std::string error;
    kivopos::parseFen(fen, s, error);
    Position p = s.position;
    p.at(m.toFile, m.toRank) = p.at(m.fromFile, m.fromRank);
    p.at(m.fromFile, m.fromRank) = 0;
    return p;
}

TEST(KivoposStalemate, TheIssuePositionsGiveARealMateAtLevel4) {
    struct Case {
        const char* fen;
        const char* stalemate;  // what the literal search plays
        const char* mates;
    } cases[] = {
        {"7k/1R6/8/8/3K4/1Q6/8/8 w", "b7a7", "b3a3 b3a4 b3b5 b3b6 b3c2 b3c3 b3e3 b3h3"},
        {"8/2K2Q2/8/k7/8/8/8/8 w", "f7c4", "f7b3"},
    };
    for (const Case& c : cases) {
        const Result mended = searchFrom(c.fen, 4, &kivopos::searchBestMove);
        EXPECT_EQ(mended.score, 9999) << c.fen;
        EXPECT_TRUE(isOneOf(mended.move, c.mates)) << c.fen << " played " << moveText(mended.move);

        const Result literal = searchFrom(c.fen, 4, &kivopos::searchBestMoveLiteral);
        EXPECT_EQ(literal.score, 9999) << c.fen;
        EXPECT_EQ(moveText(literal.move), c.stalemate) << c.fen;
        EXPECT_TRUE(stalemated(after(c.fen, literal.move), false)) << c.fen;

        // The stalemating move itself is worth 3000 to Black.
        GameState g;
        setUpFen(g, c.fen, 4);
        kivopos::applyMove(g, g.position, literal.move, 0);
        Move reply{};
        EXPECT_EQ(kivopos::searchBestMove(g, false, reply, 1), -3000) << c.fen;
    }
}

// Positions where the literal search and the mended one must agree.
TEST(KivoposStalemate, TheMendChangesNothingElse) {
    struct Case {
        const char* what;
        const char* fen;
        i16 depth;
        i16 score;          // the expected score; 0: any score short of a mate
        const char* moves;  // the key moves allowed; nullptr: any
    } cases[] = {
        {"mate in one, level 2", "7k/8/6K1/8/8/8/8/R7 w", 2, 9999, "a1a8"},
        {"mate in one, level 3", "7k/8/6K1/8/8/8/8/R7 w", 3, 9999, "a1a8"},
        {"Black mates in one, level 2", "r7/8/8/8/8/6k1/8/7K b", 2, -9999, "a8a1"},
        {"mate in two, level 4", "7k/R7/5K2/8/8/8/8/8 w", 4, 9999, "f6g6"},
        {"mate in two, level 4, from a check", "8/k7/2R5/8/8/3n2Q1/8/5K2 w", 4, 9999, "g3c7"},
        {"mate in two, level 5, from a check", "8/k7/2R5/8/8/3n2Q1/8/5K2 w", 5, 9999, "g3c7"},
        {"mate in two unseen at level 3", "7k/R7/5K2/8/8/8/8/8 w", 3, 0, nullptr},
        {"mate in one with a stalemate at hand, level 2", "7k/5K2/8/8/8/8/8/6Q1 w", 2, 9999, "g1g7"},
        {"mate in one with a stalemate at hand, level 4", "7k/5K2/8/8/8/8/8/6Q1 w", 4, 9999, nullptr},
        {"a losing side seeks a stalemate, level 3", "K7/8/kq6/7Q/4r3/8/8/8 w", 3, 3000, "h5b5"},
        {"the computer sees itself mated", "R6k/8/6K1/8/8/8/8/8 b", 2, 9999, nullptr},
        {"the computer sees itself mated, level 4", "R6k/8/6K1/8/8/8/8/8 b", 4, 9999, nullptr},
    };
    for (const Case& c : cases) {
        const Result mended = searchFrom(c.fen, c.depth, &kivopos::searchBestMove);
        const Result literal = searchFrom(c.fen, c.depth, &kivopos::searchBestMoveLiteral);
        EXPECT_EQ(mended.score, literal.score) << c.what;
        EXPECT_EQ(mended.move, literal.move) << c.what;
        if (c.score != 0) {
            EXPECT_EQ(mended.score, c.score) << c.what;
        } else {
            EXPECT_LT(std::abs(mended.score), KingLostScore) << c.what;
        }
        if (c.moves) {
            EXPECT_TRUE(isOneOf(mended.move, c.moves)) << c.what << " played " << moveText(mended.move);
        }
    }
    // Captures and recaptures at level 2, where the capture extension runs.
    for (const char* fen : {"r3k3/pp3ppp/2n5/3p4/4P3/2N2N2/PP3PPP/R3K2R w",
                            "4k3/3q4/2n5/3p4/4P3/2N5/3Q4/4K3 b"}) {
        const Result mended = searchFrom(fen, 2, &kivopos::searchBestMove);
        const Result literal = searchFrom(fen, 2, &kivopos::searchBestMoveLiteral);
        EXPECT_EQ(mended.score, literal.score) << fen;
        EXPECT_EQ(mended.move, literal.move) << fen;
    }
}

// Random forced mates found by stockfish, with the moves that mate as fast as
// the level sees (at level 4 in one or two), from the run of
// tools/kivopos_mates.py.
TEST(KivoposStalemate, StockfishMatesGetARealKeyMove) {
    struct Case {
        const char* fen;
        i16 level;
        const char* mates;
        const char* literal;  // the stalemating move of the literal search; nullptr: it agrees
    } cases[] = {
        // Mates in two where the literal search stalemates.
        {"4k3/8/4P3/3Q4/3K4/8/2P5/8 w", 4, "d5b7 d5d7", "d5d6"},
        {"6k1/4K3/8/N7/8/2B5/8/3Q4 w", 4, "d1d4 d1g1 d1g4", "d1d3"},
        {"8/8/8/8/Q7/2K5/8/1k6 w", 4, "a4a5 a4a6 a4a7 a4a8 a4b3 a4b5 a4c2", "a4a3"},
        {"1K6/8/2b1q3/8/q7/8/3k4/8 b", 4, "a4b3 a4b4 a4b5 e6d6 e6e5 e6e7 e6f7", "a4a5"},
        {"6k1/2K5/8/5Q2/8/2Q5/8/8 w", 4, "c3a3 c3b4 c3c5 c3g3 c3h3 f5d7 f5f6 f5g6", "c7b7"},
        {"6k1/8/1P6/8/K4Q2/8/7R/8 w", 4, "f4c7 h2g2", "f4f6"},
        // Mates in one, searched at level 4, where the literal search stalemates.
        {"8/8/8/4k3/7Q/3Q2K1/4P3/8 w", 4, "d3d4 d3d8 d3e4 e2e4 h4d8 h4e7 h4f4 h4g5", "h4h6"},
        {"k6K/8/1Q6/2Q5/8/1B6/8/8 w", 4,
         "b3d5 b6a5 b6a6 b6a7 b6c6 b6d6 b6d8 b6e6 c5a3 c5a5 c5c6 c5c8 c5d5 c5f8", "h8g8"},
        {"8/8/4QQ2/4K3/8/8/7k/R7 w", 4, "a1f1 e5f4 e6g8 f6f1 f6f2 f6f4 f6h4", "e6g4"},
        {"3K4/8/8/1q1k4/2q5/8/8/q7 b", 4, "a1f1 a1f6 a1h8 b5b7 b5b8 b5c6 c4c3 c4c6 c4f4 c4h4", "a1a3"},
        // Mates in one at level 2 and mates in two at level 4 where both agree.
        {"8/8/K1k5/8/1Q2N3/8/5R2/3b4 w", 2, "b4b7 b4d6", nullptr},
        {"8/8/6k1/8/4r1P1/1n5q/8/3K4 b", 2, "h3d3", nullptr},
        {"8/8/4Q3/2q5/8/8/6r1/4K1k1 b", 2, "c5c1", nullptr},
        {"8/6N1/8/8/8/1K4Q1/8/k7 w", 2, "g3e1 g3g1", nullptr},
        {"8/8/8/8/p5K1/1Q2B3/4N1k1/8 w", 4, "b3b1 b3d1", nullptr},
        {"k7/8/3N1P2/K7/8/8/7R/8 w", 4, "a5b6", nullptr},
        {"4K3/8/k7/3q4/8/p7/3q4/8 b", 4, "d2f2 d2f4 d2g5 d5b7 d5e6 d5f5 d5g8", nullptr},
        {"8/1Q1Kb2Q/8/8/p7/4k3/8/R7 w", 4, "b7e4 h7e4", nullptr},
    };
    for (const Case& c : cases) {
        const bool white = c.fen[std::string(c.fen).size() - 1] == 'w';
        const Result mended = searchFrom(c.fen, c.level, &kivopos::searchBestMove);
        EXPECT_EQ(mended.score, white ? 9999 : -9999) << c.fen;
        EXPECT_TRUE(isOneOf(mended.move, c.mates)) << c.fen << " played " << moveText(mended.move);
        const Result literal = searchFrom(c.fen, c.level, &kivopos::searchBestMoveLiteral);
        EXPECT_EQ(literal.score, mended.score) << c.fen;
        if (c.literal) {
            EXPECT_EQ(moveText(literal.move), c.literal) << c.fen;
            EXPECT_TRUE(stalemated(after(c.fen, literal.move), !white)) << c.fen;
        } else {
            EXPECT_EQ(literal.move, mended.move) << c.fen;
        }
    }
}

// At level 5 the reply to the root side's second move is tested for mate
// and stalemate as at level 4: where a mate in one or two exists, level 5
// plays level 4's key move with its score. The sets are stockfish's moves
// that mate in one or two. The literal search misses quiet mates in two
// (with a mate in one at hand it plays that one), and plays a stalemate on
// the second move as a mate.
TEST(KivoposStalemate, Level5GivesTheVerdictsOfLevel4) {
    struct Case {
        const char* fen;
        const char* mates;  // nullptr: no mate in two
    } cases[] = {
        {"7k/R7/5K2/8/8/8/8/8 w", "f6g6"},
        {"8/8/5K2/8/7k/1Q6/8/8 w", "f6f5"},
        {"7K/8/5k2/8/8/8/5r2/8 b", "f6f7"},
        {"8/8/3Q4/7k/8/5KQ1/8/8 w",
         "d6b4 d6b8 d6d1 d6d3 d6d4 d6d7 d6d8 d6e5 d6e7 d6g6 g3e5 g3g1 g3g2 g3g4 g3g6 g3g7 g3g8 g3h3 g3h4"},
        {"7k/8/6K1/8/8/8/8/R7 w", "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 a1e1 g6f7"},
        {"7k/5K2/8/8/8/8/8/6Q1 w",
         "f7f6 f7f8 g1a1 g1c1 g1c5 g1d1 g1d4 g1e1 g1e3 g1f1 g1f2 g1g2 g1g3 g1g4 g1g5 g1g7 g1g8 g1h1 g1h2"},
        {"8/8/8/8/8/8/2KB4/k7 w", nullptr},
        {"2q5/8/8/8/1k6/8/8/K7 b", nullptr},
        {"8/k1K5/N7/B7/8/8/8/8 w", nullptr},
    };
    for (const Case& c : cases) {
        const bool white = c.fen[std::string(c.fen).size() - 1] == 'w';
        const Result level4 = searchFrom(c.fen, 4, &kivopos::searchBestMove);
        const Result level5 = searchFrom(c.fen, 5, &kivopos::searchBestMove);
        const Result literal = searchFrom(c.fen, 5, &kivopos::searchBestMoveLiteral);
        EXPECT_EQ(mateFor(white, level4.score), c.mates != nullptr) << c.fen;
        EXPECT_EQ(mateFor(white, level5.score), c.mates != nullptr) << c.fen;
        if (c.mates) {
            EXPECT_EQ(level5.score, level4.score) << c.fen;
            EXPECT_EQ(level5.move, level4.move) << c.fen;
            EXPECT_TRUE(isOneOf(level5.move, c.mates)) << c.fen << " played " << moveText(level5.move);
            EXPECT_NE(literal.move, level4.move) << c.fen;
        } else {
            EXPECT_TRUE(mateFor(white, literal.score)) << c.fen << ": the literal search sees no mate";
        }
    }
}

// Random positions, small enough to search at every depth: the two searches
// agree except where the literal one scores a stalemating root move as a
// mate, and every mate the mended one claims is forced. (tools/kivopos_diff.cpp runs many more.)
TEST(KivoposStalemate, RandomPositionsDifferOnlyWhereTheLiteralSearchScoresAStalemateAsAMate) {
    std::mt19937 rng(16);
    int differences = 0, tried = 0;
    while (tried < 200) {
        const bool white = rng() % 4 != 0;
        const std::string fen = testing::randomFen(rng, white);
        // The side not to move must not be in check.
        kivopos::FenSetup s;
        std::string error;
        ASSERT_TRUE(kivopos::parseFen(fen, s, error)) << fen << ": " << error;
        const Square k = white ? s.blackKing : s.whiteKing;
        if (testing::attacked(s.position, k.file, k.rank, white)) continue;
        ++tried;

        const i16 depth = static_cast<i16>(2 + tried % 3);
        const Result mended = searchFrom(fen, depth, &kivopos::searchBestMove);
        const Result literal = searchFrom(fen, depth, &kivopos::searchBestMoveLiteral);
        if (mateFor(white, mended.score)) {
            const Move m = mended.move;
            EXPECT_TRUE(testing::matesWithin(s.position, white, m.fromFile, m.fromRank, m.toFile, m.toRank,
                                             depth >= 4 ? 2 : 1, false))
                << fen << " depth " << depth;
        }
        if (mended.score == literal.score && mended.move == literal.move) continue;
        ++differences;
        EXPECT_TRUE(mateFor(white, literal.score)) << fen << " depth " << depth;
        EXPECT_TRUE(stalemated(after(fen, literal.move), !white)) << fen << " depth " << depth;
    }
    // The positions do reach the fault.
    EXPECT_GT(differences, 0);
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

// At level 5 a stalemate taken for a mate (or a mate for a stalemate) deep in
// the literal search also changes scores short of a mate; the nodes where the
// two part are each such a node. Random positions where they differ.
TEST(KivoposStalemate, AtLevel5TheSearchesPartOnlyAtStalematesAndMates) {
    for (const char* fen : {"6Q1/8/8/7k/8/6K1/8/8 w", "8/K7/8/1q6/k7/8/8/8 b", "8/7q/k7/4p3/8/K7/8/8 b",
                            "7k/R7/5K2/8/8/8/8/8 w", "8/8/3Q4/7k/8/5KQ1/8/8 w"}) {
        const Result mended = searchFrom(fen, 5, &kivopos::searchBestMove);
        const Result literal = searchFrom(fen, 5, &kivopos::searchBestMoveLiteral);
        EXPECT_FALSE(mended.score == literal.score && mended.move == literal.move) << fen;
        GameState g;
        setUpFen(g, fen, 5);
        testing::SearchDifferences why;
        testing::followDifference(g, g.sideToMove, 0, mended.score, literal.score, 2, why);
        EXPECT_EQ(why.unexplained, 0) << fen;
        EXPECT_GT(why.stalematesAsMates + why.matesAsStalemates, 0) << fen;
    }
}

}  // namespace
}  // namespace kivo
