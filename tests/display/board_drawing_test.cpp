/*
 * Draws boards, single pieces and sparkles on a simulated screen and checks the pixels that
 * result. Each test sets up a GameRig, calls a drawing function on its game state and then reads
 * the rig's screen, its recorded tones or its random generator. Positions are offsets from the
 * corner of a 50-pixel square, and colours are palette numbers, with 15 the fill of a white piece
 * and 0 that of a black one. Where listing pixels is impractical, a second rig gets a reference
 * drawing and the two screens are compared. An untouched screen is black, so stray drawing is
 * looked for as pixels that are not black.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "programs/common/programs.h"
#include "tests/support/fixture.h"
#include "tests/support/seeds.h"

namespace kivo {
namespace {

using testing::countColour;
using testing::DisplaySeed;
using testing::GameRig;
using testing::sameScreen;
using testing::sameSquare;
using testing::sq;

// True when every pixel of the square's outer ring has colour c.
bool ringIs(GameRig& r, Point c, int colour) {
    // One step tests a pixel on each of the four edges, at offsets 0 and 49; the corners are
    // simply tested twice.
    for (int k = 0; k < 50; ++k) {
        if (r.pixel(c.x + k, c.y) != colour || r.pixel(c.x + k, c.y + 49) != colour ||
            r.pixel(c.x, c.y + k) != colour || r.pixel(c.x + 49, c.y + k) != colour)
            return false;
    }
    return true;
}

// Pixels that are not black outside the side x side block at corner c.
int nonBlackOutside(const Screen& s, Point c, int side) {
    // Black counts as untouched, so black pixels drawn outside the block do not show up in the
    // result.
    const int nonBlack = ScreenWidth * ScreenHeight - countColour(s, 0);
    // The bounds of countColour are inclusive, hence side - 1: a side of 50 covers offsets 0 to
    // 49, which is 2500 pixels.
    const int inside = side * side - countColour(s, c.x, c.y, c.x + side - 1, c.y + side - 1, 0);
    return nonBlack - inside;
}

TEST(BoardDrawing, StartPositionsPutEverySquareInItsColour) {
    for (const VariantRules* rules : {&kivoRules(), &talmiroRules(), &zorvikRules()}) {
        GameRig r(*rules, DisplaySeed);
        drawBoard(r.g, r.rules.startPosition);
        const int n = r.rules.boardSide;
        for (int f = 1; f <= n; ++f)
            for (int k = 1; k <= n; ++k) {
                const Point c = testing::cornerOf(r.rules, f, k);
                const i16 code = r.rules.startPosition.at(f, k);
                const int background = testing::boardColour(f, k);
                // The colour to look for: the square's own when empty, otherwise the fill of the
                // piece's side.
                const int inSquare = code == 0 ? background : code > 0 ? 15 : 0;
                // The ring keeps the square's colour even under a piece, because no shape reaches
                // the edge.
                EXPECT_TRUE(ringIs(r, c, background))
                    << rules->programName << " file " << f << " rank " << k;
                // an empty square is all background; a piece shows its fill
                EXPECT_GE(countColour(r.screen(), c.x, c.y, c.x + 49, c.y + 49, inSquare),
                          code == 0 ? 2500 : 100)
                    << rules->programName << " file " << f << " rank " << k;
            }
        // nothing is drawn outside the board
        const Point top = testing::cornerOf(r.rules, 1, n);
        // The corner of file a on the last rank is the upper left corner of the whole board, so
        // one block of 50 * n pixels (300 or 400) covers all the squares.
        EXPECT_EQ(nonBlackOutside(r.screen(), top, 50 * n), 0) << rules->programName;
    }
}

// Pins the 6x6 board to x 120-419 and y 0-299 by sampling pixels on both sides of its edges.
TEST(BoardDrawing, SmallBoardLiesAboveY300) {
    GameRig r(talmiroRules(), DisplaySeed);
    drawBoard(r.g, r.rules.startPosition);
    // a1 at x 120-169, y 250-299 (brown); b1 starts at x 170 (light grey)
    EXPECT_EQ(r.pixel(120, 250), 6);
    EXPECT_EQ(r.pixel(169, 299), 6);
    // One pixel to the right of the last sample, so the border between a1 and b1 is exact.
    EXPECT_EQ(r.pixel(170, 299), 7);
    EXPECT_EQ(r.pixel(119, 299), 0);
    // f6 at x 370-419, y 0-49 (brown)
    EXPECT_EQ(r.pixel(370, 0), 6);
    EXPECT_EQ(r.pixel(419, 49), 6);
    EXPECT_EQ(r.pixel(420, 0), 0);
    // The first row below f6 belongs to f5, which has the other square colour.
    EXPECT_EQ(r.pixel(370, 50), 7);
    EXPECT_EQ(countColour(r.screen(), 0, 300, ScreenWidth - 1, ScreenHeight - 1, 0),
              ScreenWidth * (ScreenHeight - 300));
}

// Each shape on both square colours: the fill reaches its seed, the outline
// holds it (the square's ring keeps its colour) and nothing is drawn outside
// the square.
TEST(BoardDrawing, EveryShapeIsFilledInsideItsOutline) {
    struct Case {
        i16 code;
        // Offsets from the square's corner. A case with one seed leaves the second at zero, and
        // the loop skips a seed whose x is 0.
        Point seeds[2];
    } cases[] = {
        {100, {{30, 34}}},    {-100, {{30, 34}}},   {301, {{30, 34}}},
        {-301, {{14, 25}, {30, 34}}},               {300, {{27, 34}}},
        {-300, {{27, 34}}},   {500, {{28, 26}}},    {-500, {{28, 26}}},
        {900, {{26, 30}}},    {-900, {{27, 30}}},   {20000, {{26, 36}}},
        {-20000, {{27, 36}}},
    };
    for (const Case& c : cases) {
        // a1 is brown and b1 light grey, which gives both backgrounds.
        for (Square s : {sq("a1"), sq("b1")}) {
            GameRig r(kivoRules(), DisplaySeed);
            drawPiece(r.g, s.file, s.rank, c.code);
            const Point p = r.corner(s);
            const int background = testing::boardColour(s.file, s.rank);
            const int fill = c.code > 0 ? 15 : 0;
            const int outline = c.code > 0 ? 0 : 15;
            EXPECT_TRUE(ringIs(r, p, background)) << c.code;
            for (Point seed : c.seeds) {
                if (seed.x == 0) continue;
                EXPECT_EQ(r.pixel(p.x + seed.x, p.y + seed.y), fill) << c.code;
            }
            EXPECT_GT(countColour(r.screen(), p.x, p.y, p.x + 49, p.y + 49, outline), 60) << c.code;
            // A fill that leaked through a gap in the outline would flood the square, so more than
            // 1000 of its 2500 pixels must still be background.
            EXPECT_GT(countColour(r.screen(), p.x, p.y, p.x + 49, p.y + 49, background), 1000)
                << c.code;
            EXPECT_EQ(nonBlackOutside(r.screen(), p, 50), 0) << c.code;
        }
    }
}

TEST(BoardDrawing, BishopCrossIsInTheOutlineColourAtMagnificationOne) {
    for (i16 code : {300, -300}) {
        GameRig r(kivoRules(), DisplaySeed);
        drawPiece(r.g, 3, 1, code);
        const Point p = r.corner(sq("c1"));
        const int outline = code > 0 ? 0 : 15;
        const int fill = code > 0 ? 15 : 0;
        // The expected cross is read from the font itself, one byte per row, and lies 23 pixels
        // right of and 18 below the square's corner.
        const uint8_t* rows = glyphOf('+');
        int set = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The highest bit is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
                const bool on = rows[y] & (0x80 >> x);
                set += on;
                EXPECT_EQ(r.pixel(p.x + 23 + x, p.y + 18 + y), on ? outline : fill)
                    << code << " at " << x << "," << y;
            }
        // With an empty glyph the loop would pass on fill alone, so at least one pixel must be
        // set.
        EXPECT_GT(set, 0);
        // The cross is drawn at single size, and the magnification must read 2 afterwards or later
        // text would come out small.
        EXPECT_EQ(r.screen().textMagnification, 2);
    }
}

TEST(BoardDrawing, BlackKingIsLightRedOnceTheGameIsOver) {
    for (bool over : {false, true}) {
        GameRig r(kivoRules(), DisplaySeed);
        r.g.gameOver = over;
        drawPiece(r.g, 5, 8, -20000);
        drawPiece(r.g, 5, 1, 20000);
        const Point b = r.corner(sq("e8"));
        const Point w = r.corner(sq("e1"));
        // The offsets are the kings' fill seeds from the shape cases. Black's fill turns from 0 to
        // 12, while White's stays 15 in both states.
        EXPECT_EQ(r.pixel(b.x + 27, b.y + 36), over ? 12 : 0);
        EXPECT_EQ(r.pixel(w.x + 26, w.y + 36), 15);
    }
}

TEST(BoardDrawing, CodesWithoutAShapeDrawNothing) {
    struct Case {
        const VariantRules* rules;
        i16 code;
    } cases[] = {
        {&kivoRules(), 0}, {&kivoRules(), 302}, {&kivoRules(), -1},
        {&kivoposRules(), 301}, {&kivoposRules(), -301},
    };
    for (const Case& c : cases) {
        GameRig r(*c.rules, DisplaySeed);
        drawBoard(r.g, kivoRules().startPosition);
        // Both rigs draw the same board, so a difference between the screens can come only from
        // the two drawPiece calls.
        GameRig before(*c.rules, DisplaySeed);
        drawBoard(before.g, kivoRules().startPosition);
        drawPiece(r.g, 4, 4, c.code);  // an empty square
        // On an occupied square, even a repaint of the background would show, because it would
        // wipe out the rook.
        drawPiece(r.g, 1, 1, c.code);  // under a rook
        EXPECT_TRUE(sameScreen(r.screen(), before.screen())) << c.code;
    }
}

// The position-setup program's codes: 300 is its knight, 305 its bishop.
TEST(BoardDrawing, ShapesFollowTheProgramsMinorPieceCodes) {
    struct Case {
        i16 kivoposCode, kivoCode;
    } cases[] = {{300, 301}, {-300, -301}, {305, 300}, {-305, -300}};
    for (const Case& c : cases) {
        GameRig pos(kivoposRules(), DisplaySeed);
        GameRig base(kivoRules(), DisplaySeed);
        drawPiece(pos.g, 2, 1, c.kivoposCode);
        drawPiece(base.g, 2, 1, c.kivoCode);
        EXPECT_TRUE(sameScreen(pos.screen(), base.screen())) << c.kivoposCode;
        // Two blank screens would also be equal. Both sides show some white, as the fill of a
        // white piece or the outline of a black one.
        EXPECT_GT(countColour(pos.screen(), 15), 0);
    }
}

TEST(Sparkles, EachCircleHasAToneAndTheToneStopsAfterTheLast) {
    for (bool sound : {true, false}) {
        GameRig r(kivoRules(), DisplaySeed);
        r.g.settings.soundOn = sound;
        sparkleSquare(r.g, 4, 5, 760);
        ASSERT_FALSE(r.host.tones.empty());
        EXPECT_EQ(r.host.tones.back().second, 0);
        EXPECT_EQ(r.tonesOn(), sound ? 760 : 0);
        // With sound on, 760 circles give 760 tones plus the closing 0; with sound off the closing
        // 0 is still sent.
        EXPECT_EQ(r.host.tones.size(), sound ? 761u : 1u);
        for (const auto& t : r.host.tones) {
            if (t.second != 0) {
                EXPECT_GE(t.second, 300);
                EXPECT_LT(t.second, 700);
            }
            EXPECT_EQ(t.first, r.host.tones.front().first);  // no delay between circles
        }
    }
}

TEST(Sparkles, CirclesStayInsideTheSquareInTheirThreeColours) {
    GameRig r(kivoRules(), DisplaySeed);
    r.g.settings.soundOn = false;
    sparkleSquare(r.g, 4, 5, 328);
    const Point c = r.corner(sq("d5"));
    // centres 10..39 from the corner, radius 4
    const int inside = 38 * 38;
    const Screen& s = r.screen();
    int drawn = 0;
    for (int colour : {14, 12, 8}) {
        const int n = countColour(s, c.x + 6, c.y + 6, c.x + 43, c.y + 43, colour);
        EXPECT_GT(n, 0) << colour;
        drawn += n;
    }
    // Three colours plus untouched black must fill the block exactly, so a fourth colour would
    // break the sum.
    EXPECT_EQ(drawn + countColour(s, c.x + 6, c.y + 6, c.x + 43, c.y + 43, 0), inside);
    // The same sum over the whole screen shows that nothing was drawn outside the block.
    EXPECT_EQ(countColour(s, 0), ScreenWidth * ScreenHeight - drawn);
}

// One circle on f3 (corner 370, 250) for draws chosen by seed. The colour
// takes one real, a second one unless yellow; then x, then y, then the tone
// only when sound is on; nothing more is drawn. A real just either side of
// 0.33 and 0.5 pins the colour thresholds.
TEST(Sparkles, EachCircleFollowsItsDrawsInOrder) {
    using testing::anyInt;
    using testing::intIs;
    using testing::realIn;
    struct Case {
        const char* name;
        // What each successive draw must give; seedFor looks for a seed that meets the whole list.
        std::vector<testing::Draw> draws;
        bool sound;
        // The box starts at corner + 10 + draw - 4. Draws x 0 and y 29 give left 370 + 10 + 0 - 4
        // = 376 and top 250 + 10 + 29 - 4 = 285. The tone is 300 plus its draw, so 0 gives 300 and
        // 399 gives 699.
        int colour, left, top, tone;  // left/top of the circle's box, -1: not checked
    } cases[] = {
        {"yellow below 0.33", {realIn(0.325, 0.33), anyInt(30), anyInt(30)}, false, 14, -1, -1, 0},
        {"light red from 0.33, second below 0.5",
         {realIn(0.33, 0.335), realIn(0.495, 0.5), anyInt(30), anyInt(30)}, false, 12, -1, -1, 0},
        {"dark grey from a second 0.5", {realIn(0.33, 0.335), realIn(0.5, 0.505), anyInt(30), anyInt(30)},
         false, 8, -1, -1, 0},
        {"x 0, y 29, lowest tone", {realIn(0, 0.33), intIs(30, 0), intIs(30, 29), intIs(400, 0)}, true, 14,
         376, 285, 300},
        {"x 29, y 0, highest tone after a second real",
         {realIn(0.33, 1), realIn(0, 0.5), intIs(30, 29), intIs(30, 0), intIs(400, 399)}, true, 12, 405, 256,
         699},
    };
    for (const Case& c : cases) {
        GameRig r(kivoRules(), DisplaySeed);
        r.g.settings.soundOn = c.sound;
        Rng after;
        // Besides the seed, this yields the generator as it stands after the listed draws, for the
        // comparison at the end of the loop.
        seedRng(r.g.rng, testing::seedFor(c.draws, &after));
        sparkleSquare(r.g, 6, 3, 1);

        // The box starts inside out, so the first coloured pixel sets all four sides.
        int left = ScreenWidth, top = ScreenHeight, right = -1, bottom = -1, drawn = 0;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                const int p = r.pixel(x, y);
                if (p == 0) continue;
                EXPECT_EQ(p, c.colour) << c.name;
                ++drawn;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        ASSERT_GT(drawn, 0) << c.name;
        // A radius of 4 spans 9 pixels, and last minus first is 8.
        EXPECT_EQ(right - left, 8) << c.name;  // radius 4
        EXPECT_EQ(bottom - top, 8) << c.name;
        // These limits hold for any draw, so they also cover the cases that leave the position
        // open.
        EXPECT_GE(left, 370 + 10 - 4) << c.name;
        EXPECT_LE(right, 370 + 39 + 4) << c.name;
        EXPECT_GE(top, 250 + 10 - 4) << c.name;
        EXPECT_LE(bottom, 250 + 39 + 4) << c.name;
        if (c.left >= 0) {
            EXPECT_EQ(left, c.left) << c.name;
            EXPECT_EQ(top, c.top) << c.name;
        }
        using Tones = std::vector<std::pair<long long, int>>;
        // The clock does not move during the call, so the circle's tone and the closing 0 carry
        // the same time.
        const long long t = r.host.nowMs;
        const Tones tones = c.sound ? Tones{{t, c.tone}, {t, 0}} : Tones{{t, 0}};
        EXPECT_EQ(r.host.tones, tones) << c.name;
        EXPECT_EQ(r.g.rng.state, after.state) << c.name;  // nothing more drawn
    }
}

}  // namespace
}  // namespace kivo
