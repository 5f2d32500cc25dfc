// The keyboard's move: a square cursor for the from- and the to-square, the
// loose screening of the move, and the promotion prompt.
#include <cstdlib>

#include "core/display/display.h"
#include "core/engine/engine.h"
#include "core/interaction/interaction.h"
#include "core/sound/sound.h"
#include "platform/keys.h"

namespace kivo {

namespace {

constexpr int CursorColour = colour::Yellow;
constexpr int MarkColour = colour::LightGreen;

// The outermost ring of pixels of the square.
void drawCursorFrame(GameState& g, int file, int rank, int colour) {
    Screen& scr = g.platform->screen;
    const Point c = squareCorner(*g.rules, file, rank);
    setColour(scr, colour);
    moveTo(scr, c.x, c.y);
    lineRel(scr, 49, 0);
    lineRel(scr, 0, 49);
    lineRel(scr, -49, 0);
    lineRel(scr, 0, -49);
}

// The ring just inside the cursor's: the chosen from-square.
void drawFromMark(GameState& g, int file, int rank, int colour) {
    Screen& scr = g.platform->screen;
    const Point c = squareCorner(*g.rules, file, rank);
    setColour(scr, colour);
    moveTo(scr, c.x + 1, c.y + 1);
    lineRel(scr, 47, 0);
    lineRel(scr, 0, 47);
    lineRel(scr, -47, 0);
    lineRel(scr, 0, -47);
}

void eraseMessageLine(GameState& g) {
    if (g.rules->showMessageLine) drawText(g, MessageLine, colour::Black, g.texts.messageText);
}

// One step of the cursor, wrapping round the board. A cursor that starts off
// the board (a last move of zeros) comes onto it with its first step.
int stepUp(int v, int n) { return v >= n ? 1 : v + 1; }
int stepDown(int v, int n) { return v <= 1 ? n : v - 1; }

// Moves the cursor until Enter. Returns false when ESC ends the game (the
// first stage only; in the second ESC is an ordinary key).
bool runCursor(GameState& g, Square& cursor, bool firstStage) {
    const int n = g.rules->boardSide;
    for (;;) {
        drawCursorFrame(g, cursor.file, cursor.rank, CursorColour);
        const int key = readKey(*g.platform);
        drawCursorFrame(g, cursor.file, cursor.rank, squareColour(cursor.file, cursor.rank));
        if (firstStage && key == keys::Esc) {
            g.gameOver = true;
            eraseMessageLine(g);
            return false;
        }
        switch (key) {
            // The arrows' second bytes (so a typed H, P, K or M moves it too).
            case keys::Up: cursor.rank = wrap16(stepUp(cursor.rank, n)); break;
            case keys::Down: cursor.rank = wrap16(stepDown(cursor.rank, n)); break;
            case keys::Left: cursor.file = wrap16(stepDown(cursor.file, n)); break;
            case keys::Right: cursor.file = wrap16(stepUp(cursor.file, n)); break;
            default: break;
        }
        if (key == keys::Enter) return true;
    }
}

bool onBoard(int v, int n) { return v >= 1 && v <= n; }

}  // namespace

bool moveAdmitted(const GameState& g, const Position& p, Move m) {
    const VariantRules& r = *g.rules;
    const int n = r.boardSide;
    if (!onBoard(m.fromRank, n) || !onBoard(m.toRank, n) || !onBoard(m.fromFile, n) ||
        !onBoard(m.toFile, n))
        return false;
    const int piece = p.at(m.fromFile, m.fromRank);
    const int target = p.at(m.toFile, m.toRank);
    if (piece == EmptyCode) return false;
    if (m.fromFile == m.toFile && m.fromRank == m.toRank) return false;
    if (g.humanSide ? piece < 0 : piece > 0) return false;  // the other side's piece
    if (r.refuseOwnColourTarget && ((piece < 0 && target < 0) || (piece > 0 && target > 0)))
        return false;

    const int kind = std::abs(piece);
    const int df = std::abs(m.toFile - m.fromFile);
    const int dr = std::abs(m.toRank - m.fromRank);
    if (kind == r.bishopCode && dr != df) return false;
    if (kind == RookCode && df != 0 && dr != 0) return false;
    // a knight move is any change of square colour
    if (kind == r.knightCode && (m.fromFile + m.fromRank) % 2 == (m.toFile + m.toRank) % 2)
        return false;
    if (kind == QueenCode && dr != df && df != 0 && dr != 0) return false;
    if (kind == KingCode && ((r.kingMaxFileDelta > 0 && df > r.kingMaxFileDelta) || dr > 1))
        return false;
    if (kind == PawnCode) {
        const bool singleStepRank =
            m.fromRank >= r.pawnSingleStepFromRank && m.fromRank <= r.pawnSingleStepToRank;
        if (df > 1 || dr > r.pawnMaxRankDelta || dr == 0 || (singleStepRank && dr > 1))
            return false;
    }
    return true;
}

void enterHumanMove(GameState& g) {
    for (;;) {
        Square cursor{g.lastMove.toFile, g.lastMove.toRank};
        if (!runCursor(g, cursor, true)) return;
        const Square from = cursor;
        drawFromMark(g, from.file, from.rank, MarkColour);
        if (g.settings.soundOn) clickTone(g);

        runCursor(g, cursor, false);
        if (g.settings.soundOn) clickTone(g);

        const Move m{from.rank, from.file, cursor.rank, cursor.file};
        if (!moveAdmitted(g, g.position, m)) {
            drawFromMark(g, from.file, from.rank, squareColour(from.file, from.rank));
            continue;
        }
        applyMove(g, g.position, m, -1);
        g.lastMove = m;
        recordMove(g, m);
        eraseMessageLine(g);
        return;
    }
}

char promptPromotion(GameState& g) {
    const VariantRules& r = *g.rules;
    for (;;) {
        drawText(g, PromotionPrompt, colour::Yellow, r.promotionPrompt);
        int key = readKey(*g.platform);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        for (const PromotionChoice& choice : r.promotionChoices) {
            if (key == choice.key) {
                drawText(g, PromotionPrompt, colour::Black, r.promotionPrompt);
                return static_cast<char>(key);
            }
        }
    }
}

}  // namespace kivo
