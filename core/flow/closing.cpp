// The closing scene (Black's king wandering to a low tune, then a sweep of
// sparkles) and the farewell screen.
#include "core/display/display.h"
#include "core/engine/engine.h"
#include "core/flow/flow.h"
#include "platform/keys.h"

namespace kivo {

namespace {

using namespace colour;
// Steps count from 0 to this value, so a walk that no Enter cuts short makes 196 moves, the last
// of which brings the farewell text and the sweep.
constexpr i16 LastStep = 195;

// Pulls a coordinate into 1..side, so a king square of 0 becomes 1 and the board is never indexed
// outside its range.
i16 clampToBoard(i16 v, i16 side) {
    if (v < 1) return 1;
    if (v > side) return side;
    return v;
}

}  // namespace

void runClosingScene(GameState& g) {
    Platform& p = *g.platform;
    const VariantRules& r = *g.rules;
    const i16 n = r.boardSide;
    if (!p.run.animate) return;

    drawText(g, PressEnterPrompt, Green, "PRESS ENTER");
    // Any value but Enter will do: an Enter left over from an earlier prompt would otherwise end
    // the walk after its first step.
    g.lastKey = 'a';
    Square king = r.closingKingFromFixedSquare ? r.closingKingSquare : g.blackKingSquare;
    king.file = clampToBoard(king.file, n);
    king.rank = clampToBoard(king.rank, n);
    i16 step = 0;
    int notes[7];
    for (int& f : notes) f = 80 + randomInt(g.rng, 40);
    // Black's pieces are negative codes. The king is put on its square by hand because the fixed
    // or clamped square need not hold it, and applyMove below moves it from there.
    g.position.at(king.file, king.rank) = wrap16(-KingCode);

    do {
        if (keyWaiting(p)) g.lastKey = static_cast<char>(readKey(p));
        const Square old = king;
        // Each coordinate shifts by -1, 0 or 1; the draw is repeated when both shifts are 0, so
        // every step really moves the king.
        do {
            king.file = wrap16(old.file + randomInt(g.rng, 3) - 1);
            king.rank = wrap16(old.rank + randomInt(g.rng, 3) - 1);
        } while (king == old);
        // A step off the board turns back towards the centre.
        if (king.rank < 1) king.rank = 2;
        // From file 1 a step to 0 becomes 2, one square the other way, so the king still leaves
        // its old square.
        if (king.file < 1) king.file = 2;
        if (king.file > n) king.file = wrap16(n - 1);
        if (king.rank > n) king.rank = wrap16(n - 1);
        g.lastMove = Move{old.rank, old.file, king.rank, king.file};
        applyMove(g, g.position, g.lastMove, -1);
        if (g.settings.soundOn) tone(p, notes[step % 7]);
        if (step == LastStep) {
            drawText(g, PressEnterPrompt, Black, "PRESS ENTER");
            drawText(g, MessageLine, Yellow, "THAT'S ALL, FOLKS!");
            tone(p, 0);
            for (int rank = 1; rank <= n; ++rank) {
                for (int file = 1; file <= n; ++file) {
                    sparkleSquare(g, file, rank, r.closingSweepSparkles);
                    delayMs(p, r.closingSweepWaitMs);
                }
            }
        }
        step = wrap16(step + 1);
        // step has already been raised, so the first wait uses 1; a result of zero or less means
        // no wait at all.
        const int waitMs = r.closingWaitBase - r.closingWaitFactor * step;
        if (waitMs > 0) delayMs(p, waitMs);
        if (g.settings.soundOn) tone(p, 0);
    } while (step <= LastStep && g.lastKey != keys::Enter);
}

void showFeedbackScreen(GameState& g) {
    writeConsoleLines(g.platform->console, g.rules->farewell);
    if (!g.rules->farewell.empty()) g.platform->holdLastScreen = true;
}

}  // namespace kivo
