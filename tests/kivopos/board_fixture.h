// Small boards for KIVOPOS's engine tests: pieces placed by square name.
#pragma once
#include <initializer_list>
#include <utility>

#include "core/engine/state.h"
#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"
#include "tests/support/notation.h"  // sq("e2"), mv("e2", "e4")

namespace kivo::testing {

using Placement = std::initializer_list<std::pair<const char*, int>>;

// A KIVOPOS game state without a screen: the pieces given, word 0, the king
// squares where the kings stand (or where the dialog would have left them),
// halfMoveCount 100 as at every game start.
inline void setUp(GameState& g, Placement pieces, i16 searchDepth = 2) {
    initGameState(g, kivoposRules(), nullptr);
    g.position = Position{};
    for (const auto& [name, code] : pieces) {
        const Square s = sq(name);
        g.position.at(s.file, s.rank) = static_cast<i16>(code);
        if (code == 20000) g.whiteKingSquare = s;
        if (code == -20000) g.blackKingSquare = s;
    }
    g.halfMoveCount = 100;
    g.searchDepth = searchDepth;
    g.settings.level = searchDepth;
}

inline i16 at(const GameState& g, const char* name) {
    const Square s = sq(name);
    return g.position.at(s.file, s.rank);
}

}  // namespace kivo::testing
