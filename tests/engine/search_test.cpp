// The reference search: two plies at depth 1, the cut after a king capture,
// stalemate and mate, and that a search leaves the position as it found it
// without touching a square off the board.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/board_fixture.h"
#include "core/engine/search_reference.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

using testing::mv;
using testing::quietRules;
using testing::stateWith;
using testing::text;

TEST(Search, DepthOneScoresTheReplyToo) {
    static const VariantRules rules = quietRules(kivoRules());
    GameState g = stateWith(rules, "Ka1 Qd1 kh8 rd8 pd5", 40);
    g.searchDepth = 1;
    Move best;
    const i16 score = searchBestMoveReference(g, true, best, 0);
    EXPECT_NE(text(best), "d1d5");  // the pawn costs the queen
    EXPECT_LT(score, 100);

    // d1xd5 at the root: +100 and the approach +28, then the rook takes the
    // queen at ply 1 (-873); the leaves below carry no bias at depth 1
    applyMove(g, g.position, mv("d1d5"), 0);
    EXPECT_EQ(g.position.score, 128);
    Move reply;
    EXPECT_EQ(searchBestMoveReference(g, false, reply, 1), -745);
    EXPECT_EQ(text(reply), "d8d5");
}

TEST(Search, AKingCaptureEndsTheScan) {
    static const VariantRules rules = quietRules(kivoRules());
    // the rook on a8 is scanned first and takes the king on h8; the pieces
    // further down are never expanded, so they add no moves
    uint64_t counts[2];
    const char* boards[2] = {"Ra8 Kc1 kh8", "Ra8 Kc1 Qd2 Pe2 Pf2 Ng1 kh8"};
    for (int i = 0; i < 2; ++i) {
        GameState g = stateWith(rules, boards[i], 40);
        g.searchDepth = 1;
        Move best;
        const i16 score = searchBestMoveReference(g, true, best, 0);
        EXPECT_EQ(text(best), "a8h8") << boards[i];
        EXPECT_EQ(score, 20000 + 42) << boards[i];  // with the approach: 42 nearer
        counts[i] = g.engine.movesTried;
    }
    EXPECT_EQ(counts[0], counts[1]);
}

TEST(Search, StalemateScoresZeroAndMateIsDecided) {
    static const VariantRules rules = quietRules(kivoRules());
    struct Case {
        const char* rootMove;
        bool mate;
    } cases[] = {{"g5g6", false}, {"g5g7", true}, {"g5h6", true}};
    for (const Case& c : cases) {
        GameState g = stateWith(rules, "Kf7 Qg5 kh8", 40);
        g.searchDepth = 2;
        applyMove(g, g.position, mv(c.rootMove), 0);
        const i16 word = g.position.score;
        Move reply;
        const i16 v = searchBestMoveReference(g, false, reply, 1);
        if (c.mate) {
            EXPECT_GT(v, 9000) << c.rootMove;
            EXPECT_EQ(g.position.score, word);
        } else {
            EXPECT_EQ(v, 0) << c.rootMove;
            EXPECT_EQ(g.position.score, 0);  // the generator above restores it
        }
    }
    // the root chooses a mate, and leaves the position as it was
    GameState g = stateWith(rules, "Kf7 Qg5 kh8", 40);
    g.searchDepth = 2;
    const Position before = g.position;
    Move best;
    EXPECT_GT(searchBestMoveReference(g, true, best, 0), 9000);
    EXPECT_TRUE(text(best) == "g5g7" || text(best) == "g5h6" || text(best) == "g5h5" ||
                text(best) == "g5d8" || text(best) == "g5e7")
        << text(best);
    EXPECT_TRUE(g.position == before);
}

TEST(Search, BlackMateScoresBelowMinusNineThousand) {
    static const VariantRules rules = quietRules(kivoRules());
    GameState g = stateWith(rules, "Kh1 kf2 qg4", 40);
    g.searchDepth = 2;
    Move best;
    EXPECT_LT(searchBestMoveReference(g, false, best, 0), -9000);
    // and the stalemating g4-g3 scores 0
    applyMove(g, g.position, mv("g4g3"), 0);
    Move reply;
    EXPECT_EQ(searchBestMoveReference(g, true, reply, 1), 0);
}

TEST(Search, NoMovesForEitherSideEndsTheStalemateTest) {
    // Neither side has a move: each king is walled in by its own pawns, each
    // pawn blocked by its own or standing on its last rank. Asked at ply 1,
    // the other side has no move either, and the search still returns.
    static const VariantRules rules = quietRules(kivoRules());
    GameState g = stateWith(rules,
                            "Ka1 Pa2 Pa3 Pa4 Pa5 Pa6 Pa7 Pa8 Pb1 Pb2 Pb3 Pb4 Pb5 Pb6 Pb7 Pb8 "
                            "kh8 ph7 ph6 ph5 ph4 ph3 ph2 ph1 pg8 pg7 pg6 pg5 pg4 pg3 pg2 pg1",
                            40);
    g.searchDepth = 1;
    Move reply;
    const Position before = g.position;
    EXPECT_EQ(searchBestMoveReference(g, false, reply, 1), 0);
    EXPECT_EQ(g.engine.movesTried, 0u);
    g.position.score = before.score;
    EXPECT_TRUE(g.position == before);
}

