#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

TEST(Game, AutoplayRunsUntilEscape) {
    const ProgramRun r = runProgram("kivo", "{enter}ay1n{wait 20000}{esc}" + Hold);
    EXPECT_EQ(r.exitCode, 3);  // at the PLAY ANOTHER prompt
    ASSERT_EQ(r.states.size(), 2u);
    const std::string& end = r.states[0];
    EXPECT_EQ(ProgramRun::field(end, "gameOver"), "true");
    const int halfMoves = std::stoi(ProgramRun::field(end, "halfMoveCount"));
    EXPECT_GE(halfMoves, 8);
    EXPECT_EQ(ProgramRun::field(end, "gameRecord").size(), 4u * halfMoves + 2);
    // A move beep every half-move (a capture's sparkles may sound 300 Hz too).
    int beeps = 0;
    for (const auto& t : r.tones) beeps += t.second == 300;
    EXPECT_GE(beeps, halfMoves);
    // The game ends with the end tune: eleven notes, each switched off.
    const int tune[11] = {443, 443, 443, 443, 527, 497, 497, 443, 443, 418, 443};
    ASSERT_GE(r.tones.size(), 22u);
    const size_t first = r.tones.size() - 22;
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(r.tones[first + 2 * i].second, tune[i]) << i;
        EXPECT_EQ(r.tones[first + 2 * i + 1].second, 0) << i;
    }
}

TEST(Game, ChangeSettingsAsksAllQuestionsAgain) {
    const ProgramRun r = runProgram("kivo", "{enter}2n1n{esc}ny" "2y4n{esc}nn" + Hold);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.states.size(), 3u);
    EXPECT_EQ(ProgramRun::field(r.states[1], "level"), "4");
    EXPECT_EQ(ProgramRun::field(r.states[1], "soundOn"), "true");
    // The questions come again on a blank console.
    size_t selects = 0;
    for (size_t at = r.transcript.find("\f\nSelect:"); at != std::string::npos;
         at = r.transcript.find("\f\nSelect:", at + 1))
        ++selects;
    EXPECT_EQ(selects, 2u);
}

// Tones of the closing scene: its notes (80..119 Hz) and the sparkle tones
// (300..699 Hz) after its last note, which only the final sweep makes.
struct ClosingTones {
    int notes = 0, sweepSparkles = 0;
    bool repeatEverySeven = true;
};

ClosingTones closingTones(const ProgramRun& r) {
    ClosingTones c;
    std::vector<int> notes;
    for (const auto& t : r.tones) {
        if (t.second >= 80 && t.second < 120) {
            notes.push_back(t.second);
            c.sweepSparkles = 0;
        } else if (t.second >= 300 && t.second < 700 && !notes.empty()) {
            ++c.sweepSparkles;
        }
    }
    for (size_t i = 7; i < notes.size(); ++i) c.repeatEverySeven = c.repeatEverySeven && notes[i] == notes[i - 7];
    c.notes = static_cast<int>(notes.size());
    return c;
}

TEST(Game, ClosingSceneEndsOnEnter) {
    const ProgramRun r = runProgram("kivo", "{enter}2y1n{esc}nn{wait 2000}{enter}");
    EXPECT_EQ(r.exitCode, 0);
    const ClosingTones c = closingTones(r);
    EXPECT_TRUE(c.repeatEverySeven);
    EXPECT_GT(c.notes, 5);
    EXPECT_LT(c.notes, 30);
    EXPECT_EQ(c.sweepSparkles, 0);
    EXPECT_EQ(r.last("gameOver"), "true");
}

TEST(Game, ClosingSceneRunsItsStepsAndTheSweep) {
    const ProgramRun r = runProgram("kivo", "{enter}2y1n{esc}nn" + Hold);
    EXPECT_EQ(r.exitCode, 0);
    const ClosingTones c = closingTones(r);
    EXPECT_TRUE(c.repeatEverySeven);
    EXPECT_EQ(c.notes, 196);
    EXPECT_EQ(c.sweepSparkles, 64 * 328);
    // With seed 1 the king's last step from e8 is c4-d5, the state's last move.
    const std::string last = r.last("lastMove");
    EXPECT_EQ(last, "{\"fromRank\":4,\"fromFile\":3,\"toRank\":5,\"toFile\":4}");
    EXPECT_EQ(r.last("blackKingSquare"),
              "{\"file\":" + ProgramRun::field(last, "toFile") + ",\"rank\":" + ProgramRun::field(last, "toRank") + "}");
}

}  // namespace
}  // namespace kivo::scenario
