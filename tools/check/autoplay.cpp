/*
 * Starts a game without a platform and carries it forward one half-move at a time. The caller
 * searches the state, then hands the move and score to playAutoplayMove, which leaves the same
 * state ready for the next search.
 */
#include "tools/check/autoplay.h"

#include "core/engine/engine.h"

namespace kivo {

GameState autoplayStart(const VariantRules& rules, i16 level, uint32_t seed) {
    GameState g;
    initGameState(g, rules, nullptr);
    seedRng(g.rng, seed);
    g.settings.level = level;
    g.searchDepth = rules.startDepthIsLevel ? level : i16{1};
    g.settings.bothSidesSame = true;
    g.humanSide = !g.sideToMove;
    return g;
}

void playAutoplayMove(GameState& g, Move best, i16 score) {
    const VariantRules& rules = *g.rules;
    g.lastScore = score;
    applyMove(g, g.position, best, -1);
    recordMove(g, best);
    g.previousScore = g.lastScore;
    g.sideToMove = !g.sideToMove;
    // Kept opposite to the side to move, so the computer owns every turn.
    g.humanSide = !g.sideToMove;
    g.halfMoveCount = wrap16(g.halfMoveCount + 1);
    if (rules.updateSearchDepth) {
        rules.updateSearchDepth(g);  // with its own tests
    } else {
        updateSearchDepth(g);
        testMateScore(g);
    }
}

}  // namespace kivo
