// The depth policy after every turn and the mate-score test.
#include <gtest/gtest.h>

#include "core/engine/engine.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

struct DepthCase {
    const char* name;
    i16 level;
    i16 halfMoves;
    bool timeLimit;
    bool humanWhite;             // the computer plays the other side
    uint16_t minutes, seconds;   // the computer's clock
    i16 expected;
};

TEST(DepthPolicy, KivoLevelOpeningAndLastMinute) {
    const DepthCase cases[] = {
        {"level 5 in the first seven half-moves", 5, 6, false, true, 0, 0, 1},
        {"level 5 from the eighth half-move", 5, 7, false, true, 0, 0, 5},
        {"level 4, black computer, 4:30 used of 5", 4, 20, true, true, 4, 30, 2},
        {"level 4, black computer, 4:40 used of 5", 4, 20, true, true, 4, 40, 2},
        {"level 4, black computer, 4:50 used of 5", 4, 20, true, true, 4, 50, 1},
        {"level 4, black computer, 3:59 used of 5", 4, 20, true, true, 3, 59, 4},
        {"level 4, white computer, 4:50 used of 5", 4, 20, true, false, 4, 50, 1},
        {"depth 1 stays 1 in the last minute", 5, 3, true, true, 4, 10, 1},
    };
    for (const DepthCase& c : cases) {
        GameState g;
        initGameState(g, kivoRules(), nullptr);
        g.settings.level = c.level;
        g.halfMoveCount = c.halfMoves;
        g.settings.timeLimitOn = c.timeLimit;
        g.humanSide = c.humanWhite;
        // the human's clock is in its last minute too: it must not count
        ClockTime& computer = c.humanWhite ? g.clocks.blackClock : g.clocks.whiteClock;
        ClockTime& human = c.humanWhite ? g.clocks.whiteClock : g.clocks.blackClock;
        computer = {c.minutes, c.seconds};
        human = {4, 50};
        g.settings.whiteLimit = 5;
        g.settings.blackLimit = 5;
        updateSearchDepth(g);
        EXPECT_EQ(g.searchDepth, c.expected) << c.name;
    }
}

TEST(DepthPolicy, OnlyTheComputersClockCounts) {
    GameState g;
    initGameState(g, kivoRules(), nullptr);
    g.settings.level = 4;
    g.halfMoveCount = 20;
    g.settings.timeLimitOn = true;
    g.humanSide = true;
    g.clocks.whiteClock = {4, 50};  // the human's
    g.clocks.blackClock = {1, 0};
    updateSearchDepth(g);
    EXPECT_EQ(g.searchDepth, 4);
}

TEST(DepthPolicy, MateScoreLowersTheDepthOrEndsTheGame) {
    struct Case {
        i16 depth;
        i16 previous;
        i16 depthAfter;
        i16 previousAfter;
        bool over;
    } cases[] = {
        {4, 9500, 3, 8999, false}, {4, -9500, 3, -8999, false}, {2, 9500, 2, 9500, true},
        {1, -9001, 1, -9001, true}, {5, 9000, 5, 9000, false},  {3, -9000, 3, -9000, false},
    };
    for (const Case& c : cases) {
        GameState g;
        initGameState(g, kivoRules(), nullptr);
        g.searchDepth = c.depth;
        g.previousScore = c.previous;
        testMateScore(g);
        EXPECT_EQ(g.searchDepth, c.depthAfter) << c.depth << " " << c.previous;
        EXPECT_EQ(g.previousScore, c.previousAfter) << c.depth << " " << c.previous;
        EXPECT_EQ(g.gameOver, c.over) << c.depth << " " << c.previous;
    }
}

// The loop's steps after every turn, for a sequence of computer scores (the
// human's turn keeps lastScore): the depth after each turn.
TEST(DepthPolicy, SmallBoardsAccumulateLoweringsWithoutATimeLimit) {
    struct Case {
        const VariantRules* rules;
        bool timeLimit;
        i16 lastScores[4];  // after turns 1 to 4 (computer, human, computer, human)
        i16 depths[4];
        bool overAfter4;
    } cases[] = {
        // level 5: 4 after the mate score, 3 after the human's reply, then a
        // second mate score lowers to 2 and the next turn ends the game
        {&talmiroRules(), false, {9500, 9500, 9500, 9500}, {4, 3, 2, 2}, true},
        // the score comes back within 9000: the depth stays 3
        {&zorvikRules(), false, {9500, 9500, 400, 400}, {4, 3, 3, 3}, false},
        // with a time limit every turn starts again from the level
        {&talmiroRules(), true, {9500, 9500, 9500, 9500}, {4, 4, 4, 4}, false},
        // KIVO (past its opening) recomputes the depth from the level too
        {&kivoRules(), false, {9500, 9500, 9500, 9500}, {4, 4, 4, 4}, false},
    };
    for (const Case& c : cases) {
        GameState g;
        initGameState(g, *c.rules, nullptr);
        g.settings.level = 5;
        g.searchDepth = 5;  // the game start of the small boards
        g.halfMoveCount = 10;
        g.settings.timeLimitOn = c.timeLimit;
        for (int turn = 0; turn < 4; ++turn) {
            g.lastScore = c.lastScores[turn];
            g.previousScore = g.lastScore;
            g.halfMoveCount = wrap16(g.halfMoveCount + 1);
            updateSearchDepth(g);
            testMateScore(g);
            EXPECT_EQ(g.searchDepth, c.depths[turn]) << c.rules->programName << " turn " << turn + 1;
        }
        EXPECT_EQ(g.gameOver, c.overAfter4) << c.rules->programName;
    }
}

TEST(DepthPolicy, SmallBoardsSearchAtTheLevelFromTheFirstMove) {
    GameState g;
    initGameState(g, talmiroRules(), nullptr);
    g.settings.level = 7;
    g.searchDepth = 7;
    g.halfMoveCount = 1;
    g.settings.timeLimitOn = true;
    updateSearchDepth(g);
    EXPECT_EQ(g.searchDepth, 7);
}

}  // namespace
}  // namespace kivo
