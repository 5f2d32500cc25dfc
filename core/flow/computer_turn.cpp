// One turn of the game: the human's move entry, or the computer's search and
// move with its fanfare, its hold in a lost position and its taunts.
#include "core/display/display.h"
#include "core/engine/engine.h"
#include "core/flow/flow.h"
#include "core/interaction/interaction.h"
#include "core/sound/sound.h"

namespace kivo {

namespace {

using namespace colour;

// A score swing beyond this since the computer's previous search plays the
// fanfare.
constexpr int FanfareSwing = 766;

const char* const Taunts[12] = {
    "Ahhh! I feel very good!",
    "     Nyahaha!",
    "        Don't cry! ",
    " Ha! I'm going to win!",
    "Give up! I'm better!",
    "Try against Lindqvaar!",
    "You ain't Morvanek!",
    "You make stupid moves!",
    "You play like a donkey!",
    "Do you play chess or dice?",
    "You should take level 1!",
    "Go back to preschool!",
};

void computerTurn(GameState& g, i16 oldScore) {
    delayMs(*g.platform, 300);
    const bool computerWhite = !g.humanSide;
    Move best{};  // stays all zero when the search delivers no move
    g.lastScore = searchBestMove(g, computerWhite, best, 0);

    const bool swung = computerWhite ? g.lastScore > wrap16(oldScore + FanfareSwing)
                                     : g.lastScore < wrap16(oldScore - FanfareSwing);
    if (swung) playFanfare(g);

    // At a low depth a computer that sees its king lost makes no move; with no
    // move delivered at all it passes the same way.
    const bool kingLost = computerWhite ? g.lastScore < -KingLostScore : g.lastScore > KingLostScore;
    if ((g.searchDepth < 3 && kingLost) || best.fromRank == 0) return;

    if (g.settings.soundOn) moveBeep(g);
    applyMove(g, g.position, best, -1);
    recordMove(g, best);
    g.lastMove = best;

    if (!g.settings.bothSidesSame && !computerWhite && g.previousScore < -330 && g.rules->showMessageLine &&
        randomReal(g.rng) < 0.24) {
        showTaunt(g);
    }
}

}  // namespace

void playTurn(GameState& g) {
    if (g.rules->playTurn) {
        g.rules->playTurn(g);
    } else {
        playTurnStandard(g);
    }
}

void playTurnStandard(GameState& g) {
    const i16 old = g.lastScore;
    if (g.humanSide == g.sideToMove) {
        enterHumanMove(g);
    } else {
        computerTurn(g, old);
    }
    if (g.rules->showStatusLine) drawStatusLine(g);
}

void showTaunt(GameState& g) {
    const int r = randomInt(g.rng, 13);
    if (r > 0) g.texts.messageText = Taunts[r - 1];  // r = 0 keeps the last text
    drawText(g, MessageLine, Cyan, g.texts.messageText);
}

}  // namespace kivo
