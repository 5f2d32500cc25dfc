// The move generators: orders, blocking, captures, pawn rules, the undo, the
// pawn-structure terms and the strict improvement, run with a policy that
// records every move and answers the child searches from a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "core/engine/generators.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

using testing::mv;
using testing::stateWith;
using testing::text;

// The policy's functions are static, so the record they share is static too. It outlives a single
// expansion, which is why each case must call reset before it expands a piece.
struct Script {
    static inline std::vector<Move> applied;
    static inline std::vector<i16> codeOnTarget;  // what the child search sees there
    static inline std::vector<i16> scores;        // the child scores in order (0 past the end)
    // Without an argument the script is empty, and every child search then scores 0.
    static void reset(std::vector<i16> s = {}) {
        applied.clear();
        codeOnTarget.clear();
        scores = std::move(s);
    }
};

// Stands in for the real search policy. Moves are really played on the board, but the child search
// looks up a number instead of going deeper, so one expansion shows exactly one generator's work.
// The template codes decide which piece code counts as a knight and which as a bishop.
template <int N, i16 Knight = 301, i16 Bishop = 300>
struct ScriptPolicy {
    static constexpr bool checkSquares = true;
    static void apply(GameState& g, Position& p, Move m, i16 ply) {
        // Recorded before the move is played, because search finds the current move as the last
        // one in the list.
        Script::applied.push_back(m);
        applyMoveStandard(g, p, m, ply);
    }
    static i16 search(GameState& g, bool, Move&, i16) {
        const Move& m = Script::applied.back();
        Script::codeOnTarget.push_back(g.position.at(m.toFile, m.toRank));
        // The move just applied gives the index, so the third move tried gets scores[2]. This
        // holds as long as each apply is followed by its own search.
        const size_t i = Script::applied.size() - 1;
        return i < Script::scores.size() ? Script::scores[i] : 0;
    }
    static i16 knightCode(const GameState&) { return Knight; }
    static i16 bishopCode(const GameState&) { return Bishop; }
};

// Expands the piece on one square as a node of ply 1; returns the node. The
// position must be as it was before.
template <int N, class P = ScriptPolicy<N>>
SearchNode expand(GameState& g, const char* square) {
    const Square s = testing::sq(square);
    const i16 code = g.position.at(s.file, s.rank);
    const bool white = code > 0;
    SearchNode n;
    // The start value lies beyond every scripted score on the side's losing end, so the first move
    // tried becomes the best even when it scores 0.
    n.bestScore = white ? -32700 : 32700;
    n.whiteToMove = white;
    n.ply = 1;
    n.pieceRank = s.rank;
    n.pieceFile = s.file;
    const Position before = g.position;
    if (white) {
        generateMoves<N, P, true>(g, n, code, P::knightCode(g), P::bishopCode(g));
    } else {
        generateMoves<N, P, false>(g, n, code, P::knightCode(g), P::bishopCode(g));
    }
    // Compares the whole position, not just the moved piece's squares. It is an EXPECT because
    // gtest's fatal ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(g.position == before) << "not undone: " << square;
    return n;
}

// Joins the moves with single spaces in the order they were tried. A piece without moves gives an
// empty string, which the blocked cases expect.
std::string appliedText() {
    std::string s;
    for (const Move& m : Script::applied) s += (s.empty() ? "" : " ") + text(m);
    return s;
}

struct OrderCase {
    const char* name;
    const VariantRules* rules;
    const char* board;  // null: the rules' start position
    const char* square;
    const char* expected;
};

