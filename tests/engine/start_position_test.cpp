/*
 * Checks the starting position stored in each program's rules by reading its squares as signed
 * piece codes, positive for White and negative for Black. A shared helper counts the occupied
 * squares, and the tests then compare chosen squares with fixed codes. The eight-sided board is
 * also run through game initialisation to see where the kings are recorded, while the six-sided
 * boards are checked from the rules alone.
 */
#include <gtest/gtest.h>

#include "core/engine/state.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

struct Census {
    int pieces = 0;
    i16 score = 0;
};

Census census(const VariantRules& r) {
    Census c;
    // Copied from the stored position, not summed from the pieces, so a nonzero starting score
    // shows up even when material balances.
    c.score = r.startPosition.score;
    for (int f = 1; f <= r.boardSide; ++f)
        for (int k = 1; k <= r.boardSide; ++k)
            if (r.startPosition.at(f, k) != 0) ++c.pieces;
    return c;
}

TEST(StartPosition, KivoHasThirtyTwoPiecesWithMinorsOnTheirFiles) {
    const VariantRules& r = kivoRules();
    EXPECT_EQ(census(r).pieces, 32);
    EXPECT_EQ(census(r).score, 0);
    for (int rank : {1, 8}) {
        // Black's codes are White's negated: file 3 must hold 300 on rank 1 and -300 on rank 8.
        const int sign = rank == 1 ? 1 : -1;
        EXPECT_EQ(r.startPosition.at(3, rank), sign * 300);
        EXPECT_EQ(r.startPosition.at(6, rank), sign * 300);
        EXPECT_EQ(r.startPosition.at(2, rank), sign * 301);
        EXPECT_EQ(r.startPosition.at(7, rank), sign * 301);
        EXPECT_EQ(r.startPosition.at(5, rank), sign * 20000);
    }
    GameState g;
    initGameState(g, r, nullptr);
    EXPECT_EQ(g.whiteKingSquare, (Square{5, 1}));
    EXPECT_EQ(g.blackKingSquare, (Square{5, 8}));
}

TEST(StartPosition, SmallBoardsHaveTwelvePawnsAndTwelvePieces) {
    struct Case {
        const VariantRules* rules;
        i16 missingKind;  // never on the board
        Square queenOrKnight;
        i16 expected;
    } cases[] = {
        {&talmiroRules(), 300, {3, 1}, 900},
        {&zorvikRules(), 900, {3, 1}, 301},
    };
    for (const Case& c : cases) {
        const VariantRules& r = *c.rules;
        EXPECT_EQ(census(r).pieces, 24) << r.programName;
        int pawns = 0;
        for (int f = 1; f <= 6; ++f)
            for (int k = 1; k <= 6; ++k) {
                const int v = r.startPosition.at(f, k);
                if (v == 100 || v == -100) ++pawns;
                // Dropping the sign lets one comparison cover both sides: -300 becomes 300 and
                // fails where 300 is the missing kind.
                EXPECT_NE(v < 0 ? -v : v, c.missingKind) << r.programName;
            }
        EXPECT_EQ(pawns, 12) << r.programName;
        EXPECT_EQ(r.startPosition.at(c.queenOrKnight.file, c.queenOrKnight.rank), c.expected);
        EXPECT_EQ(r.startPosition.at(4, 1), 20000);
        EXPECT_EQ(r.startPosition.at(4, 6), -20000);
        EXPECT_EQ(r.startWhiteKing, (Square{4, 1}));
        EXPECT_EQ(r.startBlackKing, (Square{4, 6}));
    }
}

}  // namespace
}  // namespace kivo
