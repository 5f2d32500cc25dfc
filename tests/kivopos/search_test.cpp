// KIVOPOS's search: the mates it promises per level, stalemate worth 3000 to
// the stalemated side, the capture extension, the piece codes, and typed-in
// positions that the normal start position never has.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine.h"
#include "programs/common/programs.h"
#include "tests/kivopos/board_fixture.h"

namespace kivo {
namespace {

using testing::at;
using testing::mv;
using testing::Placement;
using testing::setUp;
using testing::sq;

// Searches from the root and checks that the search left everything as it
// found it.
i16 searchRoot(GameState& g, bool white, Move& best) {
    const Position before = g.position;
    const Square wk = g.whiteKingSquare, bk = g.blackKingSquare;
    const i16 score = searchBestMove(g, white, best, 0);
    EXPECT_EQ(g.position, before);
    EXPECT_EQ(g.whiteKingSquare, wk);
    EXPECT_EQ(g.blackKingSquare, bk);
    return score;
}

// Every move the search applies, with its ply.
struct Applied {
    Move move;
    i16 ply;
};
std::vector<Applied> applied;
void recordingApply(GameState& g, Position& p, Move m, i16 ply) {
    applied.push_back({m, ply});
    kivopos::applyMove(g, p, m, ply);
}
const VariantRules& recordingRules() {
    static const VariantRules r = [] {
        VariantRules v = kivoposRules();
        v.applyMove = &recordingApply;
        return v;
    }();
    return r;
}

constexpr Placement MateInOne = {{"g6", 20000}, {"a1", 500}, {"h8", -20000}};  // Ra8#
constexpr Placement MateInTwo = {{"f6", 20000}, {"a7", 500}, {"h8", -20000}};  // Kg6, Ra8#

TEST(KivoposSearch, MatesAreSeenFromThePromisedLevels) {
    struct Case {
        const char* what;
        Placement pieces;
        i16 depth;
        bool mateSeen;
        const char* keyFrom;
        const char* keyTo;
    } cases[] = {
        {"mate in one at 1", MateInOne, 1, false, nullptr, nullptr},
        {"mate in one at 2", MateInOne, 2, true, "a1", "a8"},
        {"mate in one at 3", MateInOne, 3, true, "a1", "a8"},
        {"mate in two at 2", MateInTwo, 2, false, nullptr, nullptr},
        {"mate in two at 3", MateInTwo, 3, false, nullptr, nullptr},
        {"mate in two at 4", MateInTwo, 4, true, "f6", "g6"},
    };
    for (const Case& c : cases) {
        GameState g;
        setUp(g, c.pieces, c.depth);
        Move best{};
        const i16 score = searchRoot(g, true, best);
        EXPECT_EQ(score > 9000, c.mateSeen) << c.what << " score " << score;
        if (c.keyFrom) {
            EXPECT_EQ(best, mv(c.keyFrom, c.keyTo)) << c.what;
        }
    }
}

TEST(KivoposSearch, StalemateIsWorth3000ToTheStalematedSide) {
    struct Case {
        const char* what;
        Placement pieces;
        bool whiteToMove;
        i16 expected;
    } cases[] = {
        {"black stalemated", {{"f7", 20000}, {"g6", 900}, {"h8", -20000}}, false, -3000},
        {"white stalemated", {{"f2", -20000}, {"g3", -900}, {"h1", 20000}}, true, 3000},
    };
    for (const Case& c : cases) {
        for (i16 depth : {2, 3}) {
            GameState g;
            setUp(g, c.pieces, depth);
            Move reply{};
            EXPECT_EQ(searchBestMove(g, c.whiteToMove, reply, 1), c.expected) << c.what << depth;
        }
    }
    // With the queen still on g1 the computer mates (Qg7) rather than stalemate (Qg6).
    GameState g;
    setUp(g, {{"f7", 20000}, {"g1", 900}, {"h8", -20000}}, 2);
    Move best{};
    EXPECT_GT(searchRoot(g, true, best), 9000);
    EXPECT_EQ(best, mv("g1", "g7"));
}

TEST(KivoposSearch, ExtendsTheLineAfterACaptureAndRecaptureAtDepth2) {
    // A node of ply 3 where Black can take a rook: extended, it returns the
    // capture; not extended, the word as it stands.
    struct Case {
        i16 e0, e1, e2;
        bool extended;
    } cases[] = {
        {0, 300, -573, true},  // a knight taken and taken back
        {0, 125, 125, true},   {0, 124, 124, false}, {0, 0, 125, true},
        {0, -63, 63, true},    {0, -62, 63, false},  {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        GameState g;
        setUp(g, {{"a1", 500}, {"a8", -500}, {"e1", 20000}, {"e8", -20000}}, 2);
        g.position.score = 40;
        g.kivopos.evalBeforePly[0] = c.e0;
        g.kivopos.evalBeforePly[1] = c.e1;
        g.kivopos.evalBeforePly[2] = c.e2;
        Move reply{};
        const i16 score = searchBestMove(g, false, reply, 3);
        // The rook taken at ply 2: 0.97 of 500.
        EXPECT_EQ(score, c.extended ? 40 - 485 : 40) << c.e0 << " " << c.e1 << " " << c.e2;
        if (c.extended) {
            EXPECT_EQ(reply, mv("a8", "a1"));
        }
        EXPECT_EQ(g.position.score, 40);
    }
}

TEST(KivoposSearch, MinorPiecesAreDispatchedByTheirOwnCodes) {
    struct Case {
        i16 code;
        size_t rootMoves;  // from d4 on an otherwise empty board
    } cases[] = {{300, 8}, {-300, 8}, {305, 13}, {-305, 13}, {500, 14}, {900, 27}};
    for (const Case& c : cases) {
        GameState g;
        setUp(g, {{"d4", c.code}}, 1);
        g.rules = &recordingRules();
        applied.clear();
        Move best{};
        searchRoot(g, c.code > 0, best);
        size_t fromD4 = 0;
        for (const Applied& a : applied) {
            if (a.ply == 0 && a.move.fromFile == 4 && a.move.fromRank == 4) ++fromD4;
        }
        EXPECT_EQ(fromD4, c.rootMoves) << c.code;
    }
}

TEST(KivoposSearch, PawnsOnTheirLastRankHaveNoMoveOffTheBoard) {
    GameState g;
    // Pawns on their promotion ranks, at the edges and in the middle, with
    // enemy pieces where a capture off the board would be looked for.
    setUp(g, {{"a8", 100}, {"e8", 100}, {"h8", 100}, {"a1", -100}, {"d1", -100}, {"h1", -100},
              {"b1", -300}, {"g8", 300}, {"c5", 20000}, {"f5", -20000}},
          3);
    g.rules = &recordingRules();
    for (bool white : {true, false}) {
        applied.clear();
        Move best{};
        searchRoot(g, white, best);
        ASSERT_FALSE(applied.empty());
        for (const Applied& a : applied) {
            for (i16 v : {a.move.fromRank, a.move.fromFile, a.move.toRank, a.move.toFile}) {
                ASSERT_TRUE(v >= 1 && v <= 8);
            }
            const i16 piece = g.position.at(a.move.fromFile, a.move.fromRank);
            if (a.ply == 0) {
                EXPECT_NE(piece < 0 ? -piece : piece, 100) << "a last-rank pawn moved";
            }
        }
    }
}

TEST(KivoposSearch, ASideWithoutAKingIsNeverMated) {
    // Black has no king: White's strong pieces win material but never a king.
    GameState g;
    setUp(g, {{"e1", 20000}, {"d1", 900}, {"a1", 500}, {"a7", -100}, {"h7", -100}}, 3);
    Move best{};
    const i16 white = searchRoot(g, true, best);
    EXPECT_LT(white, 9000);
    EXPECT_NE(best, Move{});
    const i16 black = searchRoot(g, false, best);
    EXPECT_LT(black, 9000);
}

TEST(KivoposSearch, NeitherSideAbleToMoveIsADrawAtDepth1) {
    // Blocked pawns and no kings: no move for either side.
    const Placement blocked = {{"e4", 100}, {"e5", -100}};
    for (bool white : {true, false}) {
        for (i16 ply : {0, 1}) {
            GameState g;
            setUp(g, blocked, 1);
            Move best{};
            EXPECT_EQ(searchBestMove(g, white, best, ply), 0) << white << ply;
            EXPECT_EQ(best, Move{});
        }
    }
    // At greater depths the checks do not recurse; the stuck side counts as
    // stalemated.
    GameState g;
    setUp(g, blocked, 2);
    Move best{};
    EXPECT_EQ(searchBestMove(g, false, best, 1), -3000);
}

}  // namespace
}  // namespace kivo
