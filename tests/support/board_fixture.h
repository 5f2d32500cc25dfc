// Small positions for the engine's tests: pieces placed on an empty board by a
// text such as "Ke1 Qd1 Pe2 ke8 pd7" (upper case White, lower case Black).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/engine/engine.h"
#include "core/engine/notation.h"
#include "tests/support/notation.h"

namespace kivo::testing {

inline std::string text(Move m) { return moveText(m); }

// Places the pieces on an empty board (evaluation word 0); the kings placed
// become the king squares.
inline void place(GameState& g, std::string_view placement) {
    std::string bad;
    if (!placePieces(g, placement, &bad)) ADD_FAILURE() << "bad placement word " << bad;
}

inline GameState stateWith(const VariantRules& rules, std::string_view placement, i16 halfMoves = 0) {
    GameState g;
    initGameState(g, rules, nullptr);
    place(g, placement);
    g.halfMoveCount = halfMoves;
    return g;
}

// The shared engine's rules with the position-setup program's piece codes
// (305 bishop, 300 knight) and its queen-only promotion bonus: what the shared
// generators and move application see of that program's boards.
inline const VariantRules& setupCodesRules() {
    static const VariantRules rules = [] {
        VariantRules r = baseRules();
        r.programName = "setup-codes";
        r.bishopCode = 305;
        r.knightCode = 300;
        r.autoPromotionBonus = 800;
        return r;
    }();
    return rules;
}

// The noise the next root move will draw, without drawing it.
inline int nextNoise(const GameState& g, int range, int offset) {
    Rng copy = g.rng;
    return randomInt(copy, range) - offset;
}

// A copy of the rules whose root noise is always 0.
inline VariantRules quietRules(const VariantRules& r) {
    VariantRules q = r;
    q.noiseRange = 1;
    q.noiseOffset = 0;
    return q;
}

}  // namespace kivo::testing
