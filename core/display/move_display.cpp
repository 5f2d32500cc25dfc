// How a real move appears on the board, and the status line below it.
#include <string>

#include "core/display/display.h"
#include "core/engine/notation.h"

namespace kivo {

namespace {

using namespace colour;

// A computer's quiet move: the piece drains out of its square row by row
// while a black silhouette of it builds up on the target square.
void transferAnimation(GameState& g, Move m, i16 code) {
    Platform& plat = *g.platform;
    Screen& scr = plat.screen;
    const Point from = squareCorner(*g.rules, m.fromFile, m.fromRank);
    const Point to = squareCorner(*g.rules, m.toFile, m.toRank);
    const int background = squareColour(m.fromFile, m.fromRank);
    const int outline = code < 0 ? White : Black;

    // empty the inside of the piece, leaving its outline
    setFillColour(scr, background);
    floodFill(scr, from.x + 25, from.y + 30, outline);

    for (int i = 4; i <= 46; ++i) {
        for (int j = 8; j <= 42; ++j) {
            if (getPixel(scr, from.x + j, from.y + i) != background) {
                putPixel(scr, to.x + j, to.y + i, Black);
                putPixel(scr, to.x + j - 1, to.y + i - 1, Black);
            }
            putPixel(scr, from.x + j, from.y + i, background);
            if (j % 3 == 0) delayMs(plat, 1);
        }
    }
}

}  // namespace

void showMove(GameState& g, const Position& p, Move m, i16 code) {
    const VariantRules& r = *g.rules;
    const bool animate = g.platform->run.animate;
    const bool capture = p.at(m.toFile, m.toRank) != EmptyCode;
    if (capture && animate) sparkleSquare(g, m.toFile, m.toRank, r.captureSparkles);
    const bool keyboardMove = g.humanSide == g.sideToMove;
    if (keyboardMove || g.gameOver || capture || !r.animateComputerMoves || !animate) {
        drawEmptySquare(g, m.fromFile, m.fromRank);
    } else {
        transferAnimation(g, m, code);
    }
    drawPiece(g, m.toFile, m.toRank, code);
}

void drawStatusLine(GameState& g) {
    if (!g.rules->showStatusLine) return;
    drawText(g, StatusLine, Black, g.texts.statusText);
    const Move& m = g.lastMove;
    std::string text = std::to_string(wrap16(g.halfMoveCount + 2) / 2);
    text += ". ";
    text += moveText(m);
    g.texts.statusText = text;
    drawText(g, StatusLine, White, g.texts.statusText);
}

}  // namespace kivo
