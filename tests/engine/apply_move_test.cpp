// Move application: the evaluation terms, promotions, castling, en passant,
// the king-rook exchange and the capture discount.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/board_fixture.h"
#include "core/engine/move_application.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

using testing::mv;
using testing::nextNoise;
using testing::stateWith;
using testing::text;

// The change of the evaluation word by one move; a root move's noise (drawn
// with the given range and offset) is taken out.
int wordChange(GameState& g, const char* move, i16 ply, int noiseRange, int noiseOffset) {
    // The noise must be predicted before applyMove runs, because a root move draws from the same
    // generator and advances it. Other plies draw nothing, so nothing is taken out for them.
    const int noise = ply == 0 ? nextNoise(g, noiseRange, noiseOffset) : 0;
    const i16 before = g.position.score;
    applyMove(g, g.position, mv(move), ply);
    // The score is a 16-bit word, but the subtraction is done in int, so a word that wrapped would
    // give a huge difference. Wrapping again restores the true change: from 32000, adding 1000
    // leaves -32536, the int difference is -64536, and wrap16 turns it back into 1000.
    return wrap16(g.position.score - before - noise);
}

// One move on a small board and the change it must make to the evaluation word. Expected values
// are from White's side, so the same cost is negative for a white mover and positive for a black
// one.
struct TermCase {
    const char* name;
    const char* board;
    const char* move;
    // -1 is a move played for real, 0 a root move of the search, and 1 or more a move deeper in
    // the tree. Root moves alone get noise, the approach term and the checks against Black's
    // records.
    i16 ply;
    i16 halfMoves;
    int expected;
    // Matters when its destination is the square the mover now leaves: a root move then gains a
    // quarter of the half-move count, so 40 / 4 = 10 in the c6-e5 case.
    const char* lastBlack = nullptr;
    // Must equal the whole root move, both squares, to count. It then adds the full half-move
    // count, a penalty for Black, which wants a low word.
    const char* previousBlack = nullptr;
};

// Limits are tested on both sides, such as 29 and 30, since a term applies strictly below its
// limit. Approach is 6 per file and 7 per rank gained towards the enemy king: g1-f3 against e8
// goes from 61 to 41, hence 20. The pawn advance is destination rank times half-moves, cut to 16
// bits before dividing by 10: 7 * 5000 = 35000 becomes -30536, then -3053.
TEST(ApplyMoveTerms, KivoTermsWithTheirConditions) {
    const TermCase cases[] = {
        {"king before half-move 30", "Ke1 ke8", "e1f1", 1, 29, -40},
        {"king from half-move 30", "Ke1 ke8", "e1f1", 1, 30, 0},
        {"black king before 30", "Ke1 ke8", "e8d8", 3, 29, 40},
        {"queen before 30", "Ke1 Qd1 ke8", "d1d3", 1, 29, -40},
        {"queen from 30", "Ke1 Qd1 ke8", "d1d3", 1, 30, 0},
        {"rook before 20", "Ke1 Ra1 ke8", "a1a3", 2, 19, -40},
        {"rook from 20", "Ke1 Ra1 ke8", "a1a3", 2, 20, 0},
        {"black rook before 20", "Ke1 ke8 ra8", "a8a6", 1, 19, 40},
        {"knight development at the root, with approach", "Ke1 Ng1 ke8", "g1f3", 0, 0, 46 + 20},
        {"knight development only at the root", "Ke1 Ng1 ke8", "g1f3", 1, 0, 0},
        {"black knight development", "Ke1 ke8 nb8", "b8c6", 0, 0, -46 - 20},
        {"knight off its home rank: approach only", "Ke1 Nf3 ke8", "f3g5", 0, 0, 8},
        {"knight to the a-file", "Ke1 Nb1 ke8", "b1a3", 1, 0, -26},
        {"knight to the h-file", "Ke1 Ng1 ke8", "g1h3", 4, 0, -26},
        {"black knight to the a-file", "Ke1 ke8 nb8", "b8a6", 2, 0, 26},
        {"pawn e2-e4 at half-move 0", "Ke1 Pe2 ke8", "e2e4", -1, 0, 0},
        {"pawn e2-e4 at half-move 10", "Ke1 Pe2 ke8", "e2e4", -1, 10, 4},
        {"pawn to rank 3 at half-move 25", "Ke1 Pe2 ke8", "e2e3", 1, 25, 7},
        {"black pawn to rank 6 at 10", "Ke1 ke8 pe7", "e7e6", 1, 10, -3},
        {"black pawn to rank 5 at 25", "Ke1 ke8 pe7", "e7e5", 2, 25, -10},
        {"pawn product wraps at 16 bits", "Ke1 Pe6 kh8", "e6e7", 1, 5000, -3053},
        {"knight captured at ply 1", "Ke1 Rd1 ke8 nd5", "d1d5", 1, 20, 292},
        {"knight captured at ply 3", "Ke1 Rd1 ke8 nd5", "d1d5", 3, 20, 274},
        {"knight captured for real", "Ke1 Rd1 ke8 nd5", "d1d5", -1, 20, 301},
        {"queen captured by black at ply 2", "Ke1 Qd4 ke8 rd8", "d8d4", 2, 20, -846},
        {"rook approaches the black king", "Ke1 Ra1 ke8", "a1a3", 0, 20, 14},
        {"black rook approaches the white king", "Ke1 ke8 ra8", "a8a6", 0, 20, -14},
        {"king approaches too", "Ke1 ke8", "e1e2", 0, 40, 7},
        {"pawns do not approach", "Ke1 Pa2 ke8", "a2a3", 0, 0, 0},
        {"same piece again", "Ke1 ke8 nc6", "c6e5", 0, 40, 10 - 19, "b8c6"},
        {"repetition", "Ke1 ke8 ng8", "g8f6", 0, 40, 40 - 46 - 20, nullptr, "g8f6"},
        {"zero records never match", "Ke1 ke8", "e1d1", 0, 40, -6},
    };
    for (const TermCase& c : cases) {
        GameState g = stateWith(kivoRules(), c.board, c.halfMoves);
        seedRng(g.rng, 7);
        // Without a record the field stays a zero move. Board files and ranks start at 1, so a
        // zero square can't match a real one.
        if (c.lastBlack) g.engine.lastBlackMove = mv(c.lastBlack);
        if (c.previousBlack) g.engine.previousBlackMove = mv(c.previousBlack);
        EXPECT_EQ(wordChange(g, c.move, c.ply, 15, 7), c.expected) << c.name;
    }
}

