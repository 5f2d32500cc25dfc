/*
 * Checks the drawing primitives of a 640 by 480 palette screen: lines, clipping, fills, circles,
 * text and the colour table. Each drawing test takes a fresh Screen from blank(), sets its colours
 * as state on that screen, draws, then reads single pixels back or gathers a colour's pixels into
 * a set of points. Sets make shapes comparable whatever order they were drawn in. The state must
 * be set before the call that uses it: setColour before lines, circles and text, moveTo before
 * lineRel, setFillColour before floodFill, whose last argument is the border colour.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "platform/screen.h"

namespace kivo {
namespace {

using Points = std::set<std::pair<int, int>>;

std::unique_ptr<Screen> blank() {
    auto s = std::make_unique<Screen>();
    clearScreen(*s);
    return s;
}

// Reads the array directly, row first, but stores each point as (x, y). Ask for a colour other
// than 0, as untouched pixels hold 0.
Points pixelsOf(const Screen& s, int colour) {
    Points pts;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (s.pixels[y][x] == colour) pts.insert({x, y});
    return pts;
}

// Each step of a line goes to one of the 8 neighbours of the previous pixel.
bool eightConnected(const Points& pts, std::pair<int, int> from, std::pair<int, int> to) {
    Points seen{from}, todo{from};
    while (!todo.empty()) {
        auto p = *todo.begin();
        todo.erase(todo.begin());
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                std::pair<int, int> n{p.first + dx, p.second + dy};
                if (pts.count(n) && !seen.count(n)) {
                    seen.insert(n);
                    todo.insert(n);
                }
            }
    }
    return seen.count(to) && seen.size() == pts.size();
}

TEST(Lines, IncludeBothEndsAreConnectedAndTheSameBothWays) {
    // The pixel count is the longer of the two distances plus one: (300, 300) to (350, 287) spans
    // 50 across and 13 up, so 51.
    struct Case {
        int x1, y1, x2, y2;
        size_t pixels;
    };
    const Case cases[] = {
        {10, 20, 30, 20, 21},   // horizontal
        {40, 50, 40, 10, 41},   // vertical, upwards
        {5, 5, 25, 25, 21},     // diagonal
        {100, 100, 90, 110, 11},
        {200, 10, 203, 60, 51},  // steep
        {300, 300, 350, 287, 51},
        {7, 7, 7, 7, 1},  // a single point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        auto s = blank();
        setColour(*s, 14);
        drawLine(*s, c.x1, c.y1, c.x2, c.y2);
        const Points forward = pixelsOf(*s, 14);
        EXPECT_EQ(forward.size(), c.pixels);
        EXPECT_TRUE(forward.count({c.x1, c.y1}));
        EXPECT_TRUE(forward.count({c.x2, c.y2}));
        EXPECT_TRUE(eightConnected(forward, {c.x1, c.y1}, {c.x2, c.y2}));
        // The reversed line needs a screen of its own; on the first one, pixels left from the
        // forward line would hide any it missed.
        auto r = blank();
        setColour(*r, 14);
        drawLine(*r, c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(pixelsOf(*r, 14), forward);
    }
}

TEST(Lines, RelativeLinesMoveTheCurrentPointAndDrawLinesDoNot) {
    auto s = blank();
    setColour(*s, 15);
    moveTo(*s, 100, 100);
    drawLine(*s, 0, 0, 5, 5);
    EXPECT_EQ(std::make_pair(s->curX, s->curY), std::make_pair(100, 100));
    // The point goes (100, 100), (110, 100), (110, 96), (107, 99), so each call starts where the
    // last one ended.
    lineRel(*s, 10, 0);
    lineRel(*s, 0, -4);
    lineRel(*s, -3, 3);
    EXPECT_EQ(std::make_pair(s->curX, s->curY), std::make_pair(107, 99));
    for (int x = 100; x <= 110; ++x) EXPECT_EQ(getPixel(*s, x, 100), 15) << x;
    for (int y = 96; y <= 100; ++y) EXPECT_EQ(getPixel(*s, 110, y), 15) << y;
    EXPECT_EQ(getPixel(*s, 109, 97), 15);
    EXPECT_EQ(getPixel(*s, 108, 98), 15);
    EXPECT_EQ(getPixel(*s, 107, 99), 15);
}

TEST(Clipping, NothingOutsideTheScreenIsReadOrWritten) {
    auto s = blank();
    setColour(*s, 9);
    putPixel(*s, -1, 0, 9);
    putPixel(*s, 640, 479, 9);
    putPixel(*s, 0, 480, 9);
    EXPECT_TRUE(pixelsOf(*s, 9).empty());
    drawLine(*s, -50, 10, 700, 10);
    // Counted before the circle and text add more pixels of colour 9: of the 751 columns asked
    // for, just the 640 on the screen are set.
    EXPECT_EQ(pixelsOf(*s, 9).size(), 640u);
    drawCircle(*s, 0, 0, 30);
    moveTo(*s, 630, 470);
    setTextMagnification(*s, 2);
    outTextXY(*s, 630, 470, "WW");
    EXPECT_EQ(getPixel(*s, -1, -1), 0);
    EXPECT_EQ(getPixel(*s, 640, 0), 0);
    floodFill(*s, -5, 5, 9);  // a seed outside fills nothing
    putPixel(*s, 639, 479, 12);
    EXPECT_EQ(getPixel(*s, 639, 479), 12);
}

// The hook the fuzz harnesses use: called for every pixel a primitive would
// set off the screen (and a fill seeded there), never for one on it.
TEST(Clipping, TheOffScreenHookSeesEveryPixelOffTheScreenAndNoOther) {
    // Static because the hook's lambda captures nothing, and cleared because a static outlives one
    // run of the test.
    static Points off;
    off.clear();
    auto s = blank();
    s->offScreenHook = [](int x, int y) { off.insert({x, y}); };
    drawLine(*s, 0, 0, 639, 479);
    drawCircle(*s, 320, 240, 239);
    outTextXY(*s, 624, 464, "W");
    floodFill(*s, 10, 10, 15);
    EXPECT_TRUE(off.empty());
    drawLine(*s, 637, 5, 642, 5);
    EXPECT_EQ(off, (Points{{640, 5}, {641, 5}, {642, 5}}));
    off.clear();
    putPixel(*s, 3, -1, 9);
    floodFill(*s, 5, 480, 15);
    // Of this circle's pixels only (-1, 100) lies off the screen; (0, 99), (0, 101) and (1, 100)
    // are on it.
    drawCircle(*s, 0, 100, 1);
    EXPECT_EQ(off, (Points{{3, -1}, {5, 480}, {-1, 100}}));
}

// A diamond of one-pixel diagonal lines: a 4-way fill must stay inside.
TEST(FloodFill, StaysInsideADiagonalOutline) {
    auto s = blank();
    setColour(*s, 15);
    moveTo(*s, 100, 50);
    lineRel(*s, 30, 30);
    lineRel(*s, -30, 30);
    lineRel(*s, -30, -30);
    lineRel(*s, 30, -30);
    setFillColour(*s, 4);
    floodFill(*s, 100, 80, 15);
    const Points filled = pixelsOf(*s, 4);
    EXPECT_FALSE(filled.empty());
    // The outline is where the two distances from (100, 80) add up to 30, so inside is below 30:
    // (129, 80) gives 29, while (131, 80) gives 31 and stays 0.
    for (auto [x, y] : filled) EXPECT_LT(std::abs(x - 100) + std::abs(y - 80), 30) << x << "," << y;
    EXPECT_EQ(getPixel(*s, 100, 80), 4);
    EXPECT_EQ(getPixel(*s, 129, 80), 4);  // next to the right corner
    EXPECT_EQ(getPixel(*s, 0, 0), 0);
    EXPECT_EQ(getPixel(*s, 131, 80), 0);
}

TEST(FloodFill, FillsARegionThatAlreadyHoldsTheFillColour) {
    auto s = blank();
    setColour(*s, 15);
    moveTo(*s, 10, 10);
    lineRel(*s, 40, 0);
    lineRel(*s, 0, 40);
    lineRel(*s, -40, 0);
    lineRel(*s, 0, -40);
    // A wall of the fill colour across the box: the fill must go past it.
    setColour(*s, 6);
    drawLine(*s, 11, 30, 49, 30);
    putPixel(*s, 30, 20, 6);
    setFillColour(*s, 6);
    // The seed is above the wall in row 30. A fill that took its own colour for pixels already
    // visited would stop there and leave rows 31 to 49 empty.
    floodFill(*s, 20, 15, 15);
    for (int y = 11; y < 50; ++y)
        for (int x = 11; x < 50; ++x) ASSERT_EQ(getPixel(*s, x, y), 6) << x << "," << y;
    EXPECT_EQ(getPixel(*s, 5, 5), 0);
    EXPECT_EQ(getPixel(*s, 10, 10), 15);
}

TEST(FloodFill, ASeedOnTheBorderFillsNothingAndTheWholeScreenNeedsNoRecursion) {
    auto s = blank();
    setColour(*s, 2);
    drawLine(*s, 0, 100, 639, 100);
    setFillColour(*s, 5);
    floodFill(*s, 300, 100, 2);
    EXPECT_TRUE(pixelsOf(*s, 5).empty());
    // A comb of alternate columns makes a long snake of a region.
    for (int x = 1; x < ScreenWidth; x += 2) drawLine(*s, x, (x / 2) % 2 ? 101 : 102, x, (x / 2) % 2 ? 478 : 479);
    // Column 1 leaves its gap at row 101, column 3 at row 479, and so on in turn. From (0, 479)
    // the fill climbs column 0, crosses to column 2, goes down it and crosses to column 4: over
    // 120,000 pixels in one path, which a call per pixel would nest as deep.
    floodFill(*s, 0, 479, 2);
    // Rows 100 to 479 are 380 rows, each pixel of them now either border or fill.
    EXPECT_EQ(pixelsOf(*s, 5).size() + pixelsOf(*s, 2).size(), 640u * 380u);
    EXPECT_EQ(getPixel(*s, 0, 0), 0);
}

TEST(Circle, IsSymmetricInEightWays) {
    for (int r : {0, 1, 4, 17}) {
        auto s = blank();
        setColour(*s, 11);
        drawCircle(*s, 200, 200, r);
        const Points pts = pixelsOf(*s, 11);
        EXPECT_TRUE(pts.count({200 + r, 200}) && pts.count({200, 200 - r}) && pts.count({200 - r, 200}) &&
                    pts.count({200, 200 + r}));
        for (auto [x, y] : pts) {
            const int dx = x - 200, dy = y - 200;
            // Four mirrors are enough for all eight, since every mirrored point is in the set and
            // gets checked in its turn.
            for (auto m : {std::pair{-dx, dy}, {dx, -dy}, {dy, dx}, {-dy, -dx}})
                EXPECT_TRUE(pts.count({200 + m.first, 200 + m.second})) << r << ": " << dx << "," << dy;
            // The squared distance may be off by r + 1, which is about half a pixel in radius: 18
            // / (2 * 17) for r = 17.
            EXPECT_LE(std::abs(dx * dx + dy * dy - r * r), r + 1);
        }
        EXPECT_TRUE(eightConnected(pts, {200 + r, 200}, {200 - r, 200}));
    }
}

TEST(Text, MagnificationTwoDrawsEachGlyphPixelAsABlock) {
    auto one = blank(), two = blank();
    setColour(*one, 10);
    setColour(*two, 10);
    setTextMagnification(*one, 1);
    setTextMagnification(*two, 2);
    outTextXY(*one, 20, 30, "K?a");
    outTextXY(*two, 100, 200, "K?a");
    int set = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            const int small = getPixel(*one, 20 + x, 30 + y);
            set += small != 0;
            // b runs over the 2 by 2 block, b % 2 as column and b / 2 as row: small pixel (5, 2)
            // covers x 110 to 111 and y 204 to 205.
            for (int b = 0; b < 4; ++b)
                ASSERT_EQ(getPixel(*two, 100 + 2 * x + b % 2, 200 + 2 * y + b / 2), small) << x << "," << y;
        }
    EXPECT_GT(set, 30);
    // Exactly four pixels for each small one, so nothing was drawn outside the blocks compared
    // above.
    EXPECT_EQ(pixelsOf(*two, 10).size(), 4u * set);
    // The glyph's rows: bit 7 is the left pixel.
    const uint8_t* k = glyphOf('K');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(getPixel(*one, 20 + x, 30 + y) != 0, (k[y] & (0x80 >> x)) != 0);
}

TEST(Text, OnlySetPixelsAreDrawnAndEveryPrintableGlyphHasSome) {
    auto s = blank();
    setColour(*s, 4);
    // A line behind the text in another colour shows whether a glyph's unset pixels overwrite what
    // is there.
    drawLine(*s, 0, 3, 639, 3);
    setColour(*s, 15);
    setTextMagnification(*s, 1);
    outTextXY(*s, 0, 0, "- -");
    EXPECT_EQ(getPixel(*s, 8, 3), 4);  // the space leaves the background
    EXPECT_EQ(getPixel(*s, 0, 3), 15);
    for (int c = 33; c < 127; ++c) {
        int bits = 0;
        for (int r = 0; r < 8; ++r) bits += glyphOf(static_cast<char>(c))[r] != 0;
        EXPECT_GT(bits, 0) << static_cast<char>(c);
    }
    // Compares addresses: a control character shares the space's glyph.
    EXPECT_EQ(glyphOf('\x01'), glyphOf(' '));
}

TEST(Palette, IsTheStandardSixteenColours) {
    // Values are 0xRRGGBB. Bits 0, 1 and 2 of the index add 0xAA of blue, green and red, bit 3
    // adds 0x55 to all three: 12 gives 0xFF5555. Index 6 is the exception, with its green halved
    // to make brown.
    const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(paletteRgb[i], expected[i]) << i;
}

}  // namespace
}  // namespace kivo
