// Positions and moves for the PGN tests, written as text: pieces as "Ke1"
// (upper case White, lower case Black), moves as "e2e4".
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/rules.h"
#include "core/engine/state.h"

namespace kivo::pgntest {

inline i16 codeOf(char letter, const VariantRules& r) {
    const bool white = letter >= 'A' && letter <= 'Z';
    const char up = white ? letter : static_cast<char>(letter - 'a' + 'A');
    const i16 kind = up == 'P'   ? PawnCode
                     : up == 'N' ? r.knightCode
                     : up == 'B' ? r.bishopCode
                     : up == 'R' ? RookCode
                     : up == 'Q' ? QueenCode
                                 : KingCode;
    return white ? kind : wrap16(-kind);
}

inline Position position(const std::string& pieces, const VariantRules& r) {
    Position p{};
    std::istringstream in(pieces);
    for (std::string w; in >> w;) p.at(w[1] - 'a' + 1, w[2] - '0') = codeOf(w[0], r);
    return p;
}

inline Move mv(const std::string& m) {
    return Move{wrap16(m[1] - '0'), wrap16(m[0] - 'a' + 1), wrap16(m[3] - '0'), wrap16(m[2] - 'a' + 1)};
}

// Plays the moves on g.position as the program records them: the piece (or
// the promotion piece named by a fifth letter) onto the destination, the
// rook of a king moving two files from e, the pawn taken en passant.
inline void play(GameState& g, const std::string& moves) {
    std::istringstream in(moves);
    for (std::string w; in >> w;) {
        const Move m = mv(w);
        Position& p = g.position;
        i16 piece = p.at(m.fromFile, m.fromRank);
        if (w.size() == 5) piece = codeOf(piece > 0 ? static_cast<char>(w[4] - 'a' + 'A') : w[4], *g.rules);
        if ((piece == KingCode || piece == -KingCode) && m.fromFile == 5 && (m.toFile == 3 || m.toFile == 7)) {
            const int from = m.toFile == 3 ? 1 : 8, to = m.toFile == 3 ? 4 : 6;
            p.at(to, m.toRank) = p.at(from, m.fromRank);
            p.at(from, m.fromRank) = 0;
        }
        if ((piece == PawnCode || piece == -PawnCode) && m.fromFile != m.toFile && p.at(m.toFile, m.toRank) == 0)
            p.at(m.toFile, m.fromRank) = 0;
        p.at(m.fromFile, m.fromRank) = 0;
        p.at(m.toFile, m.toRank) = piece;
        recordMove(g, m);
    }
}

}  // namespace kivo::pgntest
