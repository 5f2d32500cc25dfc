// KIVOPOS's move application: the terms each move adds to the evaluation
// word, the special moves, and what happens only on real moves.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine.h"
#include "tests/kivopos/board_fixture.h"

namespace kivo {
namespace {

using testing::at;
using testing::mv;
using testing::setUp;
using testing::sq;

struct TermCase {
    const char* what;
    testing::Placement pieces;
    const char* from;
    const char* to;
    i16 ply;
    i16 startWord;
    int expectedChange;
    int codeOnTarget;
};

TEST(KivoposApplyMove, EachMoveAddsItsTerms) {
    const TermCase cases[] = {
        // Pawn steps: 2 + 100 div 16, whatever the distance, at every ply.
        {"e2-e4 for real", {{"e2", 100}, {"e1", 20000}, {"e8", -20000}}, "e2", "e4", -1, 0, 8, 100},
        {"e2-e4 at ply 5", {{"e2", 100}, {"e1", 20000}, {"e8", -20000}}, "e2", "e4", 5, 0, 8, 100},
        {"black e7-e5", {{"e7", -100}, {"e1", 20000}, {"e8", -20000}}, "e7", "e5", -1, 0, -8, -100},
        // King moves: 100 div 7 - 12 = 2, and one point per square of approach.
        {"white king e1-e2 for real", {{"e1", 20000}, {"e8", -20000}}, "e1", "e2", -1, 0, 2 + 1, 20000},
        {"white king at ply 2: no approach", {{"e1", 20000}, {"e8", -20000}}, "e1", "e2", 2, 0, 2, 20000},
        {"black king e8-e7 at ply 1", {{"e1", 20000}, {"e8", -20000}}, "e8", "e7", 1, 0, -2 - 1, -20000},
        // Knights, bishops, rooks and queens only approach (plies -1 to 1).
        {"knight g1-f3 at ply 1", {{"g1", 300}, {"e1", 20000}, {"e8", -20000}}, "g1", "f3", 1, 0, 9 - 6, 300},
        {"rook a1-a2 at ply 3", {{"a1", 500}, {"e1", 20000}, {"e8", -20000}}, "a1", "a2", 3, 0, 0, 500},
        // Captures: the full code at the root and on real moves, 0.97 deeper.
        {"queen takes rook at ply 1",
         {{"d1", 900}, {"d5", -500}, {"e1", 20000}, {"h8", -20000}}, "d1", "d5", 1, 0, 4 + 485, 900},
        {"queen takes rook at ply 0, word -400: a fortieth first",
         {{"d1", 900}, {"d5", -500}, {"e1", 20000}, {"h8", -20000}}, "d1", "d5", 0, -400, 4 - 9 + 500, 900},
        {"queen takes rook at ply 0, word 400",
         {{"d1", 900}, {"d5", -500}, {"e1", 20000}, {"h8", -20000}}, "d1", "d5", 0, 400, 4 + 10 + 500, 900},
        {"rook takes bishop at ply 4", {{"a1", 500}, {"a4", -305}, {"e1", 20000}}, "a1", "a4", 4, 0, 296, 500},
        {"rook takes knight at ply 2", {{"a1", 500}, {"a4", -300}, {"e1", 20000}}, "a1", "a4", 2, 0, 291, 500},
        {"black pawn takes pawn at ply 1", {{"d5", -100}, {"e4", 100}}, "d5", "e4", 1, 0, -8 - 97, -100},
        {"rook takes king at ply 3", {{"a1", 500}, {"a8", -20000}}, "a1", "a8", 3, 0, 19400, 500},
        {"black rook takes king at ply 0", {{"a8", -500}, {"a1", 20000}}, "a8", "a1", 0, 0, -7 - 20000, -500},
        // Promotion makes a queen (+800) besides the pawn term, without a prompt;
        // the new queen approaches the enemy king on real moves.
        {"white pawn e7-e8 for real", {{"e7", 100}, {"e1", 20000}, {"a8", -20000}}, "e7", "e8", -1, 0, 8 + 800 + 1, 900},
        {"black pawn d2-d1 at ply 3", {{"d2", -100}, {"h1", 20000}}, "d2", "d1", 3, 0, -8 - 800, -900},
    };
    for (const TermCase& c : cases) {
        GameState g;
        setUp(g, c.pieces);
        g.position.score = c.startWord;
        const Move m = mv(c.from, c.to);
        applyMove(g, g.position, m, c.ply);
        EXPECT_EQ(g.position.score - c.startWord, c.expectedChange) << c.what;
        EXPECT_EQ(at(g, c.to), c.codeOnTarget) << c.what;
        EXPECT_EQ(at(g, c.from), 0) << c.what;
    }
}

TEST(KivoposApplyMove, RootMovesOfTheLastMovedPieceCostMore) {
    struct Case {
        int historyIndex;  // 0 newest .. 5 oldest
        i16 pieceCode;
        int expected;      // the same-piece amount beside the pawn term
    } cases[] = {{0, 100, -20}, {1, 100, -20}, {2, 100, -10}, {5, 100, -10}, {0, -100, 20}, {4, -100, 10}};
    for (const Case& c : cases) {
        GameState g;
        setUp(g, {{"e4", c.pieceCode}});
        g.kivopos.computerMoveHistory[c.historyIndex] = mv("e2", "e4");
        const i16 pawnTerm = c.pieceCode > 0 ? 8 : -8;
        applyMove(g, g.position, mv("e4", c.pieceCode > 0 ? "e5" : "e3"), 0);
        EXPECT_EQ(g.position.score, pawnTerm + c.expected) << c.historyIndex << " " << c.pieceCode;
    }

    // Two recorded moves ending on the square count twice; off the root, never.
    GameState g;
    setUp(g, {{"e4", 100}});
    g.kivopos.computerMoveHistory[0] = mv("e2", "e4");
    g.kivopos.computerMoveHistory[3] = mv("e3", "e4");
    Position p = g.position;
    applyMove(g, p, mv("e4", "e5"), 0);
    EXPECT_EQ(p.score, 8 - 20 - 10);
    applyMove(g, g.position, mv("e4", "e5"), 1);
    EXPECT_EQ(g.position.score, 8);
}

TEST(KivoposApplyMove, CastlingMovesTheRookAndTracksTheKingOnRealMovesOnly) {
    GameState g;
    setUp(g, {{"e1", 20000}, {"h1", 500}, {"a8", -20000}});
    applyMove(g, g.position, mv("e1", "g1"), -1);
    EXPECT_EQ(at(g, "g1"), 20000);
    EXPECT_EQ(at(g, "f1"), 500);
    EXPECT_EQ(at(g, "h1"), 0);
    EXPECT_EQ(g.whiteKingSquare, sq("g1"));
    // rook h1-f1 approaches a8 by 2, king e1-g1: 2 for the king term, -2 away from a8
    EXPECT_EQ(g.position.score, 2 + 2 - 2);

    GameState s;
    setUp(s, {{"e8", -20000}, {"a8", -500}, {"e1", 20000}});
    applyMove(s, s.position, mv("e8", "d8"), 0);
    EXPECT_EQ(s.blackKingSquare, sq("e8"));  // the search never moves the real king
    EXPECT_EQ(at(s, "a8"), -500);
}

TEST(KivoposApplyMove, EnPassantPullsThePawnAndCreditsItsCapture) {
    GameState g;
    setUp(g, {{"e5", 100}, {"d5", -100}});
    applyMove(g, g.position, mv("e5", "d6"), -1);
    EXPECT_EQ(at(g, "d6"), 100);
    EXPECT_EQ(at(g, "d5"), 0);
    EXPECT_EQ(at(g, "e5"), 0);
    // Black's pulled pawn -8, White's pawn +8, the pawn taken +100.
    EXPECT_EQ(g.position.score, 100);
}

TEST(KivoposApplyMove, OnlyRealMovesAreShownWithTheBoardStillUnchanged) {
    struct Shown {
        Move move;
        i16 code, onFrom, onTarget;
    };
    static std::vector<Shown> shown;
    shown.clear();
    GameState g;
    setUp(g, {{"b7", 100}, {"a8", -500}, {"e1", 20000}, {"h8", -20000}});
    g.showMoveHook = [](GameState&, const Position& p, Move m, i16 code) {
        shown.push_back({m, code, p.at(m.fromFile, m.fromRank), p.at(m.toFile, m.toRank)});
    };
    Position copy = g.position;
    applyMove(g, copy, mv("b7", "a8"), 0);
    EXPECT_TRUE(shown.empty());
    applyMove(g, g.position, mv("b7", "a8"), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].move, mv("b7", "a8"));
    EXPECT_EQ(shown[0].code, 900);
    EXPECT_EQ(shown[0].onFrom, 100);
    EXPECT_EQ(shown[0].onTarget, -500);
}

TEST(KivoposApplyMove, RemembersTheWordBeforeEachOfTheFirstThreePlies) {
    GameState g;
    setUp(g, {{"a2", 100}, {"h7", -100}, {"b2", 100}, {"e1", 20000}, {"e8", -20000}});
    g.position.score = 50;
    applyMove(g, g.position, mv("a2", "a3"), 0);
    applyMove(g, g.position, mv("h7", "h6"), 1);
    applyMove(g, g.position, mv("b2", "b3"), 2);
    applyMove(g, g.position, mv("a3", "a4"), 3);
    EXPECT_EQ(g.kivopos.evalBeforePly[0], 50);
    EXPECT_EQ(g.kivopos.evalBeforePly[1], 58);
    EXPECT_EQ(g.kivopos.evalBeforePly[2], 50);
    EXPECT_EQ(g.position.score, 66);
}

}  // namespace
}  // namespace kivo
