// Small boards for KIVOPOS's engine tests: pieces placed by square name.
#pragma once
#include <initializer_list>
#include <utility>

#include "core/engine/state.h"
#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"

namespace kivo::testing {

inline Square sq(const char* name) {
    return Square{static_cast<i16>(name[0] - 'a' + 1), static_cast<i16>(name[1] - '0')};
}

inline Move mv(const char* from, const char* to) {
    const Square f = sq(from), t = sq(to);
    return Move{f.rank, f.file, t.rank, t.file};
}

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
    g.level = searchDepth;
}

inline i16 at(const GameState& g, const char* name) {
    const Square s = sq(name);
    return g.position.at(s.file, s.rank);
}

}  // namespace kivo::testing