// Each ply takes 3 percent, or 600, off a captured king, so a king won sooner scores higher and
// the search prefers the shorter win. Even at ply 4 the value stays well above the 9000 that ends
// a search line.
TEST(ApplyMoveTerms, KingCapturedAtPlyZeroToFour) {
    const int expected[] = {20000, 19400, 18800, 18200, 17600};
    for (i16 ply = 0; ply <= 4; ++ply) {
        GameState g = stateWith(kivoRules(), "Ke1 Pd6 ke7");
        EXPECT_EQ(wordChange(g, "d6e7", ply, 15, 7), expected[ply]) << "ply " << ply;
        // The capturing pawn's code has replaced the king's on e7; the arguments are file, then
        // rank.
        EXPECT_EQ(g.position.at(5, 7), 100);
    }
}

// A reference for round(x * (1 - 0.03 ply)): in doubles, away from halves,
// where a double product is far from any rounding boundary.
TEST(ApplyMoveTerms, CaptureDiscountIsExactForEveryCodeAndPly) {
    // The values run with both signs, because captures by Black must round as the mirror image of
    // captures by White.
    for (int code : {100, 300, 301, 305, 500, 900, 20000}) {
        for (int sign : {1, -1}) {
            const int x = sign * code;
            for (int ply = 0; ply <= 10; ++ply) {
                const double factor = ply == 0 ? 1.0 : 1.0 - 0.03 * ply;
                const double exact = x * factor;
                const double frac = std::fabs(exact - std::trunc(exact));
                long expected = std::lround(exact);
                // A tie can land just under one half in doubles, so it is pushed a quarter
                // outwards before rounding, which makes halves go away from zero. Among these
                // inputs just 305 at ply 10 is a tie: 305 * 0.7 = 213.5 must give 214, and -305
                // must give -214.
                if (std::fabs(frac - 0.5) < 1e-6) expected = exact > 0 ? std::lround(exact + 0.25) : std::lround(exact - 0.25);
                EXPECT_EQ(discountedCapture(wrap16(x), wrap16(ply)), wrap16(static_cast<int>(expected)))
                    << x << " at ply " << ply;
            }
        }
    }
    // Spot values: a knight at ply 1, a king at 1 and 4, a rook at 10.
    EXPECT_EQ(discountedCapture(301, 1), 292);
    EXPECT_EQ(discountedCapture(-20000, 1), -19400);
    EXPECT_EQ(discountedCapture(20000, 4), 17600);
    EXPECT_EQ(discountedCapture(500, 10), 350);
    // A real move has ply -1 and takes the full value. Putting -1 into the discount formula would
    // instead raise 301 to about 310.
    EXPECT_EQ(discountedCapture(-301, -1), -301);
}

