// Squares, the vector shapes of the pieces, the whole board and the sparkles.
#include <cstdlib>

#include "core/display/display.h"

namespace kivo {

namespace {

using namespace colour;

struct Step {
    int dx, dy;
};

// An outline drawn as a chain of relative lines from its start point and
// filled from its seeds; all points relative to the square's corner.
struct Shape {
    // transferAnimation copies only columns 8 to 42 and rows 4 to 46 of a square and empties a
    // piece from the point (25, 30), so an outline has to stay within that area and enclose that
    // point.
    Point start;
    const Step* path;
    int pathLength;
    Point seeds[2];
    int seedCount;
};

// The length comes from the array itself, so a step added to a path needs no second edit. The
// second seed stays at (0, 0), the square's corner, and the count of 1 keeps drawShape from
// filling there.
template <int N>
constexpr Shape shape(Point start, const Step (&path)[N], Point seed) {
    return Shape{start, path, N, {seed, {}}, 1};
}

// A path must end on its start or right beside it, or the fill would leak through the gap. The
// steps here add up to (-1, 0): from (12, 10) the last line ends at (11, 10), next to the first
// pixel.
constexpr Step RookPath[] = {
    {5, 0},  {0, 5},  {5, 0},  {0, -5}, {5, 0},   {0, 5}, {5, 0},  {0, -5},
    {5, 0},  {0, 8},  {-5, 5}, {0, 7},  {2, 5},   {5, 0}, {0, 5},  {-30, 0},
    {0, -5}, {5, 0},  {2, -5}, {0, -7}, {-5, -5}, {0, -8},
};
constexpr Step KingPath[] = {
    {0, 26}, {30, 0}, {0, -26}, {-7, 10}, {-6, -8}, {0, -3}, {4, 0},  {0, -4}, {-4, 0},
    {0, -4}, {-4, 0}, {0, 4},   {-4, 0},  {0, 4},   {4, 0},  {0, 3},  {-6, 8}, {-7, -10},
};
constexpr Step QueenPath[] = {
    {7, 30}, {16, 0}, {7, -30}, {-8, 15}, {-2, -15}, {-5, 14}, {-5, -14}, {-2, 15}, {-8, -15},
};
constexpr Step PawnPath[] = {
    {22, 0}, {0, -4}, {-3, 0}, {0, -3},  {-5, 0}, {0, -7}, {3, -3}, {0, -3}, {-1, -3}, {-3, -2},
    {-4, 0}, {-3, 2}, {-1, 3}, {0, 3},   {3, 3},  {0, 7},  {-5, 0}, {0, 3},  {-3, 0},  {0, 4},
};
constexpr Step KnightPath[] = {
    {23, 0},  {0, -5}, {-2, 0}, {-3, -3}, {3, -6}, {-1, -8}, {-6, -7}, {-5, -1},
    {-2, -4}, {-1, 3}, {-5, -2}, {1, 5},  {-2, 2}, {-3, 10}, {4, 2},   {2, -3},
    {4, -4},  {0, 2},  {-3, 7}, {-1, 4},  {-4, 3}, {0, 5},
};
constexpr Step BishopPath[] = {
    {29, 0}, {-1, -4}, {-2, -2}, {-5, -2}, {-1, -3}, {5, -3}, {0, -5}, {-8, -8}, {-2, -5},
    {-1, 0}, {-2, 5},  {-8, 8},  {0, 5},   {5, 3},   {-1, 3}, {-5, 2}, {-2, 2},  {-1, 4},
};

constexpr Shape RookShape = shape({12, 10}, RookPath, {28, 26});
constexpr Shape WhiteKingShape = shape({10, 16}, KingPath, {26, 36});
constexpr Shape BlackKingShape = shape({11, 16}, KingPath, {27, 36});
constexpr Shape WhiteQueenShape = shape({10, 10}, QueenPath, {26, 30});
constexpr Shape BlackQueenShape = shape({11, 10}, QueenPath, {27, 30});
constexpr Shape PawnShape = shape({14, 40}, PawnPath, {30, 34});
constexpr Shape WhiteKnightShape = shape({14, 40}, KnightPath, {30, 34});
// Written out because shape() takes a single seed. The length is typed by hand, and the assertion
// below ties it to the table; a larger number would make drawShape read past the end.
constexpr Shape BlackKnightShape{{14, 40}, KnightPath, 22, {{14, 25}, {30, 34}}, 2};
constexpr Shape BishopShape = shape({11, 40}, BishopPath, {27, 34});

static_assert(sizeof KnightPath / sizeof KnightPath[0] == 22);

Screen& screenOf(GameState& g) { return g.platform->screen; }

// Repaints the square, then draws the outline and fills it from each seed.
void drawShape(GameState& g, int file, int rank, const Shape& s, int outline, int fill) {
    // This clears the old piece and also changes the drawing colour, so the outline colour is set
    // after it. The outline must be complete before the fill, which stops at that colour.
    drawEmptySquare(g, file, rank);
    Screen& scr = screenOf(g);
    const Point c = squareCorner(*g.rules, file, rank);
    setColour(scr, outline);
    moveTo(scr, c.x + s.start.x, c.y + s.start.y);
    for (int i = 0; i < s.pathLength; ++i) lineRel(scr, s.path[i].dx, s.path[i].dy);
    setFillColour(scr, fill);
    for (int i = 0; i < s.seedCount; ++i) floodFill(scr, c.x + s.seeds[i].x, c.y + s.seeds[i].y, outline);
}

}  // namespace

// Ranks count upwards while y grows downwards, hence the minus. Files and ranks start at 1, so
// file 1 begins at x = 120 and file 8 at 470.
Point squareCorner(const VariantRules& r, int file, int rank) {
    return {70 + 50 * file, r.boardOriginY - 50 * rank};
}

int squareColour(int file, int rank) { return (file + rank) % 2 == 0 ? Brown : LightGrey; }

void drawText(GameState& g, Point at, int colour, std::string_view text) {
    Screen& scr = screenOf(g);
    setColour(scr, colour);
    setTextMagnification(scr, 2);
    outTextXY(scr, at.x, at.y, text);
}

void drawEmptySquare(GameState& g, int file, int rank) {
    Screen& scr = screenOf(g);
    const Point c = squareCorner(*g.rules, file, rank);
    setColour(scr, squareColour(file, rank));
    for (int y = c.y; y <= c.y + 49; ++y) drawLine(scr, c.x, y, c.x + 49, y);
}

void drawPiece(GameState& g, int file, int rank, i16 code) {
    const VariantRules& r = *g.rules;
    const bool white = code > 0;
    const int kind = std::abs(static_cast<int>(code));
    const int outline = white ? Black : White;
    const int fill = white ? White : Black;
    if (kind == PawnCode) {
        drawShape(g, file, rank, PawnShape, outline, fill);
    } else if (kind == RookCode) {
        drawShape(g, file, rank, RookShape, outline, fill);
    } else if (kind == QueenCode) {
        drawShape(g, file, rank, white ? WhiteQueenShape : BlackQueenShape, outline, fill);
    } else if (kind == KingCode) {
        // the king of a finished game (the closing scene's) is light red
        const int kingFill = !white && g.gameOver ? LightRed : fill;
        drawShape(g, file, rank, white ? WhiteKingShape : BlackKingShape, outline, kingFill);
    } else if (kind == r.knightCode) {
        drawShape(g, file, rank, white ? WhiteKnightShape : BlackKnightShape, outline, fill);
    } else if (kind == r.bishopCode) {
        drawShape(g, file, rank, BishopShape, outline, fill);
        Screen& scr = screenOf(g);
        const Point c = squareCorner(r, file, rank);
        // The cross goes on after the fill, which would otherwise have to flow around it.
        setColour(scr, outline);
        setTextMagnification(scr, 1);
        outTextXY(scr, c.x + 23, c.y + 18, "+");
        setTextMagnification(scr, 2);
    }
}

void drawSquare(GameState& g, int file, int rank, i16 code) {
    // drawPiece would leave the old picture standing for EmptyCode, as it matches no kind.
    if (code == EmptyCode) {
        drawEmptySquare(g, file, rank);
    } else {
        drawPiece(g, file, rank, code);
    }
}

void drawBoard(GameState& g, const Position& p) {
    const int n = g.rules->boardSide;
    for (int rank = 1; rank <= n; ++rank)
        for (int file = 1; file <= n; ++file) drawSquare(g, file, rank, p.at(file, rank));
}

void sparkleSquare(GameState& g, int file, int rank, int count) {
    Platform& plat = *g.platform;
    const Point c = squareCorner(*g.rules, file, rank);
    for (int i = 0; i < count; ++i) {
        int colour = Yellow;
        // A second random number is drawn only when the first is at least 0.33, and the tone takes
        // another when sound is on. The search draws its root noise from the same generator, so
        // adding, dropping or reordering a draw can change the computer's later moves.
        if (randomReal(g.rng) >= 0.33) colour = randomReal(g.rng) < 0.5 ? LightRed : DarkGrey;
        // The centre lies at most 40 pixels in and the radius is 4, so a sparkle reaches no
        // further than 44 and stays inside the 50-pixel square.
        const int x = c.x + 10 + randomInt(g.rng, 30);
        const int y = c.y + 10 + randomInt(g.rng, 30);
        setColour(plat.screen, colour);
        drawCircle(plat.screen, x, y, 4);
        if (g.settings.soundOn) tone(plat, 300 + randomInt(g.rng, 400));
    }
    tone(plat, 0);
}

}  // namespace kivo
