// A start position from a FEN line: the pieces with KIVOPOS's codes, the
// kings, the side to move and who the computer plays.
#include <gtest/gtest.h>

#include <string>

#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"
#include "tests/kivopos/board_fixture.h"

namespace kivo {
namespace {

using testing::sq;

// Reads a parsed setup by square name; the fixture's function of the same name takes a whole
// GameState.
i16 at(const kivopos::FenSetup& s, const char* name) {
    const Square q = sq(name);
    return s.position.at(q.file, q.rank);
}

TEST(KivoposFen, PlacesThePiecesWithTheSetupCodesAndIgnoresCastlingAndEnPassant) {
    kivopos::FenSetup s;
    std::string error;
    // The line also puts a White pawn on h8, a last-rank square that the parser must accept.
    ASSERT_TRUE(kivopos::parseFen("r1b1k2P/8/8/3pP3/8/2N5/1q6/4K2R b KQkq d6 0 1", s, error)) << error;
    struct Expected {
        const char* square;
        i16 code;
    } pieces[] = {{"a8", -500}, {"c8", -305}, {"e8", -20000}, {"h8", 100}, {"d5", -100}, {"e5", 100},
                  {"c3", 300},  {"b2", -900}, {"e1", 20000},  {"h1", 500}};
    // Counting the occupied squares catches stray pieces, which the list of ten expected squares
    // would miss.
    int placed = 0;
    for (int file = 1; file <= 8; ++file) {
        for (int rank = 1; rank <= 8; ++rank) placed += s.position.at(file, rank) != 0;
    }
    EXPECT_EQ(placed, 10);
    for (const Expected& e : pieces) EXPECT_EQ(at(s, e.square), e.code) << e.square;
    EXPECT_EQ(s.whiteKing, sq("e1"));
    EXPECT_EQ(s.blackKing, sq("e8"));
    EXPECT_FALSE(s.whiteToMove);
    // The word starts at 0 although the material is uneven: 1000 for White against 1805 for Black,
    // kings aside.
    EXPECT_EQ(s.position.score, 0);

    // Nine of a kind is what the dialog takes; the board and side alone will do.
    ASSERT_TRUE(kivopos::parseFen("k7/pppppppp/p7/8/8/8/8/K7 w", s, error)) << error;
    // The same setup object held Black to move after the first line, so this also shows that a new
    // parse overwrites the side.
    EXPECT_TRUE(s.whiteToMove);
    // Eight pawns on rank 7 and two on rank 6 make ten, one over the limit; the line above has
    // nine.
    EXPECT_FALSE(kivopos::parseFen("k7/pppppppp/pp6/8/8/8/8/K7 w", s, error));
    EXPECT_EQ(error, "the FEN has 10 Black pawns; at most 9 can be set up");
    // Six fields are the most a line may have; a seventh word is refused.
    EXPECT_FALSE(kivopos::parseFen("k7/8/8/8/8/8/8/K7 w - - 0 1 extra", s, error));
    // A line of blanks alone counts as empty.
    EXPECT_FALSE(kivopos::parseFen("  ", s, error));
    EXPECT_EQ(error, "the FEN is empty");
}

// A true human side means White. With White to move and the computer on the side to move, the
// human gets Black, hence false. For Both, the human side is still set as if the computer had only
// the side to move: Black to move gives true.
TEST(KivoposFen, TheComputerPlaysTheSideToMoveUnlessToldOtherwise) {
    struct Case {
        const char* fen;
        kivopos::ComputerSide computer;
        bool humanSide, bothSidesSame;
    } cases[] = {
        {"k7/8/8/8/8/8/8/K7 w", kivopos::ComputerSide::SideToMove, false, false},
        {"k7/8/8/8/8/8/8/K7 b", kivopos::ComputerSide::SideToMove, true, false},
        {"k7/8/8/8/8/8/8/K7 w", kivopos::ComputerSide::White, false, false},
        {"k7/8/8/8/8/8/8/K7 w", kivopos::ComputerSide::Black, true, false},
        {"k7/8/8/8/8/8/8/K7 b", kivopos::ComputerSide::Both, true, true},
    };
    for (const Case& c : cases) {
        kivopos::FenSetup s;
        std::string error;
        ASSERT_TRUE(kivopos::parseFen(c.fen, s, error)) << error;
        GameState g;
        initGameState(g, kivoposRules(), nullptr);
        g.settings.soundOn = false;
        // Sound and this flag start out opposite to what is expected, so the checks below pass
        // only if the setup really writes them.
        g.settings.bothSidesSame = !c.bothSidesSame;
        kivopos::setUpFromFen(g, s, c.computer);
        EXPECT_EQ(g.sideToMove, s.whiteToMove) << c.fen;
        EXPECT_EQ(g.settings.chosenHumanSide, c.humanSide) << c.fen << static_cast<int>(c.computer);
        EXPECT_EQ(g.settings.bothSidesSame, c.bothSidesSame) << c.fen << static_cast<int>(c.computer);
        EXPECT_TRUE(g.settings.soundOn);
        EXPECT_EQ(g.startPosition, s.position);
        // Every case has its kings on a1 and a8, so the expected squares can be fixed here.
        EXPECT_EQ(g.startWhiteKing, sq("a1"));
        EXPECT_EQ(g.startBlackKing, sq("a8"));
    }
}

}  // namespace
}  // namespace kivo