// The promotion prompt as a fake: returns the key queued, counts its calls.
struct FakePrompt {
    // The hook receives nothing but the game state, so the key and the counter have to be static.
    // They outlive a test, so each test must set the ones it relies on.
    static inline char key = 'Q';
    static inline int calls = 0;
    static char answer(GameState&) {
        ++calls;
        return key;
    }
};

// A promotion with the key waiting at the prompt. A case where the key is 'N' but a queen is
// expected shows that the prompt was not consulted.
struct PromotionCase {
    const char* name;
    const char* board;
    const char* move;
    i16 ply;
    bool humanWhite;
    char key;  // 0: no hook installed
    // A piece chosen by a person is worth 800, 400 or 200, while the automatic queen is worth 820.
    // A knight counts 200 although its code is 301, so this can't be derived from the code alone.
    int expectedWord;
    i16 expectedCode;
    int expectedPrompts;
};

// The prompt belongs to real moves of the human side; the search and the computer promote by
// themselves, whatever key is queued. A promoting capture adds both gains: 820 for the queen and
// 292 for a knight taken at ply 1.
TEST(ApplyMovePromotion, AutomaticAndChosenPieces) {
    const PromotionCase cases[] = {
        {"search promotes to a queen", "Ke1 Pa7 kh8", "a7a8", 3, true, 'N', 820, 900, 0},
        {"black search promotion", "Ke1 pa2 kh8", "a2a1", 3, true, 'N', -820, -900, 0},
        {"computer's real promotion", "Ke1 Pa7 kh8", "a7a8", -1, false, 'N', 820, 900, 0},
        {"human chooses a queen", "Ke1 Pa7 kh8", "a7a8", -1, true, 'Q', 800, 900, 1},
        {"human chooses a rook", "Ke1 Pa7 kh8", "a7a8", -1, true, 'R', 400, 500, 1},
        {"human chooses a bishop", "Ke1 Pa7 kh8", "a7a8", -1, true, 'B', 200, 300, 1},
        {"human chooses a knight", "Ke1 Pa7 kh8", "a7a8", -1, true, 'N', 200, 301, 1},
        {"human black chooses a knight", "Ke1 pa2 kh8", "a2a1", -1, false, 'N', -200, -301, 1},
        {"no prompt installed: the first choice", "Ke1 Pa7 kh8", "a7a8", -1, true, 0, 800, 900, 0},
        {"promotion by capture", "Ke1 Pa7 kh8 nb8", "a7b8", 1, true, 'Q', 820 + 292, 900, 0},
    };
    for (const PromotionCase& c : cases) {
        GameState g = stateWith(kivoRules(), c.board);
        g.humanSide = c.humanWhite;
        FakePrompt::key = c.key;
        FakePrompt::calls = 0;
        // With key 0 the hook stays unset. The human's pawn then becomes a queen at the prompt's
        // value of 800, not the automatic 820.
        if (c.key) g.promotionHook = FakePrompt::answer;
        EXPECT_EQ(wordChange(g, c.move, c.ply, 15, 7), c.expectedWord) << c.name;
        const Move m = mv(c.move);
        EXPECT_EQ(g.position.at(m.toFile, m.toRank), c.expectedCode) << c.name;
        EXPECT_EQ(g.position.at(m.fromFile, m.fromRank), 0) << c.name;
        EXPECT_EQ(FakePrompt::calls, c.expectedPrompts) << c.name;
    }
}