// The order is part of what is checked, not only the set of moves: on equal scores the earlier
// move stays best, so a reordered generator could choose another move.
TEST(Generators, MoveOrders) {
    const VariantRules& kivo = kivoRules();
    const OrderCase cases[] = {
        {"b1 knight: c3 then a3", &kivo, nullptr, "b1", "b1c3 b1a3"},
        {"knight", &kivo, "Nd4 Ka8 kh1", "d4", "d4e6 d4c6 d4e2 d4c2 d4f3 d4f5 d4b5 d4b3"},
        {"king", &kivo, "Kd4 kh8", "d4", "d4c4 d4e4 d4d3 d4d5 d4c3 d4e5 d4e3 d4c5"},
        {"rook: capture ends a ray, own piece blocks", &kivo, "Rd4 Pd5 nd2 Kh1 kh8", "d4",
         "d4d3 d4d2 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4"},
        {"white bishop", &kivo, "Bd4 Ka8 kh1", "d4",
         "d4c3 d4b2 d4a1 d4e3 d4f2 d4g1 d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8"},
        {"black bishop", &kivo, "bd4 ka8 Kh1", "d4",
         "d4c3 d4b2 d4a1 d4e3 d4f2 d4g1 d4e5 d4f6 d4g7 d4h8 d4c5 d4b6 d4a7"},
        {"white queen: rook rays first", &kivo, "Qa1 pa2 nb1 rb2 Kh1 kh8", "a1", "a1a2 a1b1 a1b2"},
        {"black queen", &kivo, "qd4 Pc3 Pd3 Pe3 Pc4 Pe4 Pc5 Pd5 Pe5 Kh1 kh8", "d4",
         "d4d3 d4d5 d4c4 d4e4 d4c3 d4e3 d4e5 d4c5"},
        {"white pawn: captures, step, double step", &kivo, "Pe2 pd3 pf3 Kh1 kh8", "e2",
         "e2d3 e2f3 e2e3 e2e4"},
        {"white pawn: rank 4 taken, single step only", &kivo, "Pe2 Pe4 Kh1 kh8", "e2", "e2e3"},
        {"white pawn: blocked", &kivo, "Pe2 ne3 Kh1 kh8", "e2", ""},
        {"pawns take no own piece and step only from the start rank twice", &kivo,
         "Pe3 Pd4 Nf4 Kh1 kh8", "e3", "e3e4"},
        {"black pawn", &kivo, "pd7 Nc6 Be6 Kh1 kh8", "d7", "d7c6 d7e6 d7d6 d7d5"},
        {"pawn on the a-file", &kivo, "Pa2 pb3 Kh1 kh8", "a2", "a2b3 a2a3 a2a4"},
        {"pawn on its last rank has no move", &kivo, "Pb8 nc8 Kh1 kh8", "b8", ""},
        {"black pawn on rank 1 has no move", &kivo, "pb1 Nc1 Kh1 kh8", "b1", ""},
        {"TALMIRO: no two-square step", &talmiroRules(), "Pb2 Kf1 kf6", "b2", "b2b3"},
        {"ZORVIK: no two-square step for black", &zorvikRules(), "pb5 Kf1 kf6", "b5", "b5b4"},
        {"6x6 pawn on its last rank", &talmiroRules(), "Pb6 Kf1 kf4", "b6", ""},
        {"6x6 knight stays on the board", &zorvikRules(), "Ne5 Ka1 ka6", "e5", "e5f3 e5d3 e5c6 e5c4"},
        {"6x6 rook stops at the edge", &talmiroRules(), "Re5 Pe4 Pd5 Ka1 ka6", "e5", "e5e6 e5f5"},
    };
    for (const OrderCase& c : cases) {
        GameState g;
        if (c.board) {
            g = stateWith(*c.rules, c.board);
        } else {
            initGameState(g, *c.rules, nullptr);
        }
        Script::reset();
        // The board size is a template argument, so the rules' side length has to be mapped to the
        // matching instance here.
        if (c.rules->boardSide == 6) {
            expand<6>(g, c.square);
        } else {
            expand<8>(g, c.square);
        }
        EXPECT_EQ(appliedText(), c.expected) << c.name;
    }
}

// The first move tried reveals which generator ran: from d4 a knight starts with e6, a bishop with
// c3 and a queen with d3. The sign of the code must not change that choice.
TEST(Generators, DispatchFollowsThePolicysMinorPieceCodes) {
    // the position-setup program's codes: 300 knight, 305 bishop
    struct Case {
        i16 code;
        const char* first;
    } cases[] = {{300, "d4e6"}, {305, "d4c3"}, {900, "d4d3"}, {-300, "d4e6"}, {-305, "d4c3"}};
    for (const Case& c : cases) {
        GameState g = stateWith(testing::setupCodesRules(), "Ka8 kh1");
        // File 4, rank 4 is d4. The code is written straight into the square, so the case fixes
        // the number itself and not a piece letter.
        g.position.at(4, 4) = c.code;
        Script::reset();
        expand<8, ScriptPolicy<8, 300, 305>>(g, "d4");
        // Fatal, because calling front on an empty vector below would be undefined.
        ASSERT_FALSE(Script::applied.empty()) << c.code;
        EXPECT_EQ(text(Script::applied.front()), c.first) << c.code;
        EXPECT_EQ(g.position.at(4, 4), c.code);
    }
}

