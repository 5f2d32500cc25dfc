#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flow/flow.h"
#include "programs/common/programs.h"
#include "tests/flow/harness.h"

namespace kivo::testing {
namespace {

// What the scripted search returns and what the move application saw.
struct Script {
    i16 score = 0;
    bool deliversMove = true;
    Move move{2, 5, 4, 5};
    std::vector<Move> applied;
    std::vector<long long> appliedAtMs;
    std::vector<size_t> tonesBeforeApply;
    bool searchedWhite = false;
    long long searchedAtMs = 0;
    FakeHost* host = nullptr;
};
Script script;

i16 scriptedSearch(GameState&, bool white, Move& out, i16 ply) {
    EXPECT_EQ(ply, 0);
    script.searchedWhite = white;
    script.searchedAtMs = script.host->nowMs;
    if (script.deliversMove) out = script.move;
    return script.score;
}

void recordingApply(GameState&, Position&, Move m, i16 ply) {
    EXPECT_EQ(ply, -1);
    script.applied.push_back(m);
    script.appliedAtMs.push_back(script.host->nowMs);
    script.tonesBeforeApply.push_back(script.host->tones.size());
}

struct TurnHarness : Harness {
    TurnHarness() : Harness(kivoRules()) {
        script = Script{};
        script.host = &host;
        rules.searchBestMove = &scriptedSearch;
        rules.applyMove = &recordingApply;
        g.humanSide = true;  // the computer plays Black
        g.sideToMove = false;
        g.soundOn = true;
    }
};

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
        h.g.humanSide = !c.computerWhite;
        h.g.sideToMove = c.computerWhite;
        h.g.lastScore = c.oldScore;
        script.score = c.newScore;
        playTurn(h.g);
        const std::vector<int> beepOnly{300};
        const std::vector<int> withFanfare{789, 1054, 1328, 1579, 1328, 1579, 300};
        EXPECT_EQ(h.toneFrequencies(), c.fanfare ? withFanfare : beepOnly)
            << c.computerWhite << " " << c.oldScore << " -> " << c.newScore;
        EXPECT_EQ(h.g.lastScore, c.newScore);
    }
}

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
        h.g.lastMove = Move{3, 3, 2, 4};
        script.score = c.score;
        script.deliversMove = c.deliversMove;
        playTurn(h.g);
        const auto note = ::testing::Message() << c.computerWhite << " depth " << c.depth << " score " << c.score;
        EXPECT_EQ(script.applied.size(), c.moves ? 1u : 0u) << note;
        EXPECT_EQ(h.g.lastMove, (c.moves ? script.move : Move{3, 3, 2, 4})) << note;
        EXPECT_EQ(h.g.gameRecord.size(), c.moves ? 4u : 0u) << note;
        EXPECT_EQ(h.toneFrequencies().empty(), !c.moves) << note;  // no beep for a pass
    }
}

const std::vector<std::string> kTaunts = {
    "Ahhh! I feel very good!", "     Nyahaha!", "        Don't cry! ", " Ha! I'm going to win!",
    "Give up! I'm better!", "Try against Lindqvaar!", "You ain't Morvanek!", "You make stupid moves!",
    "You play like a donkey!", "Do you play chess or dice?", "You should take level 1!",
    "Go back to preschool!",
};

TEST(ComputerTurn, TauntsOnlyAComputerBlackThatWasAheadBy331) {
    struct Case {
        bool computerWhite, bothSidesSame;
        i16 previousScore;
        bool mayTaunt;
    } cases[] = {
        {false, false, -331, true}, {false, false, -330, false}, {false, false, 500, false},
        {true, false, 5000, false}, {true, false, -5000, false}, {false, true, -5000, false},
    };
    for (const Case& c : cases) {
        int taunts = 0;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            TurnHarness h;
            seedRng(h.g.rng, seed);
            h.g.humanSide = !c.computerWhite;
            h.g.sideToMove = c.computerWhite;
            h.g.bothSidesSame = c.bothSidesSame;
            h.g.previousScore = c.previousScore;
            h.g.messageText = "old";
            // The generator's next draws decide: a real below 0.24, then r.
            Rng next = h.g.rng;
            const bool drawn = randomReal(next) < 0.24;
            const int r = randomInt(next, 13);
            // The real is drawn only when the other conditions hold, r only
            // for a taunt: the draws that follow depend on it.
            Rng after = h.g.rng;
            if (c.mayTaunt && randomReal(after) < 0.24) randomInt(after, 13);
            playTurn(h.g);
            std::string expected = "old";
            if (c.mayTaunt && drawn) {
                ++taunts;
                if (r > 0) expected = kTaunts[r - 1];
            }
            EXPECT_EQ(h.g.messageText, expected) << "seed " << seed << " previous " << c.previousScore;
            EXPECT_EQ(h.g.rng.state, after.state) << "seed " << seed << " previous " << c.previousScore;
        }
        if (c.mayTaunt) {
            EXPECT_GT(taunts, 3);
            EXPECT_LT(taunts, 30);
        }
    }
}

TEST(ComputerTurn, TauntWithRZeroKeepsTheMessageText) {
    uint32_t seed = 1;
    for (;; ++seed) {
        Rng r;
        seedRng(r, seed);
        if (randomInt(r, 13) == 0) break;
        ASSERT_LT(seed, 10000u);
    }
    for (const char* kept : {"", "Nyahaha"}) {
        Harness h(kivoRules());
        seedRng(h.g.rng, seed);
        h.g.messageText = kept;
        showTaunt(h.g);
        EXPECT_EQ(h.g.messageText, kept);
    }
}

}  // namespace
}  // namespace kivo::testing
