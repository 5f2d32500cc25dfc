#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

const char* const kSmallBoards[] = {"talmiro", "zorvik"};

TEST(SmallBoard, LevelQuestionTakesOneToNine) {
    for (const char* program : kSmallBoards) {
        const ProgramRun r = runProgram(program, "{enter}2n0:a9n{esc}" + kHold);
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

// The 6x6 board's square corner.
int squarePixel(const Picture& p, int file, int rank, int dx, int dy) {
    return p.at(70 + 50 * file + dx, 300 - 50 * rank + dy);
}

TEST(SmallBoard, TwoPlayerGameOnTheSmallBoard) {
    // a2-a3; Black's cursor wraps from rank 1 to rank 6 on its way to a5.
    const std::string keys = "{enter}2n1n" + CursorScript().move("a2a3").keys +
                             "{down}{down}{down}{down}{enter}{down}{enter}{esc}" + kHold;
    for (const char* program : kSmallBoards) {
        const ProgramRun r = runProgram(program, keys);
        ASSERT_EQ(r.states.size(), 2u) << program << r.stderrText;
        const std::string& end = r.states[0];
        EXPECT_EQ(ProgramRun::field(end, "gameRecord"), "\"12131514\"") << program;
        const std::string squares = ProgramRun::field(end, "squares");
        EXPECT_EQ(squareCode(squares, 6, 1, 3), 100) << program;
        EXPECT_EQ(squareCode(squares, 6, 1, 4), -100) << program;
        EXPECT_EQ(squareCode(squares, 6, 1, 5), 0) << program;
        const Picture& p = r.screenshot;
        ASSERT_EQ(p.width, 640) << program;
        // The board lies in x 120-419, y 0-299; the band below it down to the
        // message line is black, and so is everything beside it.
        int outside = 0;
        for (int y = 0; y < 410; ++y)
            for (int x = 0; x < 640; ++x)
                if ((y >= 300 || x < 120 || x > 419) && p.at(x, y) != 0) ++outside;
        EXPECT_EQ(outside, 0) << program;
        EXPECT_EQ(squarePixel(p, 1, 1, 2, 2), 6) << program;   // a1 brown at its corner
        EXPECT_EQ(squarePixel(p, 6, 6, 2, 2), 6) << program;   // f6 brown
        EXPECT_EQ(squarePixel(p, 1, 5, 25, 25), 6) << program; // a5 now empty, brown
        EXPECT_EQ(squarePixel(p, 1, 6, 28, 26), 0) << program; // the black rook on a6
    }
}

TEST(SmallBoard, TheComputerAnswersAtALowLevel) {
    for (const char* program : kSmallBoards) {
        const ProgramRun r = runProgram(program, "{enter}nyn2n" + CursorScript().move("b2b3").keys + kHold);
        EXPECT_EQ(r.exitCode, 3) << program;
        const std::string record = r.last("gameRecord");
        ASSERT_EQ(record.size(), 10u) << program << " " << record;
        EXPECT_EQ(record.substr(1, 4), "2223") << program;
        for (char c : record.substr(5, 4)) {
            EXPECT_GE(c, '1') << program;
            EXPECT_LE(c, '6') << program;
        }
        EXPECT_EQ(r.last("searchDepth"), "2") << program;
        EXPECT_LT(squareCode(r.last("squares"), 6, record[7] - '0', record[8] - '0'), 0) << program;
    }
}

TEST(SmallBoard, ClosingSceneStaysOnTheBoard) {
    for (const char* program : kSmallBoards) {
        const ProgramRun r = runProgram(program, "{enter}2y1n{esc}nn" + kHold);
        EXPECT_EQ(r.exitCode, 0) << program;
        const std::string last = r.last("lastMove");
        for (const char* f : {"fromRank", "fromFile", "toRank", "toFile"}) {
            const int v = std::stoi(ProgramRun::field(last, f));
            EXPECT_GE(v, 1) << program << " " << last;
            EXPECT_LE(v, 6) << program << " " << last;
        }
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