// On the 6x6 boards a white pawn promotes on rank 6, so a5-a6 is enough. The keys tried differ by
// program: TALMIRO is given Q, R and N, ZORVIK R, B and N.
TEST(ApplyMovePromotion, EachProgramMapsItsPromptKeys) {
    struct Case {
        const VariantRules* rules;
        char key;
        i16 code;
        int word;
    } cases[] = {
        {&talmiroRules(), 'Q', 900, 800}, {&talmiroRules(), 'R', 500, 400}, {&talmiroRules(), 'N', 301, 200},
        {&zorvikRules(), 'R', 500, 400},  {&zorvikRules(), 'B', 300, 200},  {&zorvikRules(), 'N', 301, 200},
    };
    for (const Case& c : cases) {
        GameState g = stateWith(*c.rules, "Kd1 Pa5 kf3");
        // White must be the human side, or the real move would promote automatically and ignore
        // the key.
        g.humanSide = true;
        FakePrompt::key = c.key;
        g.promotionHook = FakePrompt::answer;
        applyMove(g, g.position, mv("a5a6"), -1);
        // ZORVIK adds the pawn advance on a promotion too (half-move 0: nothing)
        EXPECT_EQ(g.position.at(1, 6), c.code) << c.rules->programName << " " << c.key;
        EXPECT_EQ(g.position.score, c.word) << c.rules->programName << " " << c.key;
    }
}

// Logs each shown move as squares, code passed to the hook and code still on the from-square. The
// log is static, so tests clear it before they start.
struct ShownMoves {
    static inline std::vector<std::string> shown;
    static void record(GameState&, const Position& p, Move m, i16 code) {
        // the from-square still holds the mover when the move is shown
        shown.push_back(text(m) + ":" + std::to_string(code) + ":" +
                        std::to_string(p.at(m.fromFile, m.fromRank)));
    }
};

// A real king move of two files makes applyMove call for the rook's move as well, with its own
// terms, display and record. At half-move 10 both early-move penalties apply, the rook's limit
// being 20 and the king's 30.
TEST(ApplyMoveSpecial, CastlingMovesTheRookByANestedRealMove) {
    GameState g = stateWith(kivoRules(), "Ke1 Rh1 ke8 ra8", 10);
    ShownMoves::shown.clear();
    g.showMoveHook = ShownMoves::record;
    applyMove(g, g.position, mv("e1g1"), -1);
    EXPECT_EQ(g.position.score, -80);  // the rook's -40 and the king's -40
    EXPECT_EQ(g.position.at(7, 1), 20000);
    EXPECT_EQ(g.position.at(6, 1), 500);
    EXPECT_EQ(g.position.at(8, 1), 0);
    EXPECT_EQ(g.position.at(5, 1), 0);
    EXPECT_EQ(g.whiteKingSquare, (Square{7, 1}));
    // The rook is shown before the king, so the nested move finishes its display while the king is
    // still on e1.
    EXPECT_EQ(ShownMoves::shown, (std::vector<std::string>{"h1f1:500:500", "e1g1:20000:20000"}));

    // Black castles on the same state, so its two +40 terms bring the word from -80 back to 0.
    applyMove(g, g.position, mv("e8c8"), -1);
    EXPECT_EQ(g.position.score, 0);
    EXPECT_EQ(g.position.at(3, 8), -20000);
    EXPECT_EQ(g.position.at(4, 8), -500);
    EXPECT_EQ(g.position.at(1, 8), 0);
    EXPECT_EQ(g.blackKingSquare, (Square{3, 8}));
    EXPECT_EQ(g.engine.lastBlackMove, mv("e8c8"));
    // The nested rook move is recorded first and then shifted back by the king's move, so one
    // castling fills both of Black's records.
    EXPECT_EQ(g.engine.previousBlackMove, mv("a8d8"));
}

// At ply 1 the same two-file move shifts the king alone. The tracked square stays on e1, so
// undoing a search move needs to restore just the board and the score.
TEST(ApplyMoveSpecial, NoCastlingNorKingTrackingInTheSearch) {
    GameState g = stateWith(kivoRules(), "Ke1 Rh1 ke8", 10);
    applyMove(g, g.position, mv("e1g1"), 1);
    EXPECT_EQ(g.position.at(8, 1), 500);
    EXPECT_EQ(g.position.at(6, 1), 0);
    EXPECT_EQ(g.whiteKingSquare, (Square{5, 1}));
}

