/*
 * Checks where the two small-board programs have a level question and a closing scene of their
 * own. Both tests run each program with the same keys, then read the result from the transcript,
 * the last --state line or the tone log.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

const char* const SmallBoards[] = {"talmiro", "zorvik"};

TEST(SmallBoard, LevelQuestionTakesOneToNine) {
    for (const char* program : SmallBoards) {
        // 0 and : are the characters just before 1 and just after 9, so they test both ends of the
        // range. With a they make three refusals, hence four choice prompts.
        const ProgramRun r = runProgram(program, "{enter}2n0:a9n{esc}" + Hold);
        EXPECT_EQ(r.last("level"), "9") << program;
        EXPECT_EQ(r.last("searchDepth"), "9") << program;  // the level is the depth
        const std::string expected =
            "\n\n\n\nWhich level do you want?\n\n1 = Ridiculous level\n\n2 = Easy level\n\n"
            "3 = Suitable level\n\n4 = Hard level              (Moves take long time.)\n\n"
            "5 = Very hard level         (Moves take very very long time.)\n\n"
            "6 to 9 = Even more difficult levels...\n"
            "\n\n Your Choice >\n\n Your Choice >\n\n Your Choice >\n\n Your Choice >";
        EXPECT_NE(r.transcript.find(expected), std::string::npos) << program;
    }
}

TEST(SmallBoard, ClosingSceneStaysOnTheBoard) {
    for (const char* program : SmallBoards) {
        const ProgramRun r = runProgram(program, "{enter}2y1n{esc}nn" + Hold);
        EXPECT_EQ(r.exitCode, 0) << program;
        const std::string last = r.last("lastMove");
        for (const char* f : {"fromRank", "fromFile", "toRank", "toFile"}) {
            const int v = std::stoi(ProgramRun::field(last, f));
            EXPECT_GE(v, 1) << program << " " << last;
            EXPECT_LE(v, 6) << program << " " << last;
        }
        // Each low note sets sweep back to zero, so at the end it counts only the tones from 300
        // to 699 Hz after the last note. Off entries, with 0 Hz, count as neither.
        int notes = 0, sweep = 0;
        for (const auto& t : r.tones) {
            if (t.second >= 80 && t.second < 120) {
                ++notes;
                sweep = 0;
            } else if (t.second >= 300 && t.second < 700) {
                ++sweep;
            }
        }
        EXPECT_EQ(notes, 196) << program;
        EXPECT_EQ(sweep, 36 * 328) << program;
    }
}

}  // namespace
}  // namespace kivo::scenario
