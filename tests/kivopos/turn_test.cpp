// KIVOPOS's computer turn and depth policy: a mate score ends the game after
// the turn that produced it, a computer with nothing to play ends it too, and
// the depth is the level unless the clock lowers it.
#include <gtest/gtest.h>

#include "core/flow/flow.h"
#include "tests/kivopos/board_fixture.h"
#include "tests/support/fake_platform.h"

namespace kivo {
namespace {

using testing::mv;
using testing::Placement;
using testing::setUp;

struct TurnFixture {
    testing::FakeHost host;
    std::unique_ptr<Platform> platform = testing::makeFakePlatform(host);
    GameState g;

    TurnFixture(Placement pieces, i16 level, bool computerWhite) {
        setUp(g, pieces, level);
        g.platform = platform.get();
        g.settings.soundOn = false;
        g.humanSide = !computerWhite;
        g.sideToMove = computerWhite;
    }
    // One turn as the game loop runs it: the turn, then the depth policy.
    void turn() {
        kivopos::playTurn(g);
        g.sideToMove = !g.sideToMove;
        g.halfMoveCount = wrap16(g.halfMoveCount + 1);
        kivopos::updateSearchDepth(g);
    }
};

constexpr Placement BlackMated = {{"g6", 20000}, {"a8", 500}, {"h8", -20000}};

TEST(KivoposTurn, AComputerThatIsMatedMakesNoMoveAndTheGameEnds) {
    for (i16 level : {1, 2, 3}) {
        TurnFixture t(BlackMated, level, false);
        const Position before = t.g.position;
        t.turn();
        EXPECT_EQ(t.g.position, before) << level;
        EXPECT_GT(t.g.lastScore, 9000) << level;
        EXPECT_TRUE(t.g.gameRecord.empty()) << level;
        EXPECT_TRUE(t.g.gameOver) << level;
    }
}

TEST(KivoposTurn, TheComputersOwnMatePlaysTheKeyMoveAndEndsTheGame) {
    TurnFixture t({{"g6", 20000}, {"a1", 500}, {"h8", -20000}}, 2, true);
    for (int h = 0; h < 6; ++h) t.g.kivopos.computerMoveHistory[h] = Move{1, 1, 2, static_cast<i16>(h + 1)};
    const Move oldest = t.g.kivopos.computerMoveHistory[4];
    const long long start = t.host.nowMs;
    t.turn();
    EXPECT_GE(t.host.nowMs - start, 400);  // it thinks for 400 ms first
    EXPECT_EQ(t.g.lastMove, mv("a1", "a8"));
    EXPECT_EQ(t.g.gameRecord, "1118");
    EXPECT_EQ(t.g.position.at(1, 8), 500);
    EXPECT_EQ(t.g.kivopos.computerMoveHistory[0], mv("a1", "a8"));
    EXPECT_EQ(t.g.kivopos.computerMoveHistory[5], oldest);
    EXPECT_TRUE(t.g.gameOver);
    EXPECT_GT(t.g.previousScore, 9000);  // kept, never replaced by 8999
}

TEST(KivoposTurn, AComputerWithNothingToPlayEndsTheGameWithoutAMove) {
    struct Case {
        const char* what;
        Placement pieces;
        bool computerWhite;
        i16 score;
    } cases[] = {
        // At depth 1 the stalemate check runs at the root: stalemated Black
        // gets -3000 and no move is chosen.
        {"stalemated at depth 1", {{"f7", 20000}, {"g6", 900}, {"h8", -20000}}, false, -3000},
        // No move for either side: a draw.
        {"both sides blocked", {{"e4", 100}, {"e5", -100}}, true, 0},
    };
    for (const Case& c : cases) {
        TurnFixture t(c.pieces, 1, c.computerWhite);
        t.g.settings.bothSidesSame = true;  // autoplay: it would pass for ever
        const Position before = t.g.position;
        t.turn();
        EXPECT_EQ(t.g.lastScore, c.score) << c.what;
        EXPECT_EQ(t.g.position, before) << c.what;
        EXPECT_TRUE(t.g.gameRecord.empty()) << c.what;
        EXPECT_TRUE(t.g.gameOver) << c.what;
    }
}

TEST(KivoposTurn, TheDepthIsTheLevelUnlessTheComputersLastMinuteLowersIt) {
    struct Case {
        bool timeLimitOn;
        i16 level;
        uint16_t minutes, seconds;  // the computer's (Black's) clock, limit 5
        i16 expectedDepth;
    } cases[] = {
        {false, 4, 4, 50, 4}, {true, 4, 3, 59, 4}, {true, 4, 4, 30, 2},
        {true, 4, 4, 40, 2},  {true, 4, 4, 41, 1}, {true, 1, 4, 30, 1},
    };
    for (const Case& c : cases) {
        TurnFixture t({{"e1", 20000}, {"e8", -20000}}, c.level, false);
        t.g.settings.timeLimitOn = c.timeLimitOn;
        t.g.settings.whiteLimit = t.g.settings.blackLimit = 5;
        t.g.clocks.blackClock = ClockTime{c.minutes, c.seconds};
        kivopos::updateSearchDepth(t.g);
        EXPECT_EQ(t.g.searchDepth, c.expectedDepth) << c.level << " " << c.minutes << ":" << c.seconds;
        EXPECT_FALSE(t.g.gameOver);
    }
}

TEST(KivoposTurn, OnlyAScoreBeyond9000EndsTheGame) {
    for (i16 score : {9000, -9000, 9001, -9001, 3000}) {
        TurnFixture t({{"e1", 20000}, {"e8", -20000}}, 4, false);
        t.g.lastScore = score;
        kivopos::updateSearchDepth(t.g);
        EXPECT_EQ(t.g.gameOver, score > 9000 || score < -9000) << score;
        EXPECT_EQ(t.g.previousScore, score);
        EXPECT_EQ(t.g.searchDepth, 4);
    }
}

}  // namespace
}  // namespace kivo
