/*
 * Follows the program from its opening questions to its exit, and tests the start of a game and
 * the turn loop separately. The runGame tests feed scripted keys and look at the exit code or
 * exception and at the state line given to the host. startGame is called on a state full of
 * leftovers to show which of them it resets. The loop tests replace the turn, and in one case the
 * depth policy, with small functions that share two globals, so these must be set before the loop
 * runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/flow/flow.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo::testing {
namespace {

TEST(Program, GraphicsFailureEndsWithCodeOneAndNoText) {
    FakeHost host;
    host.graphicsOk = false;
    auto p = makeFakePlatform(host);
    p->console.recordTranscript = true;
    // Enter passes the intro; then come two players, no sound, level 1 and no time limit. Graphics
    // start only after these answers.
    pushKeys(host.keys, "\r2n1n");
    EXPECT_EQ(runGame(*p, kivoRules()), 1);
    const std::string& t = p->console.transcript;
    const std::string lastQuestion = "    Game ends when time is up (Y/N) >";
    // The transcript must end with the last question, so the failure itself prints nothing.
    EXPECT_EQ(t.substr(t.size() - lastQuestion.size()), lastQuestion);
    EXPECT_EQ(host.states.size(), 1u);  // the line at exit
}

TEST(Program, AnExhaustedScriptStillReportsTheState) {
    FakeHost host;
    auto p = makeFakePlatform(host);
    // The keys run out at the level question. The missing key ends the program through
    // ExitRequest, yet the state is still reported once and already contains the answer about
    // sound.
    pushKeys(host.keys, "\r2y");
    EXPECT_THROW(runGame(*p, kivoRules()), ExitRequest);
    ASSERT_EQ(host.states.size(), 1u);
    EXPECT_NE(host.states[0].find("\"soundOn\":true"), std::string::npos);
}

TEST(Program, GameStartFollowsTheProgramsRules) {
    struct Case {
        const VariantRules* rules;
        i16 depth, halfMoves;
        bool whiteToMove;
    } cases[] = {
        {&kivoRules(), 1, 0, true},
        {&talmiroRules(), 7, 0, true},
        {&kivoposRules(), 7, 100, false},  // the typed-in side to move stays
    };
    for (const Case& c : cases) {
        GameRig h(*c.rules);
        // Level 7 tells the rules apart: the first program starts at depth 1 whatever the level,
        // while the other two take the level as their depth.
        h.g.settings.level = 7;
        h.g.sideToMove = false;
        h.g.gameOver = true;
        h.g.gameRecord = "5254";
        h.g.lastScore = h.g.previousScore = 500;
        h.g.clocks.whiteClock = {3, 4};
        // Altered start values show that the position and king square are copied from the stored
        // start and not from the rules.
        h.g.startPosition.at(1, 1) = 900;
        h.g.startPosition.score = 0;
        h.g.startBlackKing = {2, 2};
        h.g.settings.chosenHumanSide = false;
        h.g.lastKey = 27;
        startGame(h.g);
        const char* name = c.rules->programName;
        EXPECT_EQ(h.g.searchDepth, c.depth) << name;
        EXPECT_EQ(h.g.halfMoveCount, c.halfMoves) << name;
        EXPECT_EQ(h.g.sideToMove, c.whiteToMove) << name;
        EXPECT_FALSE(h.g.gameOver) << name;
        EXPECT_EQ(h.g.gameRecord, "") << name;
        EXPECT_EQ(h.g.lastScore + h.g.previousScore, 0) << name;
        EXPECT_EQ(h.g.clocks.whiteClock.minutes + h.g.clocks.whiteClock.seconds, 0) << name;
        EXPECT_EQ(h.g.position, h.g.startPosition) << name;
        EXPECT_EQ(h.g.blackKingSquare, (Square{2, 2})) << name;
        EXPECT_FALSE(h.g.humanSide) << name;
        // An ESC from the previous game is overwritten, so it is no longer there as the last key
        // when the new game begins.
        EXPECT_EQ(h.g.lastKey, 'b') << name;
    }
}

// A turn that only counts and reports a score; the game ends by the tests
// between turns (or, as a safeguard, after ten turns).
int turns = 0;
// Set by each case before the loop; countingTurn stores it as the score of every turn.
i16 turnScore = 0;
void countingTurn(GameState& g) {
    ++turns;
    g.lastScore = turnScore;
    if (turns == 10) g.gameOver = true;
}
// Ends the game at the third turn, a number no other ending in the table produces, so three turns
// mean that this policy ran.
void ownDepthPolicy(GameState& g) {
    if (turns == 3) g.gameOver = true;
}

// One waiting key is read after each turn, so an ESC behind another key ends the game after turn
// 2. The score limit lies beyond 9000: -9001 stops at once, whereas 9000 runs on to the safeguard
// at turn 10.
TEST(TurnLoop, BetweenTurnsTheTestsEndTheGame) {
    struct Case {
        const char* name;
        bool ownPolicy;
        bool timeLimitOn;
        const char* waitingKey;
        int turns;
        char lastKey;
        i16 score = 0;  // the score of every turn
    } cases[] = {
        {"a limit of 0 is reached after the first turn", false, true, "", 1, 'b'},
        {"without a time limit the limit is not tested", false, false, "x\x1b", 2, 27},
        {"the program's own policy replaces the time-out test", true, true, "", 3, 'b'},
        {"ESC waiting ends the game after the turn", true, false, "\x1b", 1, 27},
        {"the score test sees the turn's score", false, false, "", 1, 'b', -9001},
        {"a score of 9000 does not end the game", false, false, "", 10, 'b', 9000},
    };
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        h.rules.playTurn = &countingTurn;
        if (c.ownPolicy) h.rules.updateSearchDepth = &ownDepthPolicy;
        turns = 0;
        turnScore = c.score;
        h.g.settings.timeLimitOn = c.timeLimitOn;
        // With limits of 0 the time-out test would succeed after the first turn. A game that lasts
        // longer therefore shows that this test was not made.
        h.g.settings.whiteLimit = h.g.settings.blackLimit = 0;
        pushKeys(h.host.waitingKeys, c.waitingKey);
        runTurnLoop(h.g);
        EXPECT_EQ(turns, c.turns) << c.name;
        EXPECT_EQ(h.g.lastKey, c.lastKey) << c.name;
        // The count and the side to move advance even after the turn that ended the game: one turn
        // leaves a count of 1 with Black to move.
        EXPECT_EQ(h.g.halfMoveCount, c.turns) << c.name;
        EXPECT_EQ(h.g.sideToMove, c.turns % 2 == 0) << c.name;
        EXPECT_EQ(h.g.previousScore, c.score) << c.name;
    }
}

}  // namespace
}  // namespace kivo::testing