TEST(Generators, PromotionIsScoredAsTheAutomaticPieceAndUndoneToAPawn) {
    struct Case {
        const VariantRules* rules;
        i16 promotesTo;
    } cases[] = {{&kivoRules(), 900}, {&zorvikRules(), 500}};  // a queen; ZORVIK's rook
    for (const Case& c : cases) {
        const VariantRules* rules = c.rules;
        const int top = rules->boardSide;
        GameState g = stateWith(*rules, top == 8 ? "Pa7 Kh1 kh6" : "Pa5 Kf1 kf3");
        Script::reset();
        const std::string from = top == 8 ? "a7" : "a5";
        if (top == 8) expand<8>(g, from.c_str()); else expand<6>(g, from.c_str());
        ASSERT_EQ(Script::codeOnTarget.size(), 1u);
        // This code was read during the child search, while the promoted piece still stood on the
        // last rank. The two checks below look at the board after the undo: the pawn's 100 is back
        // and the target is empty.
        EXPECT_EQ(Script::codeOnTarget[0], c.promotesTo) << rules->programName;
        EXPECT_EQ(g.position.at(1, top - 1), 100);
        EXPECT_EQ(g.position.at(1, top), 0);
    }
}

TEST(Generators, PawnStructureTermsOnPawnCaptures) {
    // Each board leaves the capture as the pawn's only move; the child search
    // scores 0, so the node's best score is the structure term alone.
    struct Case {
        const char* name;
        const char* board;
        const char* pawn;
        // Positive favours white, so the same gain is +50 for white and -50 for black. With all
        // four neighbours the terms cancel: 50 + 50 - 50 - 50 = 0.
        int expected;
    } cases[] = {
        {"white: no neighbours", "Pd4 pe5 nd5 Kh1 kh8", "d4", 0},
        {"white: own pawn behind undoubles", "Pd4 Pd3 pe5 nd5 Kh1 kh8", "d4", 50},
        {"white: own pawn in front undoubles", "Pd4 Pd5 pe5 Kh1 kh8", "d4", 50},
        {"white: lands before its pawn on e4", "Pd4 Pe4 pe5 nd5 Kh1 kh8", "d4", -50},
        {"white: lands before its pawn on e3", "Pd4 Pe3 pe5 nd5 Kh1 kh8", "d4", -50},
        {"white: all four", "Pd4 Pd3 Pd5 Pe4 Pe3 pe5 Kh1 kh8", "d4", 0},
        {"white on rank 1 looks at no rank 0", "Pd1 Pd2 pe2 Kh8 kh6", "d1", 50},
        {"black: own pawn behind", "pe5 pe6 Pd4 Ne4 Kh1 kh8", "e5", -50},
        {"black: own pawn in front", "pe5 pe4 Pd4 Kh1 kh8", "e5", -50},
        {"black: lands before its pawn on d5", "pe5 pd5 Pd4 Ne4 Kh1 kh8", "e5", 50},
        {"black: lands before its pawn on d6", "pe5 pd6 Pd4 Ne4 Kh1 kh8", "e5", 50},
        {"black on rank 8 looks at no rank 9", "pe8 pe7 Pd7 Ka1 kh1", "e8", -50},
    };
    for (const Case& c : cases) {
        GameState g = stateWith(kivoRules(), c.board);
        Script::reset();
        const SearchNode n = expand<8>(g, c.pawn);
        // A second move would blur the result: for white, a plain step scoring 0 would beat a
        // capture worth -50 and hide the term.
        ASSERT_EQ(Script::applied.size(), 1u) << c.name << ": " << appliedText();
        EXPECT_EQ(n.bestScore, c.expected) << c.name;
    }
}

TEST(Generators, OnlyAStrictlyBetterScoreReplacesTheBest) {
    // the king's moves in order: c4 e4 d3 d5 c3 e5 e3 c5
    struct Case {
        const char* board;
        // Moves past the end score 0. For white {5, 5, 7, 7, 3} the 7 on d3 wins and the equal 7
        // on d5 does not replace it. The third case scripts all eight moves, since an unscripted 0
        // would beat black's 3.
        std::vector<i16> scores;
        const char* best;
        i16 bestScore;
    } cases[] = {
        {"Kd4 kh8", {5, 5, 7, 7, 3}, "d4d3", 7},
        {"Kd4 kh8", {0, 0, 0, 0, 0, 0, 0, 0}, "d4c4", 0},
        {"kd4 Kh8", {5, 5, 3, 3, 9, 9, 9, 9}, "d4d3", 3},
        {"kd4 Kh8", {-2, 4, -2, -3, -3}, "d4d5", -3},
    };
    for (const Case& c : cases) {
        GameState g = stateWith(kivoRules(), c.board);
        Script::reset(c.scores);
        const SearchNode n = expand<8>(g, "d4");
        EXPECT_EQ(text(n.bestMove), c.best) << c.board;
        EXPECT_EQ(n.bestScore, c.bestScore) << c.board;
    }
}

}  // namespace
}  // namespace kivo