// The black pawn is first pulled back from d5 to d6 by a nested move, and the white pawn then
// lands on it. At half-move 10 the terms are -(9 - 6) * 10 / 10 = -3 and 6 * 10 / 10 = 6. An
// ordinary capture would add 100 or its discounted value; here the sum stays 3.
TEST(ApplyMoveSpecial, EnPassantPullsThePawnAndCreditsNoMaterial) {
    for (i16 ply : {-1, 2}) {
        GameState g = stateWith(kivoRules(), "Ke1 Pe5 ke8 pd5", 10);
        ShownMoves::shown.clear();
        g.showMoveHook = ShownMoves::record;
        applyMove(g, g.position, mv("e5d6"), ply);
        // the pulled black pawn's advance -3, the white pawn's +6
        EXPECT_EQ(g.position.score, 3) << ply;
        EXPECT_EQ(g.position.at(4, 6), 100) << ply;
        EXPECT_EQ(g.position.at(4, 5), 0) << ply;
        EXPECT_EQ(g.position.at(5, 5), 0) << ply;
        if (ply == -1) {
            // The pull is a real black move too, so it enters Black's record although White is the
            // one moving.
            EXPECT_EQ(g.engine.lastBlackMove, mv("d5d6"));
            EXPECT_EQ(ShownMoves::shown, (std::vector<std::string>{"d5d6:-100:-100", "e5d6:100:100"}));
        } else {
            // In the search neither Black's records nor the display may change, as the move is
            // going to be undone.
            EXPECT_EQ(g.engine.lastBlackMove, Move{});
            EXPECT_TRUE(ShownMoves::shown.empty());
            EXPECT_EQ(g.engine.ply2MoveCount, 2);  // the nested move counts too
        }
    }
}

