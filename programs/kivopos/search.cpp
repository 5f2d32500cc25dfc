// KIVOPOS's search: full-width minimax over pseudo-legal moves in which a
// captured king decides the line, with stalemate worth 3000 to the
// stalemated side, mates verified one ply above the leaves (at searchDepth 5
// also where a mate in two ends), and one more ply after a capture and
// recapture at searchDepth 2.
//
// Two variants share the code. The literal one skips the stalemate check of
// the reply to a root move whenever a mate was confirmed anywhere under that
// reply, also in a line that began with a reply losing the king at once, and
// so can score a stalemating root move as a mate. The mended one (the
// program's) then asks whether the side to move has any move that keeps its
// king: with none, and the king not attacked now, the reply is a stalemate.
// At searchDepth 5 the literal one tests for mate only at ply 4 and ply 1,
// so a stalemate on the root side's second move counts as a mate and a
// quiet mate in two as a stalemate of the reply; the mended one also tests
// the node at ply 3 and gives level 4's verdicts on every mate in two.
//
// This is the full-width form: the program's search from the root is the
// windowed one (search_window.cpp), which gives its move and score and
// asks it for the verdicts of single nodes.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/engine/engine.h"
#include "core/engine/generators.h"
#include "programs/kivopos/kivopos.h"
#include "programs/kivopos/search_parts.h"

