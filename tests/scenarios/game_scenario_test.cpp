#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

// Two players, no sound, level 1, no clock.
const std::string kTwoPlayers = "{enter}2n1n";

// True when the picture shows exactly this text (and nothing else) in the
// text's box at (x, y) in the given colour.
::testing::AssertionResult showsText(const Picture& pic, int x, int y, const std::string& text, int colour) {
    auto expected = std::make_unique<Screen>();
    setColour(*expected, colour);
    setTextMagnification(*expected, 2);
    outTextXY(*expected, x, y, text);
    if (pic.width != ScreenWidth || pic.height != ScreenHeight)
        return ::testing::AssertionFailure() << "no 640x480 screenshot";
    for (int py = y; py < y + 16; ++py)
        for (int px = x; px < x + 16 * static_cast<int>(text.size()); ++px)
            if (pic.at(px, py) != expected->pixels[py][px])
                return ::testing::AssertionFailure()
                       << "\"" << text << "\" differs at (" << px << ", " << py << "): " << pic.at(px, py);
    return ::testing::AssertionSuccess();
}

// The pixel at an offset from a square's top-left corner on the 8x8 board.
int squarePixel(const Picture& p, int file, int rank, int dx, int dy) {
    return p.at(70 + 50 * file + dx, 400 - 50 * rank + dy);
}

TEST(Game, EscAtTheFirstCursorEndsTheGameWithTheStatusAndClocksShown) {
    const ProgramRun r = runProgram("kivo", "{enter}nyn1n{esc}" + kHold);
    EXPECT_EQ(r.exitCode, 3);  // at the PLAY ANOTHER prompt
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_EQ(ProgramRun::field(r.states[0], "gameOver"), "true");
    EXPECT_EQ(ProgramRun::field(r.states[0], "halfMoveCount"), "1");
    EXPECT_EQ(ProgramRun::field(r.states[0], "gameRecord"), "\"\"");
    EXPECT_TRUE(showsText(r.screenshot, 0, 420, "1. c3d2", 15));
    EXPECT_TRUE(showsText(r.screenshot, 183, 450, " 0: 0", 15));
    EXPECT_TRUE(showsText(r.screenshot, 383, 450, " 0: 0", 7));
    EXPECT_TRUE(showsText(r.screenshot, 180, 410, "PLAY ANOTHER (Y/N)", 14));
    // The green clock boxes.
    for (int x : {170, 270, 370, 470}) EXPECT_EQ(r.screenshot.at(x, 457), 2) << x;
    for (int y : {440, 475}) EXPECT_EQ(r.screenshot.at(220, y), 2) << y;
}

TEST(Game, TwoPlayersWithTheCursor) {
    CursorScript s;
    s.move("e2e4").move("d7d5").move("e4e5").move("f7f5");
    s.move("e5f6");                       // en passant
    s.move("g8h6");
    s.refused("b1b3");                    // a knight that keeps its square colour
    s.move("f6g7").move("b8c6");
    s.move("g7h8").add("xn");             // promotion: x is ignored, n takes a knight
    s.move("a7a6").move("g1f3").move("a6a5").move("f1e2").move("a5a4");
    s.move("e1g1");                       // castling
    s.add("{esc}");
    const ProgramRun r = runProgram("kivo", kTwoPlayers + s.keys + kHold);
    ASSERT_EQ(r.states.size(), 2u) << r.stderrText;
    const std::string& end = r.states[0];
    EXPECT_EQ(ProgramRun::field(end, "gameRecord"), "\"525447455455676555667886667728367788171671631615615215145171\"");
    EXPECT_EQ(ProgramRun::field(end, "squares"),
              "[[500,100,0,-100,0,0,0,-500],"     // a: the rook, the pawn a2, the black pawn on a4
              "[301,100,0,0,0,0,-100,0],"         // b
              "[300,100,0,0,0,-301,-100,-300],"   // c
              "[900,100,0,0,-100,0,0,-900],"      // d
              "[0,300,0,0,0,0,-100,-20000],"      // e
              "[500,100,301,0,0,0,0,-300],"       // f: the castled rook, e.p. took f5
              "[20000,100,0,0,0,0,0,0],"          // g
              "[0,100,0,0,0,-301,-100,301]]");    // h: the promoted knight
    EXPECT_EQ(ProgramRun::field(end, "whiteKingSquare"), "{\"file\":7,\"rank\":1}");
    EXPECT_EQ(ProgramRun::field(end, "blackKingSquare"), "{\"file\":5,\"rank\":8}");
    EXPECT_EQ(ProgramRun::field(end, "halfMoveCount"), "16");
    EXPECT_EQ(ProgramRun::field(end, "lastMove"), "{\"fromRank\":1,\"fromFile\":5,\"toRank\":1,\"toFile\":7}");
    // The screen shows the same: white pieces filled white, empty squares bare.
    const Picture& p = r.screenshot;
    EXPECT_EQ(squarePixel(p, 8, 8, 30, 34), 15);  // the white knight on h8
    EXPECT_EQ(squarePixel(p, 7, 1, 26, 36), 15);  // the white king on g1
    EXPECT_EQ(squarePixel(p, 6, 1, 28, 26), 15);  // the rook on f1
    EXPECT_EQ(squarePixel(p, 5, 1, 25, 25), 6);   // e1 empty (brown)
    EXPECT_EQ(squarePixel(p, 6, 5, 25, 25), 7);   // f5 empty (grey)
    EXPECT_TRUE(showsText(p, 0, 420, "8. e1g1", 15));
}

