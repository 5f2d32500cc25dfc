// Small positions for the engine tests: pieces placed on an empty board by a
// text such as "Ke1 Qd1 Pe2 ke8 pd7" (upper case White, lower case Black).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/engine/engine.h"

namespace kivo::testing {

inline i16 codeOf(const VariantRules& r, char letter) {
    switch (letter) {
        case 'K': return KingCode;
        case 'Q': return QueenCode;
        case 'R': return RookCode;
        case 'B': return r.bishopCode;
        case 'N': return r.knightCode;
        case 'P': return PawnCode;
    }
    ADD_FAILURE() << "unknown piece letter " << letter;
    return 0;
}

inline Square squareOf(std::string_view s) { return Square{wrap16(s[0] - 'a' + 1), wrap16(s[1] - '0')}; }

// "e2e4" as a Move.
inline Move mv(std::string_view s) {
    const Square from = squareOf(s.substr(0, 2)), to = squareOf(s.substr(2, 2));
    return Move{from.rank, from.file, to.rank, to.file};
}

inline std::string text(Move m) {
    return {static_cast<char>('a' + m.fromFile - 1), static_cast<char>('0' + m.fromRank),
            static_cast<char>('a' + m.toFile - 1), static_cast<char>('0' + m.toRank)};
}

// Places the pieces on an empty board (evaluation word 0); the kings placed
// become the king squares.
inline void place(GameState& g, std::string_view placement) {
    g.position = Position{};
    while (!placement.empty()) {
        const size_t start = placement.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        placement.remove_prefix(start);
        const std::string_view w = placement.substr(0, 3);
        placement.remove_prefix(w.size());
        const bool white = w[0] >= 'A' && w[0] <= 'Z';
        const i16 code = codeOf(*g.rules, static_cast<char>(white ? w[0] : w[0] - 'a' + 'A'));
        const Square s = squareOf(w.substr(1));
        g.position.at(s.file, s.rank) = white ? code : wrap16(-code);
        if (code == KingCode) (white ? g.whiteKingSquare : g.blackKingSquare) = s;
    }
}

inline GameState stateWith(const VariantRules& rules, std::string_view placement, i16 halfMoves = 0) {
    GameState g;
    initGameState(g, rules, nullptr);
    place(g, placement);
    g.halfMoveCount = halfMoves;
    return g;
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
