#include <gtest/gtest.h>

#include <string>

#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo {
namespace {

using testing::countColour;
using testing::mv;
using testing::DisplaySeed;
using testing::GameRig;
using testing::sameSquare;
using testing::sq;

// The display of one real move from a position with a piece on from and
// (optionally) a piece on to, seen through the waits, the tones and the two
// squares afterwards.
TEST(ShowMove, VanishesAnimatesOrSparklesByWhoMovedAndWhatWasThere) {
    struct Case {
        const char* name;
        const VariantRules* rules;
        bool humanSide, sideToMove, gameOver;
        i16 piece, target;
        int waitsMs, sparkles;
    } cases[] = {
        {"keyboard's quiet move", &kivoRules(), true, true, false, 301, 0, 0, 0},
        {"computer's quiet move", &kivoRules(), false, true, false, 301, 0, 12 * 43, 0},
        {"computer's black quiet move", &kivoRules(), true, false, false, -900, 0, 12 * 43, 0},
        {"quiet move after the game", &kivoRules(), false, true, true, -20000, 0, 0, 0},
        {"computer's capture", &kivoRules(), false, true, false, 301, -100, 0, 760},
        {"keyboard's capture", &kivoRules(), true, true, false, -500, 100, 0, 760},
        {"small board computer move", &talmiroRules(), false, true, false, 100, 0, 12 * 43, 0},
        {"setup program quiet move", &kivoposRules(), false, true, false, 305, 0, 0, 0},
        {"setup program capture", &kivoposRules(), false, true, false, 300, -100, 0, 360},
    };
    for (const Case& c : cases) {
        GameRig r(*c.rules, DisplaySeed);
        r.g.humanSide = c.humanSide;
        r.g.sideToMove = c.sideToMove;
        r.g.gameOver = c.gameOver;
        Position p{};
        const Move m = mv("b1c3");
        p.at(2, 1) = c.piece;
        p.at(3, 3) = c.target;
        drawBoard(r.g, p);
        const long long start = r.host.nowMs;

        showMove(r.g, p, m, c.piece);

        EXPECT_EQ(r.host.nowMs - start, c.waitsMs) << c.name;
        EXPECT_EQ(r.tonesOn(), c.sparkles) << c.name;
        const Point from = r.corner(sq("b1"));
        EXPECT_EQ(countColour(r.screen(), from.x, from.y, from.x + 49, from.y + 49, testing::boardColour(2, 1)),
                  2500)
            << c.name;
        GameRig expected(*c.rules, DisplaySeed);
        expected.g.gameOver = c.gameOver;
        drawPiece(expected.g, 3, 3, c.piece);
        EXPECT_TRUE(sameSquare(r.screen(), r.corner(sq("c3")), expected.screen(),
                               expected.corner(sq("c3"))))
            << c.name;
    }
}

// The transfer seen at each of its waits: the target square gathers a black
// silhouette of the outline while the source drains; at the last wait the
// source is empty and the silhouette complete.
TEST(ShowMove, ComputerQuietMoveDrainsIntoASilhouette) {
    GameRig r(kivoRules(), DisplaySeed);
    r.g.humanSide = false;
    Position p{};
    p.at(2, 1) = 301;
    drawBoard(r.g, p);
    // each wait records the black pixels on c3 and the knight's white pixels left on b1
    r.platform->ops.delayMs = [](Platform& pl, int ms) {
        testing::FakeHost& h = testing::hostOf(pl);
        h.nowMs += ms;
        const int black = countColour(pl.screen, 220, 250, 269, 299, 0);
        const int white = countColour(pl.screen, 170, 350, 219, 399, 15);
        h.states.push_back(std::to_string(black) + " " + std::to_string(white));
    };
    showMove(r.g, p, mv("b1c3"), 301);
    ASSERT_EQ(r.host.states.size(), 12u * 43u);
    EXPECT_EQ(r.host.states.front().substr(r.host.states.front().find(' ')), " 0");  // filled out at once
    int previous = 0;
    for (const std::string& s : r.host.states) {
        const int black = std::stoi(s);
        EXPECT_GE(black, previous);
        previous = black;
    }
    EXPECT_GT(previous, 150);
    EXPECT_EQ(countColour(r.screen(), 170, 350, 219, 399, 15), 0);
}

TEST(ShowMove, ThePromotedPieceAppearsOnTheLastRank) {
    GameRig r(kivoRules(), DisplaySeed);
    r.g.humanSide = false;  // the computer's pawn
    Position p{};
    p.at(1, 7) = 100;
    drawBoard(r.g, p);
    showMove(r.g, p, mv("a7a8"), 900);
    GameRig expected(kivoRules(), DisplaySeed);
    drawPiece(expected.g, 1, 8, 900);
    EXPECT_TRUE(sameSquare(r.screen(), r.corner(sq("a8")), expected.screen(), expected.corner(sq("a8"))));
}

TEST(StatusLine, ShowsTheMoveNumberAndTheLastMove) {
    struct Case {
        const VariantRules* rules;
        i16 halfMoves;
        const char* move;
        const char* text;
    } cases[] = {
        {&kivoRules(), 0, "e2e4", "1. e2e4"},
        {&kivoRules(), 1, "e7e5", "1. e7e5"},
        {&kivoRules(), 2, "g1f3", "2. g1f3"},
        {&kivoRules(), 1997, "h8a1", "999. h8a1"},
        {&talmiroRules(), 0, "a2a3", "1. a2a3"},
    };
    for (const Case& c : cases) {
        GameRig r(*c.rules, DisplaySeed);
        r.g.texts.statusText = "41. a1h8";
        drawText(r.g, {0, 420}, 15, r.g.texts.statusText);
        r.g.halfMoveCount = c.halfMoves;
        r.g.lastMove = mv(c.move);
        drawStatusLine(r.g);
        EXPECT_EQ(r.g.texts.statusText, c.text);
        // the old text is gone: the screen shows the new text alone
        GameRig expected(*c.rules, DisplaySeed);
        drawText(expected.g, {0, 420}, 15, c.text);
        EXPECT_TRUE(testing::sameScreen(r.screen(), expected.screen())) << c.text;
    }
}

TEST(StatusLine, SetupProgramShowsNone) {
    GameRig r(kivoposRules(), DisplaySeed);
    r.g.texts.statusText = "";
    r.g.lastMove = mv("e2e4");
    drawStatusLine(r.g);
    EXPECT_EQ(r.g.texts.statusText, "");
    EXPECT_EQ(countColour(r.screen(), 0), ScreenWidth * ScreenHeight);
}

}  // namespace
}  // namespace kivo