// The differences of the two 6x6 programs: one move each, the word change in
// TALMIRO and in ZORVIK. Root noise comes out with each program's own range.
TEST(ApplyMoveSmallBoards, TermsOfTalmiroAndZorvik) {
    // Both programs play the same move from the same board, and the last two fields hold their
    // word changes. For d5-d6 at half-move 12, TALMIRO gives 820 + 18 for the centre file, while
    // ZORVIK gives 420 + 18 and also the advance 6 * 12 / 6 = 12.
    struct Case {
        const char* name;
        const char* board;
        const char* move;
        i16 ply;
        i16 halfMoves;
        bool humanWhite;
        int talmiro;
        int zorvik;
    } cases[] = {
        {"computer pawn d5-d6 promotes", "Ka1 Pd5 kf4", "d5d6", -1, 12, false, 820 + 18, 420 + 12 + 18},
        {"computer pawn a5-a6 promotes", "Kd1 Pa5 kf4", "a5a6", -1, 12, false, 820, 420 + 12},
        {"black knight leaves rank 6 at the root", "Kd1 kf6 nb6", "b6c4", 0, 0, true, -6 - 20, -46 - 20},
        {"black knight to file 6 at ply 1", "Ka1 ka6 nd4", "d4f5", 1, 0, true, 0, 0},
        {"black knight to file 6 at the root", "Ka1 ka6 nd4", "d4f5", 0, 0, true, 20 + 19, 19},
        {"white knight to file 1 at ply 1", "Ka1 kf6 Nc3", "c3a4", 1, 0, true, 0, 0},
        {"white king early in the search", "Kd1 kd6", "d1c1", 1, 10, true, 0, -40},
        {"white king from half-move 20", "Kd1 kd6", "d1c1", 1, 20, true, 0, 0},
        {"black king early in the search", "Kd1 kd6", "d6c6", 1, 10, true, 0, 0},
        {"black king early for real", "Kd1 kd6", "d6c6", -1, 10, true, 0, 40},
        {"queen early", "Kd1 Qc1 kd6", "c1c3", 1, 10, true, -40, 0},
        {"rook early", "Kd1 Ra1 kd6", "a1a3", 1, 10, true, -40, -40},
        {"pawn to rank 4 at half-move 12", "Kd1 Pb3 kd6", "b3b4", 1, 12, true, 4, 8},
        {"black pawn to rank 3 at half-move 12", "Kd1 kd6 pb4", "b4b3", 1, 12, true, -7, -12},
        {"pawn to the e-file centre", "Kd1 Pe3 kd6", "e3e4", 1, 0, true, 18, 18},
        {"black pawn on the d-file centre", "Kd1 kd6 pd4", "d4d3", 1, 0, true, -18, -18},
        {"human knight takes its own pawn", "Kd1 Nc1 Pe2 kd6", "c1e2", -1, 20, true, -100, -100},
        {"human black knight takes its own pawn", "Kd1 kd6 nc6 pe5", "c6e5", -1, 20, false, 100, 100},
        {"human king onto its own rook", "Kd1 Ra1 kd6", "d1a1", -1, 10, true, -500, -40},
        {"root pawn move: noise only", "Kd1 Pa2 kd6", "a2a3", 0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        for (const VariantRules* rules : {&talmiroRules(), &zorvikRules()}) {
            const bool talmiro = rules == &talmiroRules();
            GameState g = stateWith(*rules, c.board, c.halfMoves);
            g.humanSide = c.humanWhite;
            seedRng(g.rng, 11);
            // Range and offset must be the program's own, or a root case would subtract a
            // different number from the one applyMove added.
            const int change = wordChange(g, c.move, c.ply, talmiro ? 15 : 25, talmiro ? 7 : 12);
            EXPECT_EQ(change, talmiro ? c.talmiro : c.zorvik) << c.name << " in " << rules->programName;
        }
    }
}

// The automatic piece is a queen in TALMIRO and a rook in ZORVIK. It is checked for a real
// computer move and for a search move, and for both colours.
TEST(ApplyMoveSmallBoards, PromotionPieceOfTheComputer) {
    for (const VariantRules* rules : {&talmiroRules(), &zorvikRules()}) {
        GameState g = stateWith(*rules, "Kd1 Pa5 kf4 pc2");
        g.humanSide = false;
        applyMove(g, g.position, mv("a5a6"), -1);
        // At ply 3 the promotion is automatic even though Black is the human side here.
        applyMove(g, g.position, mv("c2c1"), 3);
        const i16 piece = rules == &talmiroRules() ? 900 : 500;
        EXPECT_EQ(g.position.at(1, 6), piece) << rules->programName;
        EXPECT_EQ(g.position.at(3, 1), -piece) << rules->programName;
    }
}

// Logs squares redrawn singly, apart from the moves shown through the other hook.
struct RedrawnSquares {
    static inline std::vector<std::string> drawn;
    static void record(GameState&, int file, int rank, i16 code) {
        drawn.push_back(std::to_string(file) + "," + std::to_string(rank) + ":" + std::to_string(code));
    }
};

// A real king move onto its own rook swaps the two pieces instead of capturing. Unlike castling,
// the rook doesn't make a nested move: it is absent from the shown moves and its new square is
// redrawn directly.
TEST(ApplyMoveSmallBoards, KingRookExchangeOfZorvik) {
    GameState g = stateWith(zorvikRules(), "Kd1 Ra1 kd6 rf6", 10);
    ShownMoves::shown.clear();
    RedrawnSquares::drawn.clear();
    g.showMoveHook = ShownMoves::record;
    g.drawSquareHook = RedrawnSquares::record;

    applyMove(g, g.position, mv("d1a1"), -1);
    EXPECT_EQ(g.position.at(1, 1), 20000);
    EXPECT_EQ(g.position.at(4, 1), 500);
    EXPECT_EQ(g.whiteKingSquare, (Square{1, 1}));
    // Just the king's early penalty counts. A nested rook move would add another -40 at half-move
    // 10, and a capture would cost 500.
    EXPECT_EQ(g.position.score, -40);
    EXPECT_EQ(ShownMoves::shown, (std::vector<std::string>{"d1a1:20000:20000"}));
    EXPECT_EQ(RedrawnSquares::drawn, (std::vector<std::string>{"4,1:500"}));

    // Black's exchange mirrors White's, its +40 cancelling the -40, and it is recorded as a single
    // king move.
    applyMove(g, g.position, mv("d6f6"), -1);
    EXPECT_EQ(g.position.at(6, 6), -20000);
    EXPECT_EQ(g.position.at(4, 6), -500);
    EXPECT_EQ(g.blackKingSquare, (Square{6, 6}));
    EXPECT_EQ(g.engine.lastBlackMove, mv("d6f6"));
    EXPECT_EQ(g.position.score, 0);

    // inside the search the king would simply take the rook
    GameState s = stateWith(zorvikRules(), "Kd1 Ra1 kd6", 10);
    applyMove(s, s.position, mv("d1a1"), 1);
    EXPECT_EQ(s.position.at(4, 1), 0);
    // The king's penalty is 40, and losing its own rook at ply 1 costs the discounted 500 * 0.97 =
    // 485.
    EXPECT_EQ(s.position.score, -40 - 485);
}

}  // namespace
}  // namespace kivo