// Every square the generators and the scan touch must lie on the board, and
// every move applied too.
template <int N>
struct CheckedPolicy {
    static constexpr bool checkSquares = true;
    static void apply(GameState& g, Position& p, Move m, i16 ply) {
        if (!gen::onBoard<N>(m.fromFile, m.fromRank) || !gen::onBoard<N>(m.toFile, m.toRank))
            throw SquareOutOfBoard("move off the board");
        StandardPolicy<N>::apply(g, p, m, ply);
    }
    static i16 search(GameState& g, bool whiteToMove, Move& out, i16 ply) {
        return referenceSearch<N, CheckedPolicy>(g, whiteToMove, out, ply);
    }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

template <int N>
void checkedSearch(GameState& g, bool whiteToMove) {
    Move best;
    referenceSearch<N, CheckedPolicy<N>>(g, whiteToMove, best, 0);
}

// Legal-looking random games: each real move is one the generators produce.
struct MoveList {
    static inline std::vector<Move> moves;
};
template <int N>
struct ListPolicy {
    static void apply(GameState&, Position&, Move m, i16) { MoveList::moves.push_back(m); }
    static i16 search(GameState&, bool, Move&, i16) { return 0; }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

template <int N>
std::vector<Move> movesOf(GameState& g, bool white) {
    MoveList::moves.clear();
    SearchNode n;
    n.bestScore = white ? -32700 : 32700;
    n.whiteToMove = white;
    if (white) scanSquares<N, ListPolicy<N>, true>(g, n); else scanSquares<N, ListPolicy<N>, false>(g, n);
    return MoveList::moves;
}

template <int N>
void searchRandomGames(const VariantRules& rules) {
    std::mt19937 random(1234);
    int searched = 0;
    for (int game = 0; game < 12; ++game) {
        GameState g;
        initGameState(g, rules, nullptr);
        seedRng(g.rng, static_cast<uint32_t>(game));
        bool white = true;
        for (int half = 0; half < 60; ++half) {
            if (half % 6 == 5) {
                g.searchDepth = wrap16(1 + half % 2);
                for (bool side : {white, !white}) {
                    const Position before = g.position;
                    Move best;
                    const i16 v = searchBestMoveReference(g, side, best, 0);
                    ASSERT_TRUE(g.position == before) << rules.programName << " game " << game;
                    const Rng rng = g.rng;
                    ASSERT_NO_THROW(checkedSearch<N>(g, side))
                        << rules.programName << " game " << game << " half-move " << half;
                    g.rng = rng;
                    ASSERT_TRUE(g.position == before);
                    (void)v;
                    ++searched;
                }
            }
            const std::vector<Move> moves = movesOf<N>(g, white);
            if (moves.empty()) break;
            g.humanSide = !white;
            applyMove(g, g.position, moves[random() % moves.size()], -1);
            if (g.position.score >= 9000 || g.position.score <= -9000) break;  // a king was taken
            white = !white;
            g.halfMoveCount = wrap16(g.halfMoveCount + 1);
        }
    }
    EXPECT_GT(searched, 50) << rules.programName;
}

TEST(SearchProperty, RandomGamesLeaveThePositionAndStayOnTheBoard) {
    searchRandomGames<8>(kivoRules());
    searchRandomGames<6>(talmiroRules());
    searchRandomGames<6>(zorvikRules());
}

TEST(SearchProperty, PawnsOnTheirLastRankStayOnTheBoard) {
    // typed-in positions may have them; with the setup program's codes too
    for (const VariantRules* rules : {&kivoRules(), &testing::setupCodesRules()}) {
        GameState g = stateWith(*rules, "Ka1 Pb8 Ph8 Pa8 kh1 pa1 pg1 ph2 Nc3 bf6", 40);
        g.searchDepth = 2;
        const Position before = g.position;
        EXPECT_NO_THROW(checkedSearch<8>(g, true));
        EXPECT_NO_THROW(checkedSearch<8>(g, false));
        EXPECT_TRUE(g.position == before);
    }
    GameState g = stateWith(talmiroRules(), "Ka3 Pa6 Pf6 kf3 pa1 pf1", 40);
    g.searchDepth = 2;
    EXPECT_NO_THROW(checkedSearch<6>(g, true));
    EXPECT_NO_THROW(checkedSearch<6>(g, false));
}

}  // namespace
}  // namespace kivo
