// Where KIVOPOS's search and its literal form part: the nodes whose values
// differ are followed down to those where the difference starts, and each
// of those must be a stalemate that the literal search takes for a mate, or
// a reply to a root move mated by the rules that it takes for a stalemate.
#pragma once
#include <algorithm>
#include <iterator>
#include <vector>

#include "programs/kivopos/kivopos.h"
#include "tests/kivopos/king_safety.h"

namespace kivo::testing {

struct SearchDifferences {
    int stalematesAsMates = 0;  // stalemated by the rules, scored as mated by the literal search
    int matesAsStalemates = 0;  // mated by the rules, scored as stalemated by the literal search
    int unexplained = 0;
};

// Every move of the side loses its king (or it has none): mated or stalemated.
inline bool allMovesLose(bool white, i16 score) { return white ? score < -KingLostScore : score > KingLostScore; }
// Stalemate is worth 3000 to the stalemated side.
inline i16 stalemateScore(bool white) { return white ? 3000 : -3000; }

// The node (the side white to move at ply, the scores the two searches gave
// it) and the nodes under it where the difference starts. mateMoves: the
// moves of the root side within which the depth sees a mate.
inline void followDifference(GameState& g, bool white, i16 ply, i16 mended, i16 literal, int mateMoves,
                             SearchDifferences& out) {
    struct Child {
        Move move;
        i16 mended, literal;
    };
    std::vector<Child> differ;
    if (ply <= g.searchDepth && std::abs(g.position.score) < KingLostScore) {
        anyMove(g.position, white, [&](int f, int r, int tf, int tr) {
            const Move m{static_cast<i16>(r), static_cast<i16>(f), static_cast<i16>(tr), static_cast<i16>(tf)};
            const Position saved = g.position;
            i16 e[3];
            std::copy(std::begin(g.kivopos.evalBeforePly), std::end(g.kivopos.evalBeforePly), e);
            kivopos::applyMove(g, g.position, m, ply);
            i16 applied[3];
            std::copy(std::begin(g.kivopos.evalBeforePly), std::end(g.kivopos.evalBeforePly), applied);
            Move reply{};
            const i16 mv = kivopos::searchBestMove(g, !white, reply, static_cast<i16>(ply + 1));
            std::copy(applied, applied + 3, g.kivopos.evalBeforePly);
            const i16 lv = kivopos::searchBestMoveLiteral(g, !white, reply, static_cast<i16>(ply + 1));
            std::copy(e, e + 3, g.kivopos.evalBeforePly);
            g.position = saved;
            if (mv != lv) differ.push_back({m, mv, lv});
            return false;
        });
    }
    for (const Child& c : differ) {
        const Position saved = g.position;
        kivopos::applyMove(g, g.position, c.move, ply);
        followDifference(g, !white, static_cast<i16>(ply + 1), c.mended, c.literal, mateMoves, out);
        g.position = saved;
    }
    if (!differ.empty() || mended == literal) return;
    // The node's own test tells the two apart.
    if (allMovesLose(white, literal) && mended == stalemateScore(white) && stalemated(g.position, white)) {
        ++out.stalematesAsMates;
    } else if (ply == 1 && literal == stalemateScore(white) && allMovesLose(white, mended) &&
               matedWithin(g.position, white, mateMoves - 1, false)) {
        ++out.matesAsStalemates;
    } else {
        ++out.unexplained;
    }
}

}  // namespace kivo::testing