namespace kivo::kivopos {

namespace {

constexpr i16 StartBest = 9999;
constexpr i16 Stalemate = 3000;

// How a node was entered: normally, or as the check of a node whose side had
// no move at all (the other side moving again in the same position).
enum class Entry { Normal, CheckOfStuckSide };

struct Outcome {
    i16 score;
    bool noMoveAtAll;  // the side to move had no move (only set for check entries)
};

template <bool Mended>
Outcome searchNode(GameState& g, bool white, Move& out, i16 ply, Entry entry);

// The other side moves again at once in the same position, one ply above the
// leaves; the evaluation word is kept.
template <bool Mended>
Outcome moveAgain(GameState& g, bool otherWhite, bool stuck) {
    Position& p = g.position;
    const i16 saved = p.score;
    Move scratch{};
    const Outcome o = searchNode<Mended>(g, otherWhite, scratch, g.searchDepth,
                                         stuck ? Entry::CheckOfStuckSide : Entry::Normal);
    p.score = saved;
    return o;
}

// The capture extension at searchDepth 2: the moves at plies 0 and 1 of the
// line changed the word by more than about a minor piece, so the node gets one
// more ply to see the recapture.
bool extendAfterCapture(GameState& g) {
    i16* e = g.kivopos.evalBeforePly;
    const bool captured = std::abs(wrap16(e[0] - e[1])) > 124 ||
                          std::abs(wrap16(e[0] - e[2])) > 124 ||
                          std::abs(wrap16(e[1] - e[2])) > 125;
    if (captured) e[0] = e[1] = e[2] = g.position.score;
    return captured;
}

// The shared generators with KIVOPOS's move application, its search for the
// replies and its piece codes.
template <bool Mended>
struct KivoposMoves {
    static void apply(GameState& g, Position& p, Move m, i16 ply) { kivo::applyMove(g, p, m, ply); }
    static i16 search(GameState& g, bool white, Move& out, i16 ply) {
        return searchNode<Mended>(g, white, out, ply, Entry::Normal).score;
    }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

// The moves of the side to move, each answered only by the test whether the
// other side can take the king at once (the test of the mate checks).
struct KeepsKingProbe {
    static void apply(GameState& g, Position& p, Move m, i16 ply) { kivo::applyMove(g, p, m, ply); }
    static i16 search(GameState& g, bool white, Move&, i16) {
        return moveAgain<true>(g, white, false).score;
    }
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

}  // namespace

// Whether the side to move has a move after which its king cannot be taken
// at once (the other side's best is short of the mate checks' 9000). Leaves
// the position, its word and the E values as it found them.
bool hasMoveKeepingKing(GameState& g, bool white, i16 ply) {
    i16 saved[3];
    std::copy(std::begin(g.kivopos.evalBeforePly), std::end(g.kivopos.evalBeforePly), saved);
    SearchNode node;
    node.whiteToMove = white;
    node.ply = ply;
    node.bestScore = white ? wrap16(-StartBest) : StartBest;
    if (white) {
        scanSquares<8, KeepsKingProbe, true>(g, node);
    } else {
        scanSquares<8, KeepsKingProbe, false>(g, node);
    }
    std::copy(saved, saved + 3, g.kivopos.evalBeforePly);
    return white ? node.bestScore > -KingLostScore : node.bestScore < KingLostScore;
}

namespace {

// The nodes whose side, when every move loses its king, is tested for being
// mated or stalemated: the deepest node whose moves are still answered, and
// at searchDepth 5 (mended) also the defender's answer to the root side's
// second move, where a mate in two ends; without it level 5 took a
// stalemate on that move for a mate and, with no mate confirmed, a real mate
// in two for a stalemate of the reply to the root move.
template <bool Mended>
bool checksMate(const GameState& g, i16 ply) {
    return ply == g.searchDepth - 1 || (Mended && g.searchDepth == 5 && ply == 3);
}

template <bool Mended>
Outcome searchNode(GameState& g, bool white, Move& out, i16 ply, Entry entry) {
    Position& p = g.position;
    if (ply == 1) g.kivopos.mateConfirmed = false;

    bool leaf = std::abs(p.score) >= KingLostScore;
    if (!leaf && g.searchDepth == 2 && ply == 3 && extendAfterCapture(g)) ply = 2;

    SearchNode node;
    node.whiteToMove = white;
    node.ply = ply;
    node.bestScore = white ? wrap16(-StartBest) : StartBest;
    if (leaf || ply > g.searchDepth) return {p.score, false};
    if (searchHalted(g)) return {p.score, false};  // a cut search: nobody reads it

    const uint64_t movesBefore = g.engine.movesTried;
    if (white) {
        scanSquares<8, KivoposMoves<Mended>, true>(g, node);
    } else {
        scanSquares<8, KivoposMoves<Mended>, false>(g, node);
    }
    i16 best = node.bestScore;

    // Every move loses the king, or there is no move: mated, stalemated, or
    // with both sides stuck (only from typed-in positions) a draw.
    const bool allLost = white ? best < -KingLostScore : best > KingLostScore;
    // Both sides without a move would make the two checks below call each other
    // for ever at searchDepth 1; such a position counts as a draw there.
    const bool stuck = g.engine.movesTried == movesBefore && g.searchDepth == 1;
    if (allLost && stuck && entry == Entry::CheckOfStuckSide) return {best, true};

    bool mateHere = false;  // this node's own check found the king attacked
    if (allLost && checksMate<Mended>(g, ply)) {
        const Outcome v = moveAgain<Mended>(g, !white, stuck);
        if (v.noMoveAtAll) {
            best = 0;
        } else if (white ? v.score <= -KingLostScore : v.score >= KingLostScore) {
            g.kivopos.mateConfirmed = true;
            mateHere = true;
        } else {
            best = white ? Stalemate : wrap16(-Stalemate);
        }
    }
    const bool stillAllLost = white ? best < -KingLostScore : best > KingLostScore;
    // A mate confirmed under this node counts only when the side to move has
    // a move that keeps its king; the mate found in a line that began with an
    // impossible reply says nothing about this node.
    if (stillAllLost && ply == 1 &&
        !(g.kivopos.mateConfirmed && (!Mended || mateHere || hasMoveKeepingKing(g, white, ply)))) {
        const Outcome v = moveAgain<Mended>(g, !white, stuck);
        if (v.noMoveAtAll) {
            best = 0;
        } else if (white ? v.score > -KingLostScore : v.score < KingLostScore) {
            best = white ? Stalemate : wrap16(-Stalemate);
        }
    }

    out = node.bestMove;
    return {best, false};
}

}  // namespace

i16 searchBestMoveFullWidth(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    return searchNode<true>(g, whiteToMove, out, ply, Entry::Normal).score;
}

bool kingTakenIfPassing(GameState& g, bool white) {
    const i16 v = moveAgain<true>(g, !white, false).score;
    return white ? v <= -KingLostScore : v >= KingLostScore;
}

bool testsForMate(const GameState& g, i16 ply) { return checksMate<true>(g, ply); }

i16 searchBestMoveLiteral(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    return searchNode<false>(g, whiteToMove, out, ply, Entry::Normal).score;
}

}  // namespace kivo::kivopos