TEST(Game, TheComputerAnswersAtLevelOne) {
    CursorScript s;
    s.move("e2e4");
    const ProgramRun r = runProgram("kivo", "{enter}nyn1n" + s.keys + kHold);
    EXPECT_EQ(r.exitCode, 3);  // the keys ran out at White's second move
    const std::string record = r.last("gameRecord");
    ASSERT_EQ(record.size(), 10u) << record;
    EXPECT_EQ(record.substr(1, 4), "5254");
    EXPECT_EQ(r.last("halfMoveCount"), "2");
    EXPECT_EQ(r.last("sideToMove"), "true");
    // The computer's move stands on the board: its from-square empty, a black
    // piece on its to-square, and it is the last move.
    const int from[2] = {record[5] - '0', record[6] - '0'};
    const int to[2] = {record[7] - '0', record[8] - '0'};
    const std::string squares = r.last("squares");
    EXPECT_EQ(squareCode(squares, 8, from[0], from[1]), 0);
    EXPECT_LT(squareCode(squares, 8, to[0], to[1]), 0);
    EXPECT_EQ(r.last("lastMove"), "{\"fromRank\":" + std::to_string(from[1]) + ",\"fromFile\":" +
                                      std::to_string(from[0]) + ",\"toRank\":" + std::to_string(to[1]) +
                                      ",\"toFile\":" + std::to_string(to[0]) + "}");
}

TEST(Game, AutoplayRunsUntilEscape) {
    const ProgramRun r = runProgram("kivo", "{enter}ay1n{wait 20000}{esc}" + kHold);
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

TEST(Game, ClocksOfZeroMinutesEndTheGameAfterTheFirstTurn) {
    CursorScript s;
    s.move("e2e4");
    const ProgramRun r = runProgram("kivo", "{enter}2n1yn0{enter}0{enter}" + s.keys + kHold);
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_EQ(ProgramRun::field(r.states[0], "halfMoveCount"), "1");
    EXPECT_EQ(ProgramRun::field(r.states[0], "gameOver"), "true");
}

TEST(Game, WhitesFirstMoveIsFreeAndBlacksIsCharged) {
    // Each side thinks long: the first key of its move is typed ahead.
    const std::string keys = "{enter}2n1n{wait 95000}" + CursorScript().move("e2e4").keys + "{wait 65000}" +
                             CursorScript().startAt(5, 4).move("e7e5").keys + "{esc}" + kHold;
    const ProgramRun r = runProgram("kivo", keys);
    ASSERT_EQ(r.states.size(), 2u) << r.stderrText;
    EXPECT_EQ(ProgramRun::field(r.states[0], "whiteClock"), "{\"minutes\":0,\"seconds\":0}");
    EXPECT_EQ(ProgramRun::field(r.states[0], "blackClock"), "{\"minutes\":1,\"seconds\":5}");
    EXPECT_TRUE(showsText(r.screenshot, 183, 450, " 0: 0", 15));
    EXPECT_TRUE(showsText(r.screenshot, 383, 450, " 1: 5", 7));
}

TEST(Game, PlayAnotherKeepsTheSettingsAndRestoresTheBoard) {
    CursorScript s;
    s.move("e2e4").move("e7e5").move("e1e2").move("e8e7").add("{esc}");
    // Second game: the cursor starts on e7; ESC at once.
    const ProgramRun r = runProgram("kivo", "{enter}2n3n" + s.keys + "y{esc}nn" + kHold);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.states.size(), 3u);
    EXPECT_EQ(ProgramRun::field(r.states[0], "blackKingSquare"), "{\"file\":5,\"rank\":7}");
    const std::string& second = r.states[1];
    EXPECT_EQ(ProgramRun::field(second, "whiteKingSquare"), "{\"file\":5,\"rank\":1}");
    EXPECT_EQ(ProgramRun::field(second, "blackKingSquare"), "{\"file\":5,\"rank\":8}");
    EXPECT_EQ(ProgramRun::field(second, "squares"),
              "[[500,100,0,0,0,0,-100,-500],[301,100,0,0,0,0,-100,-301],[300,100,0,0,0,0,-100,-300],"
              "[900,100,0,0,0,0,-100,-900],[20000,100,0,0,0,0,-100,-20000],[300,100,0,0,0,0,-100,-300],"
              "[301,100,0,0,0,0,-100,-301],[500,100,0,0,0,0,-100,-500]]");
    EXPECT_EQ(ProgramRun::field(second, "level"), "3");
    EXPECT_EQ(ProgramRun::field(second, "soundOn"), "false");
    EXPECT_EQ(ProgramRun::field(second, "gameRecord"), "\"\"");
    EXPECT_EQ(ProgramRun::field(second, "lastMove"), "{\"fromRank\":8,\"fromFile\":5,\"toRank\":7,\"toFile\":5}");
}

TEST(Game, ChangeSettingsAsksAllQuestionsAgain) {
    const ProgramRun r = runProgram("kivo", "{enter}2n1n{esc}ny" "2y4n{esc}nn" + kHold);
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
    const ProgramRun r = runProgram("kivo", "{enter}2y1n{esc}nn" + kHold);
    EXPECT_EQ(r.exitCode, 0);
    const ClosingTones c = closingTones(r);
    EXPECT_TRUE(c.repeatEverySeven);
    EXPECT_EQ(c.notes, 196);
    EXPECT_EQ(c.sweepSparkles, 64 * 328);
    // The king wandered from e8; its last step is the state's last move.
    const std::string last = r.last("lastMove");
    EXPECT_NE(last, "{\"fromRank\":3,\"fromFile\":3,\"toRank\":2,\"toFile\":4}");
    EXPECT_EQ(r.last("blackKingSquare"),
              "{\"file\":" + ProgramRun::field(last, "toFile") + ",\"rank\":" + ProgramRun::field(last, "toRank") + "}");
}

}  // namespace
}  // namespace kivo::scenario
