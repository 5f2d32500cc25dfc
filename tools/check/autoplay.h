// Autoplay in-process, as the bench and the tests play it: the computer on
// both sides, no screen and no clocks.
#pragma once
#include <cstdint>

#include "core/engine/state.h"

namespace kivo {

// A game at its start for the given rules and level, the generator seeded.
GameState autoplayStart(const VariantRules& rules, i16 level, uint32_t seed);

// Plays the search's move for real, then takes the steps the game takes
// between turns (without the clocks): the score kept, the side and the
// half-move count, the depth policy with its mate test.
void playAutoplayMove(GameState& g, Move best, i16 score);

}  // namespace kivo
