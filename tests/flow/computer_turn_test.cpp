/*
 * Runs single computer turns with a search and a move application that are scripted through one
 * shared global, so that timing, sound, messages and random draws can be compared exactly. The
 * script supplies the score and move of the search and logs what playTurn applies and when.
 * Constructing a TurnHarness resets the script and ties it to that harness's host, so a test
 * builds the harness first and changes the script afterwards. The last test needs no search and
 * calls showTaunt on a plain rig.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flow/flow.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"
#include "tests/support/seeds.h"

namespace kivo::testing {
namespace {

// What the scripted search returns and what the move application saw.
struct Script {
    i16 score = 0;
    // When false, the search leaves its output move untouched, which scripts a position without a
    // move to play.
    bool deliversMove = true;
    Move move{2, 5, 4, 5};
    std::vector<Move> applied;
    std::vector<long long> appliedAtMs;
    std::vector<size_t> tonesBeforeApply;
    bool searchedWhite = false;
    long long searchedAtMs = 0;
    // Not owned. It points into the current TurnHarness and is valid only while that harness
    // lives.
    FakeHost* host = nullptr;
};
// Global because the two functions below receive only the game's own arguments and have no other
// way to reach the test's data.
Script script;

i16 scriptedSearch(GameState&, bool white, Move& out, i16 ply) {
    // playTurn has to start the search at ply 0 and apply the chosen move with ply -1; the two
    // functions check one value each.
    EXPECT_EQ(ply, 0);
    script.searchedWhite = white;
    script.searchedAtMs = script.host->nowMs;
    if (script.deliversMove) out = script.move;
    return script.score;
}

// Only logs the call and leaves the board as it was, so these tests see what playTurn itself does
// around a move.
void recordingApply(GameState&, Position&, Move m, i16 ply) {
    EXPECT_EQ(ply, -1);
    script.applied.push_back(m);
    script.appliedAtMs.push_back(script.host->nowMs);
    script.tonesBeforeApply.push_back(script.host->tones.size());
}

struct TurnHarness : GameRig {
    TurnHarness() : GameRig(kivoRules()) {
        // Assigning a new Script also empties the logs of the previous harness. The host pointer
        // must be set after this, or the reset would clear it.
        script = Script{};
        script.host = &host;
        rules.searchBestMove = &scriptedSearch;
        rules.applyMove = &recordingApply;
        g.humanSide = true;  // the computer plays Black
        g.sideToMove = false;
        g.settings.soundOn = true;
    }
};

// Expected order in fake time: a pause of 300 ms, the search, a 300 Hz beep lasting 240 ms, then
// the move at 540 ms.
TEST(ComputerTurn, PlaysTheSearchedMoveAfterAPauseAndTheBeep) {
    TurnHarness h;
    const long long start = h.host.nowMs;
    playTurn(h.g);
    EXPECT_FALSE(script.searchedWhite);
    EXPECT_EQ(script.searchedAtMs - start, 300);
    ASSERT_EQ(script.applied.size(), 1u);
    EXPECT_EQ(script.applied[0], script.move);
    EXPECT_EQ(script.appliedAtMs[0] - start, 300 + 240);  // after the move beep
    EXPECT_EQ(h.toneFrequencies(), std::vector<int>{300});
    EXPECT_EQ(h.g.lastMove, script.move);
    // The record swaps each pair of numbers in the move: {2, 5, 4, 5} is written as 5254, file
    // before rank.
    EXPECT_EQ(h.g.gameRecord, "5254");
}

TEST(ComputerTurn, ComputerWhiteSearchesForWhite) {
    TurnHarness h;
    h.g.humanSide = false;
    h.g.sideToMove = true;
    playTurn(h.g);
    EXPECT_TRUE(script.searchedWhite);
    EXPECT_EQ(script.applied.size(), 1u);
}

// Scores are positive for White, so the swing is new minus old for a White computer and old minus
// new for a Black one. Black going from 100 to -666 gains exactly 766 and stays quiet; -667 gains
// 767 and plays the fanfare. A swing of 800 against Black is no reason for one.
TEST(ComputerTurn, FanfareOnlyForASwingBeyond766TowardsTheComputer) {
    struct Case {
        bool computerWhite;
        i16 oldScore, newScore;
        bool fanfare;
    } cases[] = {
        {false, 100, -700, true},  {false, 100, -666, false}, {false, 100, -667, true},
        {false, 0, 800, false},    {true, 0, 767, true},      {true, 0, 766, false},
        {true, 0, -900, false},
    };
    for (const Case& c : cases) {
        TurnHarness h;
        // The human gets the other colour and the computer is to move; without both settings
        // playTurn would not take the computer's turn.
        h.g.humanSide = !c.computerWhite;
        h.g.sideToMove = c.computerWhite;
        h.g.lastScore = c.oldScore;
        script.score = c.newScore;
        playTurn(h.g);
        const std::vector<int> beepOnly{300};
        // The six fanfare notes come before the usual move beep, which is played in either case.
        const std::vector<int> withFanfare{789, 1054, 1328, 1579, 1328, 1579, 300};
        EXPECT_EQ(h.toneFrequencies(), c.fanfare ? withFanfare : beepOnly)
            << c.computerWhite << " " << c.oldScore << " -> " << c.newScore;
        EXPECT_EQ(h.g.lastScore, c.newScore);
    }
}

// The computer holds when the depth is at most 2 and the score is more than 9000 against it: 9001
// for Black, -9001 for White. Exactly 9000, depth 3 or a score in its own favour lets the move
// through. A search without a move is a pass at depth 4 as well.
TEST(ComputerTurn, HoldsInALostPositionAtLowDepthAndPassesWithoutAMove) {
    struct Case {
        bool computerWhite;
        i16 depth, score;
        bool deliversMove, moves;
    } cases[] = {
        {false, 1, 9001, true, false}, {false, 2, 9001, true, false}, {false, 3, 9001, true, true},
        {false, 1, 9000, true, true},  {false, 1, -9500, true, true},  {true, 2, -9001, true, false},
        {true, 2, 9500, true, true},   {false, 4, 0, false, false},    {true, 4, 0, false, false},
    };
    for (const Case& c : cases) {
        TurnHarness h;
        h.g.humanSide = !c.computerWhite;
        h.g.sideToMove = c.computerWhite;
        h.g.searchDepth = c.depth;
        // A known earlier move, different from the scripted one, shows that a pass leaves lastMove
        // alone.
        h.g.lastMove = Move{3, 3, 2, 4};
        script.score = c.score;
        script.deliversMove = c.deliversMove;
        playTurn(h.g);
        const auto note = ::testing::Message() << c.computerWhite << " depth " << c.depth << " score " << c.score;
        EXPECT_EQ(script.applied.size(), c.moves ? 1u : 0u) << note;
        EXPECT_EQ(h.g.lastMove, (c.moves ? script.move : Move{3, 3, 2, 4})) << note;
        // One move adds four characters to the record.
        EXPECT_EQ(h.g.gameRecord.size(), c.moves ? 4u : 0u) << note;
        EXPECT_EQ(h.toneFrequencies().empty(), !c.moves) << note;  // no beep for a pass
    }
}

// Seeds picked for the next draws: a real either side of 0.24, then r.
TEST(ComputerTurn, TauntsOnlyAComputerBlackThatWasAheadBy331) {
    // The first draw decides whether to taunt at all and must fall below 0.24. Only then is a
    // number from 0 to 12 drawn for the text.
    const Draw below = realIn(0.235, 0.24), above = realIn(0.24, 0.245);
    struct Case {
        bool computerWhite, bothSidesSame;
        i16 previousScore;
        std::vector<Draw> draws;
        size_t drawsUsed;  // how many of them the turn makes
        std::string message;
    } cases[] = {
        {false, false, -331, {below, intIs(13, 4)}, 2, " Ha! I'm going to win!"},
        {false, false, -331, {above, anyInt(13)}, 1, "old"},
        {false, false, -331, {below, intIs(13, 0)}, 2, "old"},  // r = 0 keeps the text
        {false, false, -330, {below, intIs(13, 4)}, 0, "old"},
        {false, false, 500, {below, intIs(13, 4)}, 0, "old"},
        {true, false, 5000, {below, intIs(13, 4)}, 0, "old"},
        {true, false, -5000, {below, intIs(13, 4)}, 0, "old"},
        {false, true, -5000, {below, intIs(13, 4)}, 0, "old"},
    };
    for (const Case& c : cases) {
        TurnHarness h;
        seedRng(h.g.rng, seedFor(c.draws));
        // This copy makes just the expected number of draws. Equal states after the turn then show
        // that playTurn drew neither more nor less, which matters because an extra draw would
        // shift later random choices.
        Rng after = h.g.rng;
        makeDraws(after, c.draws, c.drawsUsed);
        h.g.humanSide = !c.computerWhite;
        h.g.sideToMove = c.computerWhite;
        h.g.settings.bothSidesSame = c.bothSidesSame;
        h.g.previousScore = c.previousScore;
        h.g.texts.messageText = "old";
        // If the score, colour or mode rules out a taunt, no draw may be made, even though the
        // seed would have produced one.
        playTurn(h.g);
        const auto note = ::testing::Message() << c.computerWhite << c.bothSidesSame << " previous "
                                               << c.previousScore << " draws " << c.drawsUsed;
        EXPECT_EQ(h.g.texts.messageText, c.message) << note;
        EXPECT_EQ(h.g.rng.state, after.state) << note;
    }
}

TEST(ComputerTurn, TauntTextsByR) {
    const char* const texts[] = {
        "Ahhh! I feel very good!", "     Nyahaha!", "        Don't cry! ", " Ha! I'm going to win!",
        "Give up! I'm better!", "Try against Lindqvaar!", "You ain't Morvanek!", "You make stupid moves!",
        "You play like a donkey!", "Do you play chess or dice?", "You should take level 1!",
        "Go back to preschool!",
    };
    for (int r = 0; r <= 12; ++r) {
        for (const char* kept : {"", "Nyahaha"}) {
            GameRig h(kivoRules());
            seedRng(h.g.rng, seedFor({intIs(13, r)}));
            h.g.texts.messageText = kept;
            showTaunt(h.g);
            // Text r is stored at index r - 1, so r = 4 picks the fourth one, the same as in the
            // test above. Zero has no entry and keeps the earlier message.
            EXPECT_EQ(h.g.texts.messageText, r == 0 ? kept : texts[r - 1]) << r;
        }
    }
}

}  // namespace
}  // namespace kivo::testing
