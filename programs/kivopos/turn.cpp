// KIVOPOS's turn and depth policy: the depth is the level for the whole game
// (only the clock lowers it), and a mate score ends the game after the turn
// that produced it.
#include "core/engine/engine.h"
#include "core/flow/flow.h"
#include "core/interaction/interaction.h"
#include "core/sound/sound.h"
#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

namespace {

constexpr i16 FanfareSwing = 550;
constexpr int ThinkDelayMs = 400;

bool unset(const Move& m) { return m.fromRank == 0; }

void rememberComputerMove(GameState& g, Move m) {
    for (int h = 5; h > 0; --h) g.kivopos.computerMoveHistory[h] = g.kivopos.computerMoveHistory[h - 1];
    g.kivopos.computerMoveHistory[0] = m;
}

}  // namespace

void playTurn(GameState& g) {
    const i16 old = g.lastScore;
    if (g.humanSide == g.sideToMove) {
        enterHumanMove(g);
        return;
    }

    if (g.platform) delayMs(*g.platform, ThinkDelayMs);
    const bool computerWhite = !g.humanSide;
    Move move{};
    g.lastScore = kivo::searchBestMove(g, computerWhite, move, 0);

    const bool swing = computerWhite ? g.lastScore > wrap16(old + FanfareSwing)
                                     : g.lastScore < wrap16(old - FanfareSwing);
    if (swing && g.platform) playFanfare(g);

    // A computer that sees its king lost makes no move; the depth policy
    // then ends the game.
    if (computerWhite ? g.lastScore < -KingLostScore : g.lastScore > KingLostScore) return;
    // Nothing chosen (no move at all, or only the stalemate value at depth
    // 1): the computer cannot play, and passing would repeat for ever in
    // autoplay, so the game ends here.
    if (unset(move)) {
        g.gameOver = true;
        return;
    }

    if (g.settings.soundOn && g.platform) moveBeep(g);
    kivo::applyMove(g, g.position, move, -1);
    recordMove(g, move);
    g.lastMove = move;
    rememberComputerMove(g, move);
}

void updateSearchDepth(GameState& g) {
    g.previousScore = g.lastScore;
    if (g.settings.timeLimitOn) {
        // Without a time limit the depth stays the level it got at the start.
        g.searchDepth = g.settings.level;
        applyLastMinuteRule(g);
        timeOutTest(g);
    }
    if (g.previousScore > KingLostScore || g.previousScore < -KingLostScore) g.gameOver = true;
}

}  // namespace kivo::kivopos
