// The fast search below the root: a node (the table, the two orders), its
// moves searched one after the other or shared with idle threads, the score
// of an applied move with the 16-bit wrap guard, the nodes above the leaves
// that score their moves in place, and the ply-2 counts the reference would
// leave. Included by the fast search only.
#pragma once
#include <algorithm>
#include <cassert>

#include "core/engine/search_fast_moves.h"
#include "core/engine/search_fast_threads.h"
#include "core/engine/search_reference.h"

namespace kivo::fast {

template <int N, bool W>
int node(Ctx<N>& c, int ply, int lo, int hi);

template <int N>
void resolveCount(Ctx<N>& c);

// ---- the wrap guard

// Non-pawn pieces of the colour that have at least one move: a free
// (empty or enemy) square beside it in one of its directions.
template <int N>
int movablePieces(const Ctx<N>& c, bool white) {
    const Geometry<N>& G = GeometryOf<N>;
    const uint64_t own = c.occ[white ? 0 : 1];
    int count = 0;
    for (uint64_t b = own; b; b &= b - 1) {
        const int s = __builtin_ctzll(b);
        const i16 code = codeAt<N>(c.g.position, s);
        const i16 kind = code > 0 ? code : wrap16(-code);
        if (kind == PawnCode) continue;
        const uint64_t straight = G.kingBits[s] & (G.rayBits[s][Down] | G.rayBits[s][Up] | G.rayBits[s][Left] |
                                                   G.rayBits[s][Right]);
        uint64_t near = G.kingBits[s];  // king and queen: the eight neighbours
        if (kind == c.knight) near = G.knightBits[s];
        else if (kind == RookCode) near = straight;
        else if (kind == c.bishop) near = G.kingBits[s] & ~straight;
        if (near & ~own) ++count;
    }
    return count;
}

// Moves the given side makes from ply `from` (side `sideAtFrom` to move) to
// the last ply that generates moves.
inline int movesLeft(int from, bool sideAtFrom, int depth, bool side) {
    int count = 0;
    for (int q = from; q <= depth; ++q)
        if (((q - from) % 2 == 0 ? sideAtFrom : !sideAtFrom) == side) ++count;
    return count;
}

// No value in the subtree of the node at `ply` (side `white` to move) reaches
// the top (high) or the bottom of the 16-bit range.
template <int N>
bool edgeUnreachable(const Ctx<N>& c, int ply, bool white, bool high) {
    if (!c.margin) return false;
    // high values need Black without a move, low ones White
    const bool stuck = !high;
    return movablePieces(c, stuck) >= movesLeft(ply, white, c.depth, !stuck) + 1;
}

// ---- the score of an applied move

// The leaf value of the position reached, with the count the reference
// holds there.
template <int N>
i16 leaf(Ctx<N>& c, int ply, bool white) {
    if (ply == 2) c.g.engine.ply2MoveCount = 0;
    if (ply == 1) {
        resolveCount(c);
        c.g.engine.ply2MoveCount = c.refCount;
    }
    return leafValue(c.g, white);
}

template <int N, bool W>
inline int childNode(Ctx<N>& c, int ply, int lo, int hi) {
    return node<N, !W>(c, ply, lo, hi);
}

// The score of the move just applied by side W, in the window (lo, hi). A
// pawn capture's child is searched with the window shifted by the
// adjustment; where the child's value may wrap at the 16-bit edge, a test at
// the edge settles it.
template <int N, bool W>
int scoreApplied(Ctx<N>& c, const FastMove& m, int childPly, int lo, int hi) {
    const Position& p = c.g.position;
    const bool pawnCapture = (m.own == PawnCode || m.own == -PawnCode) && m.target != 0;
    const int adj = pawnCapture ? pawnAdjust<N, W>(p, m) : 0;
    if (decided(p.score) || childPly > c.depth) return wrap16(leaf(c, childPly, !W) + adj);
    if (adj == 0) return childNode<N, W>(c, childPly, lo, hi);
    c.shift -= adj;
    const int r = childNode<N, W>(c, childPly, lo - adj, hi - adj);
    c.shift += adj;
    // judged by the window as it stands now (narrowed by the splits' bounds)
    if (!narrowWindow(c, lo, hi)) return lo;
    const int clo = lo - adj, chi = hi - adj;
    if (adj > 0) {
        if (r >= chi) {
            const int edge = Inf - adj;  // values from here on wrap to the bottom
            bool wraps = chi >= edge;
            WithoutBounds<N> plain(c);
            if (!wraps && !edgeUnreachable(c, childPly, !W, true))
                wraps = childNode<N, W>(c, childPly, edge - 1, edge) >= edge;
            if (!wraps) return hi;
            return wrap16(childNode<N, W>(c, childPly, edge - 1, Inf) + adj);
        }
        if (r <= clo) return lo;
        return wrap16(r + adj);
    }
    if (r <= clo) {
        const int edge = -Inf - 1 - adj;  // values up to here wrap to the top
        bool wraps = clo <= edge;
        WithoutBounds<N> plain(c);
        if (!wraps && !edgeUnreachable(c, childPly, !W, false))
            wraps = childNode<N, W>(c, childPly, edge, edge + 1) <= edge;
        if (!wraps) return lo;
        return wrap16(childNode<N, W>(c, childPly, -Inf - 1, edge + 1) + adj);
    }
    if (r >= chi) return hi;
    return wrap16(r + adj);
}

// ---- the ply-2 count the reference leaves

template <int N, bool W>
i16 movesAppliedAtPly2(Ctx<N>& c);

// The count the reference holds after the ply-1 node of side W1 has tried
// move m (the ply-2 node below it resets and counts its own moves).
template <int N, bool W1>
i16 countBelow(Ctx<N>& c, const FastMove& m) {
    WithoutBounds<N> plain(c);  // (tests at the thresholds, whatever bounds the node has)
    const i16 saved = c.g.position.score;
    applyDeep(c, m, 1);
    i16 count = 0;
    if (!decided(c.g.position.score) && 2 <= c.depth) count = movesAppliedAtPly2<N, !W1>(c);
    undo(c, m, saved, 1);
    return count;
}

// The number of moves the ply-2 node (side W2, position on the board) applies
// before its scan stops.
template <int N, bool W2>
i16 movesAppliedAtPly2(Ctx<N>& c) {
    MoveList l;
    generate<N, W2>(c, l);
    int passedPiece = -1;
    i16 tried = 0;
    for (int i = 0; i < l.n; ++i) {
        const FastMove& m = l.m[i];
        if (passedPiece >= 0 && m.piece != passedPiece) break;
        tried = m.index;
        if (passedPiece >= 0) continue;  // the rest of the passing piece's moves
        const i16 saved = c.g.position.score;
        applyDeep(c, m, 2);
        const bool passes = W2 ? scoreApplied<N, W2>(c, m, 3, KingLostScore, PastKingLost) >= PastKingLost
                               : scoreApplied<N, W2>(c, m, 3, -PastKingLost, -KingLostScore) <= -PastKingLost;
        undo(c, m, saved, 2);
        if (passes) passedPiece = m.piece;
    }
    return tried;
}

// The probe of the stalemate test, run by the reference with the count it
// would hold; returns whether the side at ply 1 is stalemated.
template <int N, bool W1>
bool probeStalemate(Ctx<N>& c, i16 count) {
    c.g.engine.ply2MoveCount = count;
    Move scratch;
    const i16 v = referenceSearch<N, StandardPolicy<N>>(c.g, !W1, scratch, wrap16(c.depth), true);
    return W1 ? v > -KingLostScore : v < KingLostScore;
}

// A split of the node at ply (position on the board, side white to move)
// over the owner's list l: what every helper starts from, the owner's
// killers below the node included.
template <int N>
void openSplit(Ctx<N>& c, SplitPoint<N>& sp, void (*work)(Ctx<N>&, SplitPoint<N>&), bool white, int ply,
               const MoveList& l) {
    sp.parent = c.split;
    sp.boundParent = c.bounds;
    sp.work = work;
    sp.position = c.g.position;
    sp.hash = c.hash;
    sp.occ[0] = c.occ[0];
    sp.occ[1] = c.occ[1];
    sp.depth = c.depth;
    sp.salt = c.salt;
    sp.margin = c.margin;
    sp.white = white;
    sp.shift = c.shift;
    sp.count = c.g.engine.ply2MoveCount;
    sp.ply = ply;
    sp.moves = l.m;
    std::memcpy(sp.killers[ply + 1], c.killers[ply + 1], sizeof c.killers[0] * (MaxPly + 1 - ply));
}

// The two tests of countAfterPly1 for ply-1 move m: whether it loses the
// king, and whether it passes a won king.
template <int N, bool W1>
bool ply1Loses(Ctx<N>& c, const FastMove& m) {
    return W1 ? scoreApplied<N, W1>(c, m, 2, -PastKingLost, -KingLostScore) <= -PastKingLost
              : scoreApplied<N, W1>(c, m, 2, KingLostScore, PastKingLost) >= PastKingLost;
}
template <int N, bool W1>
bool ply1Passes(Ctx<N>& c, const FastMove& m) {
    return W1 ? scoreApplied<N, W1>(c, m, 2, KingLostScore, PastKingLost) >= PastKingLost
              : scoreApplied<N, W1>(c, m, 2, -PastKingLost, -KingLostScore) <= -PastKingLost;
}

// The plies a node needs below it to share its moves: on the 6x6 boards a
// node three plies above the leaves has too little below each move to pay
// for a split.
template <int N>
constexpr int SplitDepthLeft = N == 6 ? 4 : 3;

// What each thread of a shared count does: takes the next test (two a move:
// loses, passes) and marks its answer (1 or 0). A test the scan never asks
// for is passed by: whether a move after one known to keep the king loses
// it, and either test of a move after one known to pass.
template <int N, bool W1>
void ply1TestWork(Ctx<N>& c, SplitPoint<N>& sp) {
    WithoutBounds<N> plain(c);  // (the tests are never below a split's bounds)
    for (;;) {
        const int k = sp.next.fetch_add(1);
        if (k >= sp.n) return;
        const int i = k / 2;
        const bool losesTest = k % 2 == 0;
        if (i > sp.firstPasses.load(std::memory_order_relaxed) ||
            (losesTest && i > sp.firstKeeps.load(std::memory_order_relaxed)))
            continue;
        const FastMove& m = sp.moves[i];
        const i16 saved = c.g.position.score;
        applyDeep(c, m, 1);
        const bool yes = losesTest ? ply1Loses<N, W1>(c, m) : ply1Passes<N, W1>(c, m);
        undo(c, m, saved, 1);
        sp.marks[k] = yes ? 1 : 0;
        if (losesTest != yes) lowerTo(losesTest ? sp.firstKeeps : sp.firstPasses, i);
    }
}

// Both tests of every move of the ply-1 node (position on the board),
// searched by idle threads with this one; marks[2i] and marks[2i + 1] the
// answers for move i. Every answer is what the node's scan would find
// (some of them it never asks for).
template <int N, bool W1>
void sharePly1Tests(Ctx<N>& c, const MoveList& l, int8_t* marks) {
    SplitPoint<N> sp;
    // (at ply 0 for the pool: the splits nearest the root are joined first;
    // the killers from ply 1 down)
    openSplit(c, sp, &ply1TestWork<N, W1>, W1, 0, l);
    sp.marks = marks;
    sp.n = 2 * l.n;
    shareNode(c, sp);
}

// The count the reference leaves after the ply-1 node of side W1 (position
// on the board, not decided, with at least one move). With idle threads at
// hand the node's tests are searched by all of them first; the scan then
// reads their answers.
template <int N, bool W1>
i16 countAfterPly1(Ctx<N>& c) {
    MoveList l;
    generate<N, W1>(c, l);
    if (l.n == 0) {
        probeStalemate<N, W1>(c, c.refCount);
        return c.g.engine.ply2MoveCount;
    }
    int8_t marks[2 * MaxMoves];
    const bool shared = c.pool && l.n >= 2 && c.depth - 1 >= SplitDepthLeft<N>;
    if (shared) sharePly1Tests<N, W1>(c, l, marks);
    bool allLose = true;
    int passedPiece = -1;
    int last = 0;
    for (int i = 0; i < l.n; ++i) {
        const FastMove& m = l.m[i];
        if (passedPiece >= 0 && m.piece != passedPiece) break;
        last = i;
        if (passedPiece >= 0) continue;
        const i16 saved = c.g.position.score;
        if (!shared) applyDeep(c, m, 1);
        bool loses = false;
        if (allLose) {
            loses = shared ? marks[2 * i] != 0 : ply1Loses<N, W1>(c, m);
            if (!loses) allLose = false;
        }
        if (!loses && (shared ? marks[2 * i + 1] != 0 : ply1Passes<N, W1>(c, m))) passedPiece = m.piece;
        if (!shared) undo(c, m, saved, 1);
    }
    const i16 count = countBelow<N, W1>(c, l.m[last]);
    if (passedPiece < 0 && allLose) {
        probeStalemate<N, W1>(c, count);
        return c.g.engine.ply2MoveCount;
    }
    return count;
}

// Works out the count the reference holds after the last root move, when it
// is still pending (a worker cannot: it marks its result instead).
template <int N>
void resolveCount(Ctx<N>& c) {
    if (c.worker) {
        c.usedCarry = true;  // the main thread searches this root move again, in order
        return;
    }
    if (!c.pending) return;
    WithoutBounds<N> plain(c);  // (a root move's count: never below a split)
    const Position here = c.g.position;
    const uint64_t hash = c.hash, occ[2] = {c.occ[0], c.occ[1]};
    setBoard(c, c.pendingPosition);
    c.pending = false;
    c.refCount = c.rootWhite ? countAfterPly1<N, false>(c) : countAfterPly1<N, true>(c);
    c.g.position = here;
    c.hash = hash;
    c.occ[0] = occ[0];
    c.occ[1] = occ[1];
}

// ---- the nodes above the leaves

// A node at ply >= 2 whose children are all leaves: one scan that scores
// each move as it is generated, without applying it (the word plus the
// move's terms, the leaf bias, the pawn-capture adjustment), and stops at
// the first move that cuts. Every score is exact, so the result is V itself
// or the bound at a cut. Generation order keeps the reference's stop before
// each piece once a king is won.
template <int N, bool W>
struct FrontierSink {
    const Ctx<N>& c;
    const Position& p;
    int ply, lo, hi;
    bool anyOrder;
    int word;
    int count;  // the count at the leaves, unless it is the move's index (ply 2)
    int best = W ? -NoMoveScore : NoMoveScore;
    int index = 0;
    i16 kind = 0;
    bool cut = false;

    bool piece(i16, i16 code) {
        if (!anyOrder && (W ? best > KingLostScore : best < -KingLostScore)) return false;
        kind = W ? code : wrap16(-code);
        return true;
    }
    [[gnu::always_inline]] bool move(int from, int to, i16, i16 target) {
        const Geometry<N>& G = GeometryOf<N>;
        ++index;
        const int tf = G.file[to];
        const i16 w = wrap16(word + c.terms.template delta<N>(W, kind, tf, G.rank[to], target, ply));
        const int n = ply == 2 ? index : count;
        // the leaf's side is the other one
        int v = W ? wrap16(w - wrap16(c.rules.blackLeafWeight * n))
                  : wrap16(w + wrap16(c.rules.whiteLeafWeight * n));
        if (kind == PawnCode && target != 0)
            v = wrap16(v + pawnCaptureStructure<N, W>(p, G.file[from], G.rank[from], tf));
        if (W ? v > best : v < best) best = v;
        if (W ? v >= hi : v <= lo) {
            cut = true;
            return false;
        }
        return true;
    }
};

// The same node from ply 3 when it may search in any order: every leaf
// then reads the same count, and the node's value is the plain maximum
// (Black: minimum) of exact scores, or the bound once one cuts, whatever
// order they come in. So the first move in the generation order is tried
// alone (most of these nodes cut on it); then each piece, in the scan
// order, scores its captures one by one and then its quiet moves at once:
// their terms depend on the piece alone (a knight's on whether it goes to
// an edge file, a pawn's on its square), so all of them score the same.
// The moves count as scored, the quiet moves of a piece together, or one
// of them where it cuts (the first move tried alone counts where it cuts).
// The first move in the generation order alone: whether it cuts (most
// nodes above the leaves cut on it).
template <int N, bool W>
struct FirstMoveSink {
    FrontierSink<N, W> s;
    bool piece(i16 number, i16 code) { return s.piece(number, code); }
    [[gnu::always_inline]] bool move(int from, int to, i16 own, i16 target) {
        s.move(from, to, own, target);
        return false;
    }
};

// The scoring piece by piece of a node above the leaves: each move's value
// (the leaf's side is the other one), the best, and the moves scored.
template <int N, bool W>
struct PieceByPiece {
    static constexpr uint64_t edgeFiles = [] {
        uint64_t b = 0;
        for (int r = 1; r <= N; ++r) b |= (1ULL << bitOf<N>(1, r)) | (1ULL << bitOf<N>(N, r));
        return b;
    }();
    Ctx<N>& c;
    const Position& p;
    int ply, lo, hi;
    int word = p.score;
    i16 bias = W ? wrap16(c.rules.blackLeafWeight * c.g.engine.ply2MoveCount)
                 : wrap16(c.rules.whiteLeafWeight * c.g.engine.ply2MoveCount);
    uint64_t enemy = c.occ[W ? 1 : 0], all = c.occ[0] | c.occ[1];
    int best = W ? -NoMoveScore : NoMoveScore;
    uint64_t scored = 0;

    [[gnu::always_inline]] int value(i16 kind, int to, i16 target) const {
        const Geometry<N>& G = GeometryOf<N>;
        const i16 w = wrap16(word + c.terms.template delta<N>(W, kind, G.file[to], G.rank[to], target, ply));
        return W ? wrap16(w - bias) : wrap16(w + bias);
    }
    // Keeps the value of `moves` moves that score the same; true at a cut.
    [[gnu::always_inline]] bool take(int v, int moves) {
        if (W ? v >= hi : v <= lo) {
            ++scored;
            return true;
        }
        scored += static_cast<uint64_t>(moves);
        if (W ? v > best : v < best) best = v;
        return false;
    }
    // The squares the piece attacks.
    [[gnu::always_inline]] uint64_t reach(i16 kind, int sq) const {
        const Geometry<N>& G = GeometryOf<N>;
        if (kind == PawnCode) return G.pawnCaptureBits[W ? 0 : 1][sq];
        if (kind == c.knight) return G.knightBits[sq];
        if (kind == KingCode) return G.kingBits[sq];
        constexpr const Ray* bishopRays = W ? WhiteBishopRays : BlackBishopRays;
        uint64_t r = 0;
        if (kind != c.bishop)
            for (const Ray d : RookRays) r |= rayReach<N>(sq, d, all);
        if (kind != RookCode)
            for (int k = 0; k < 4; ++k) r |= rayReach<N>(sq, bishopRays[k], all);
        return r;
    }
    // A pawn's steps ahead, one and (from its start rank) two; true at a cut.
    [[gnu::always_inline]] bool pawnSteps(int f, int r) {
        const int next = r + (W ? 1 : -1);
        if (next < 1 || next > N) return false;
        const int step = bitOf<N>(f, next);
        if (all >> step & 1) return false;
        if (take(value(PawnCode, step, 0), 1)) return true;
        const int two = r + (W ? 2 : -2);
        return c.rules.pawnDoubleStep && r == (W ? c.rules.whitePawnStartRank : c.rules.blackPawnStartRank) &&
               two >= 1 && two <= N && !(all >> bitOf<N>(f, two) & 1) &&
               take(value(PawnCode, bitOf<N>(f, two), 0), 1);
    }
    // The piece on sq: its captures one by one, then its quiet moves at once
    // (a knight's on the edge files and off them apart); true at a cut.
    [[gnu::always_inline]] bool piece(int sq) {
        const Geometry<N>& G = GeometryOf<N>;
        const int f = G.file[sq], r = G.rank[sq];
        const i16 code = codeAt<N>(p, sq);
        const i16 kind = W ? code : wrap16(-code);
        const uint64_t attacked = reach(kind, sq);
        for (uint64_t targets = attacked & enemy; targets; targets &= targets - 1) {
            const int t = __builtin_ctzll(targets);
            int v = value(kind, t, codeAt<N>(p, t));
            if (kind == PawnCode) v = wrap16(v + pawnCaptureStructure<N, W>(p, f, r, G.file[t]));
            if (take(v, 1)) return true;
        }
        if (kind == PawnCode) return pawnSteps(f, r);
        const uint64_t quiet = attacked & ~all;
        if (!quiet) return false;
        if (kind == c.knight) {
            const uint64_t inner = quiet & ~edgeFiles, edge = quiet & edgeFiles;
            if (inner && take(value(kind, __builtin_ctzll(inner), 0), squareCount(inner))) return true;
            return edge && take(value(kind, __builtin_ctzll(edge), 0), squareCount(edge));
        }
        return take(value(kind, __builtin_ctzll(quiet), 0), squareCount(quiet));
    }
};

template <int N, bool W>
int frontierAnyOrder(Ctx<N>& c, int ply, int lo, int hi) {
    const Position& p = c.g.position;
    {
        FirstMoveSink<N, W> first{{c, p, ply, lo, hi, true, p.score, c.g.engine.ply2MoveCount}};
        scanMoves<N, W>(c, first);
        if (first.s.cut) {
            ++c.g.engine.movesTried;
            ++c.stats.nodes[ply];
            c.stats.cut(ply, true);
            return W ? hi : lo;
        }
    }
    PieceByPiece<N, W> s{c, p, ply, lo, hi};
    bool cut = false;
    for (uint64_t order = scanOrder<N, W>(c.occ[W ? 0 : 1]); order; order &= order - 1) {
        if (s.piece(scanSquare<N, W>(__builtin_ctzll(order)))) {
            cut = true;
            break;
        }
    }
    c.g.engine.movesTried += s.scored;
    if (cut) {
        ++c.stats.nodes[ply];
        c.stats.cut(ply, s.scored == 1);
        return W ? hi : lo;
    }
    c.stats.list(ply, static_cast<int>(s.scored));
    return s.best;
}

// The node in the generation order, one move after the other.
template <int N, bool W>
int frontierInOrder(Ctx<N>& c, int ply, int lo, int hi) {
    const Position& p = c.g.position;
    const bool anyOrder = W ? hi <= PastKingLost : lo >= -PastKingLost;
    if (anyOrder && !narrowWindow(c, lo, hi)) return lo;
    FrontierSink<N, W> s{c, p, ply, lo, hi, anyOrder, p.score, c.g.engine.ply2MoveCount};
    scanMoves<N, W>(c, s);
    c.g.engine.movesTried += static_cast<uint64_t>(s.index);
    if (s.cut) {
        ++c.stats.nodes[ply];
        c.stats.cut(ply, s.index == 1);
        return W ? hi : lo;
    }
    c.stats.list(ply, s.index);
    return s.best;
}

template <int N, bool W>
int frontier(Ctx<N>& c, int ply, int lo, int hi) {
    if (ply >= 3 && (W ? hi <= PastKingLost : lo >= -PastKingLost)) return frontierAnyOrder<N, W>(c, ply, lo, hi);
    return frontierInOrder<N, W>(c, ply, lo, hi);
}

template <int N, bool W>
int expand(Ctx<N>& c, int ply, int lo, int hi, MoveList& l, Picker<N, W>& order, uint16_t& bestMove);
template <int N, bool W>
int expandPassing(Ctx<N>& c, int ply, int lo, int hi, const MoveList& l, uint16_t& bestMove);

// ---- a node

// In the debug build: the sides' squares as bits are kept with the board.
template <int N>
[[gnu::always_inline]] inline void checkOccupancy([[maybe_unused]] const Ctx<N>& c) {
#ifndef NDEBUG
    uint64_t occ[2];
    occupancyOf<N>(c.g.position, occ);
    assert(occ[0] == c.occ[0] && occ[1] == c.occ[1]);
#endif
}

// A node's result r for the window (lo, hi) kept: its best move as the
// board's hint and, where the node uses the table (key), the bound in the
// table. A stopped or cut search keeps nothing (r may be no value at all).
template <int N>
[[gnu::always_inline]] inline void keepResult(Ctx<N>& c, int ply, int lo, int hi, int r, uint16_t bestMove,
                                              uint64_t hint, const uint64_t* key) {
    if (c.split && stopped(c.split)) return;
    if (searchHalted(c.g)) return;
    // (a hint kept already is not written again: the threads read the same
    // boards' hints, and a write takes the line from every one of them)
    if (bestMove != NoMove && c.table->hint(hint) != bestMove) c.table->keepHint(hint, bestMove);
    if (!key) return;
    if (r <= lo) c.table->store(*key, lo, SearchTable::AtMost, bestMove, c.depth - ply);
    else if (r >= hi) c.table->store(*key, hi, SearchTable::AtLeast, bestMove, c.depth - ply);
    else c.table->store(*key, r, SearchTable::Exact, bestMove, c.depth - ply);
}

// A node below the root searched with the window (lo, hi): the nodes above
// the leaves score in place; a window reaching past a won king searches in
// the generation order, any other in the picker's; from ply 2 to two plies
// above the leaves the table answers or keeps the result.
// The table's entry for the node at key, against the window narrowed by the
// splits' bounds: true when it settles the node (its value in r); hit keeps
// the entry's move either way.
template <int N>
[[gnu::always_inline]] inline bool answeredByTable(Ctx<N>& c, uint64_t key, int lo, int hi, SearchTable::Hit& hit,
                                                   int& r) {
    if (!narrowWindow(c, lo, hi)) {
        r = lo;
        return true;
    }
    hit = c.table->probe(key);
    r = hit.bound == SearchTable::AtLeast ? hi : lo;
    if (hit.bound == SearchTable::Exact) r = hit.value;
    return hit.bound == SearchTable::Exact || (hit.bound == SearchTable::AtLeast && hit.value >= hi) ||
           (hit.bound == SearchTable::AtMost && hit.value <= lo);
}

// The test up to the edge of a node whose window reaches past a won king
// (White: hi > 9001): true when it settles the node (its value in r),
// false when the node passes.
template <int N, bool W>
[[gnu::always_inline]] inline bool answeredShortOfTheEdge(Ctx<N>& c, int ply, int lo, int hi, int& r) {
    r = W ? node<N, W>(c, ply, lo, PastKingLost) : node<N, W>(c, ply, -PastKingLost, hi);
    return W ? r < PastKingLost : r > -PastKingLost;
}

template <int N, bool W>
int node(Ctx<N>& c, int ply, int lo, int hi) {
    checkOccupancy(c);
    if (ply >= 2 && ply == c.depth) return frontier<N, W>(c, ply, lo, hi);
    if (c.split && stopped(c.split)) return lo;  // nobody reads it
    if (searchHalted(c.g)) return lo;            // a cut search: nobody reads it
    uint16_t bestMove = NoMove;
    const bool anyOrder = W ? hi <= PastKingLost : lo >= -PastKingLost;
    if (c.bounds && !anyOrder) {  // searched in order with the window it has
        WithoutBounds<N> plain(c);
        return node<N, W>(c, ply, lo, hi);
    }
    // A window reaching past a won king needs the generation order. Most
    // nodes do not win it: a test up to the edge, in any order, answers
    // them; only a node that reaches the edge (passes) is searched again.
    const bool passes = !anyOrder && (ply >= 2 || c.rootLost) && (W ? lo < KingLostScore : hi > -KingLostScore);
    int answer;
    if (passes && answeredShortOfTheEdge<N, W>(c, ply, lo, hi, answer)) return answer;
    // the table from ply 2, the hints from ply 1, up to two plies above the
    // leaves (where the squares' hash is kept)
    const bool hinted = ply <= c.depth - 2 && c.table;
    const bool useTable = hinted && ply >= 2;
    uint64_t key = 0, hint = 0;
    if (hinted) {
        hint = hintKey<W>(c.hash);
        __builtin_prefetch(c.table->hintSlot(hint));
    }
    if (useTable) {
        key = nodeKey<N, W>(c, ply);
        __builtin_prefetch(c.table->bucket(key));
    }
    // generated while the table's bucket comes in, unless it comes in stages
    MoveList l;
    const bool inStages = anyOrder && ply >= 3 && c.staged;
    if (!inStages) {
        if (anyOrder) generateKeyed<N, W>(c, l, ply);
        else generate<N, W>(c, l);
    }
    if (!hinted) {
        if (passes && c.rootLost) return expandPassing<N, W>(c, ply, lo, hi, l, bestMove);
        auto order = inStages ? Picker<N, W>::inStages(c, l, ply, NoMove) : Picker<N, W>::whole(c, l, anyOrder);
        return expand<N, W>(c, ply, lo, hi, l, order, bestMove);
    }
    // Bounds are kept as the window states them: a result r <= lo as
    // V <= lo, r >= hi as V >= hi, anything between as V.
    SearchTable::Hit hit;
    if (useTable && answeredByTable(c, key, lo, hi, hit, answer)) return answer;
    // the table's move first, else the board's hint
    const uint16_t first = !anyOrder ? NoMove : hit.move != NoMove ? hit.move : c.table->hint(hint);
    if (anyOrder) {
        ++c.stats.orderProbes;
        if (first != NoMove) ++c.stats.orderMoves;
    }
    if (!inStages && first != NoMove) hashMoveFirst(l, first);
    auto order = inStages ? Picker<N, W>::inStages(c, l, ply, first) : Picker<N, W>::whole(c, l, anyOrder);
    const int r = passes && c.rootLost ? expandPassing<N, W>(c, ply, lo, hi, l, bestMove)
                                       : expand<N, W>(c, ply, lo, hi, l, order, bestMove);
    if (!narrowWindow(c, lo, hi)) return r;  // kept as the bounds now stand
    keepResult(c, ply, lo, hi, r, bestMove, hint, useTable ? &key : nullptr);
    return r;
}

// ---- a node's moves

// The window of a child of a node of side W searched with (lo, hi) whose
// best so far is best; allLose: at ply 1 while every child so far loses
// the king.
template <bool W>
inline void childWindow(int lo, int hi, int best, bool allLose, int& cl, int& ch) {
    if (W) {
        cl = std::max(lo, best);
        if (best <= KingLostScore) cl = std::min(cl, KingLostScore);
        ch = hi;
        if (allLose) {
            cl = std::min(cl, -PastKingLost);
            ch = std::max(ch, -KingLostScore);
        }
    } else {
        ch = std::min(hi, best);
        if (best >= -KingLostScore) ch = std::max(ch, -KingLostScore);
        cl = lo;
        if (allLose) {
            ch = std::max(ch, PastKingLost);
            cl = std::min(cl, KingLostScore);
        }
    }
}

// ---- the shared nodes
//
// A node splits after its first move when it may search in any order (so
// the order of the rest does not matter), at ply 1 once a move keeps the
// king (so the stalemate test is out of the question), with enough depth
// left to pay for it and a thread looking for work. Each move is searched
// with the window of the best known when it is taken, which is at most as
// narrow as the sequential one: each result is as valid. The node's value is
// the best of the results above their window's lower edge, or the bound at
// a cut, as in the sequential loop.

// What each thread of a split does: takes the next move until none is left
// or the split stops.
template <int N, bool W>
void splitWork(Ctx<N>& c, SplitPoint<N>& sp) {
    for (;;) {
        if (stopped(&sp)) return;
        const int i = sp.next.fetch_add(1);
        if (i >= sp.n) return;
        const FastMove& m = sp.moves[sp.order[i]];
        // the node's window, narrowed by the splits above it
        int lo = sp.lo, hi = sp.hi;
        if (!narrowWindow(sp.boundParent, sp.shift, lo, hi)) {
            sp.stop.store(true);  // the node matters to none of the splits above
            return;
        }
        int cl, ch;
        childWindow<W>(lo, hi, sp.best.load(std::memory_order_relaxed), false, cl, ch);
        const i16 saved = c.g.position.score;
        applyDeep(c, m, sp.ply);
        const int r = scoreApplied<N, W>(c, m, sp.ply + 1, cl, ch);
        undo(c, m, saved, sp.ply);
        if (stopped(&sp)) return;  // r may be anything
        lo = sp.lo, hi = sp.hi;
        if (!narrowWindow(sp.boundParent, sp.shift, lo, hi)) {
            sp.stop.store(true);
            return;
        }
        childWindow<W>(lo, hi, sp.best.load(std::memory_order_relaxed), false, cl, ch);
        if (W ? r >= ch : r <= cl) {
            std::lock_guard<std::mutex> lock(sp.m);
            if (!sp.cut) {
                sp.bestMove = m.packed;
                sp.cutAt = W ? ch : cl;
            }
            sp.cut = true;
            sp.stop.store(true);
            remember(c, m, sp.ply);
            return;
        }
        if (W ? r > cl : r < ch) {
            std::lock_guard<std::mutex> lock(sp.m);
            if (W ? r > sp.best.load() : r < sp.best.load()) {
                sp.best.store(r);
                sp.bestMove = m.packed;
            }
        }
    }
}

// Whether the node at ply hands the rest of its moves to idle threads (the
// first move has been searched; anyOrder as in the node).
template <int N>
inline bool sharesRest(const Ctx<N>& c, int ply, bool anyOrder, bool someDoNotLose) {
    return anyOrder && c.pool && c.depth - ply >= SplitDepthLeft<N> && (ply != 1 || someDoNotLose) &&
           c.pool->idle.load(std::memory_order_relaxed) > 0;
}

// The node's value with move m and the moves the picker has left searched by
// the threads of a split; best and bestMove as after the moves before m.
// (This and the stalemate test below compile into expand's own body, as the
// rest of the node's loop does.)
template <int N, bool W>
[[gnu::always_inline]] inline int searchShared(Ctx<N>& c, int ply, int lo, int hi, const MoveList& l,
                                               Picker<N, W>& order, const FastMove& m, int best,
                                               uint16_t& bestMove) {
    SplitPoint<N> sp;
    openSplit(c, sp, &splitWork<N, W>, W, ply, l);
    sp.lo = lo;
    sp.hi = hi;
    sp.best.store(best);
    sp.bestMove = bestMove;
    for (const FastMove* rest = &m; rest; rest = order.next())
        sp.order[sp.n++] = static_cast<uint16_t>(rest - l.m);
    shareNode(c, sp);
    bestMove = sp.bestMove;
    if (sp.cut) return sp.cutAt;
    return sp.best.load();
}

// The stalemate test of a ply-1 node of side W every move of which loses
// the king (or that has none), with the count the reference holds at the
// probe; the probe's count is kept for the root.
template <int N, bool W>
[[gnu::always_inline]] inline bool stalematedAtPly1(Ctx<N>& c, const MoveList& l) {
    i16 count;
    if (l.n == 0) {
        resolveCount(c);
        count = c.refCount;
    } else {
        int last = 0;
        for (int i = 1; i < l.n; ++i)
            if (l.m[i].index > l.m[last].index) last = i;
        count = countBelow<N, W>(c, l.m[last]);
    }
    const bool stalemate = probeStalemate<N, W>(c, count);
    c.probeFired = true;
    c.probeCount = c.g.engine.ply2MoveCount;
    return stalemate;
}

// A node's moves in the picker's order, each with its child's window, until
// a cut or (in the generation order) the stop after a piece that wins the
// king; bestMove: the move that cut or the best.
template <int N, bool W>
int expand(Ctx<N>& c, int ply, int lo, int hi, MoveList& l, Picker<N, W>& order, uint16_t& bestMove) {
    const bool anyOrder = W ? hi <= PastKingLost : lo >= -PastKingLost;
    const bool atPly1 = ply == 1;
    int best = W ? -NoMoveScore : NoMoveScore;
    bool someDoNotLose = false;
    int piece = -1;
    bool first = true;
    SearchStats& st = c.stats;
    st.list(ply, l.n);
    while (const FastMove* next = order.next()) {
        const FastMove& m = *next;
        if (!first && sharesRest(c, ply, anyOrder, someDoNotLose)) {
            const int r = searchShared<N, W>(c, ply, lo, hi, l, order, m, best, bestMove);
            if (W ? r >= hi : r <= lo) st.cut(ply, false);
            return r;
        }
        if (!anyOrder && m.piece != piece) {
            if (W ? best > KingLostScore : best < -KingLostScore) break;
            piece = m.piece;
        }
        const bool firstMove = first;
        first = false;
        int elo = lo, ehi = hi;  // narrowed by the splits' bounds
        if (!narrowWindow(c, elo, ehi)) return elo;
        int cl, ch;
        childWindow<W>(elo, ehi, best, atPly1 && !someDoNotLose, cl, ch);
        const i16 saved = c.g.position.score;
        applyDeep(c, m, ply);
        const int r = scoreApplied<N, W>(c, m, ply + 1, cl, ch);
        undo(c, m, saved, ply);
        if (c.bounds) {  // the child judged by the bounds as they stand now
            elo = lo, ehi = hi;
            if (!narrowWindow(c, elo, ehi)) return elo;
            childWindow<W>(elo, ehi, best, atPly1 && !someDoNotLose, cl, ch);
        }
        if (W ? r >= ch : r <= cl) {
            remember(c, m, ply);
            bestMove = m.packed;
            st.cut(ply, firstMove);
            return W ? ehi : elo;
        }
        if (W ? r > cl : r < ch) {
            if (W ? r >= -KingLostScore : r <= KingLostScore) someDoNotLose = true;
            if (W ? r > best : r < best) {
                best = r;
                bestMove = m.packed;
            }
        }
        if (W ? best >= ehi : best <= elo) {
            st.cut(ply, firstMove);
            return W ? ehi : elo;
        }
    }
    if (atPly1 && !someDoNotLose && stalematedAtPly1<N, W>(c, l)) return 0;
    return best;
}

// Whether move m of side W at ply passes a won king: a null window at the
// edge.
template <int N, bool W>
bool passesTheEdge(Ctx<N>& c, int ply, const FastMove& m) {
    const i16 saved = c.g.position.score;
    applyDeep(c, m, ply);
    const bool yes = W ? scoreApplied<N, W>(c, m, ply + 1, KingLostScore, PastKingLost) >= PastKingLost
                       : scoreApplied<N, W>(c, m, ply + 1, -PastKingLost, -KingLostScore) <= -PastKingLost;
    undo(c, m, saved, ply);
    return yes;
}

// A node that searches in the generation order and is known to pass (its
// value is beyond a won king): the value is the maximum (Black: minimum)
// over the moves of the first piece in the scan order one of whose moves
// passes, as every earlier move scores at most 9000 (Black: at least
// -9000). So the pieces are tested in the scan order, each move for a pass
// alone (a null window at the edge), a piece's captures first by victim
// (whether one of them passes does not depend on the order); then that
// piece's moves are searched in any order, the passing one first, its
// captures next. l: the node's moves in the generation order.
template <int N, bool W>
int expandPassing(Ctx<N>& c, int ply, int lo, int hi, const MoveList& l, uint16_t& bestMove) {
    MoveList piece;
    int passing = -1;
    for (int from = 0, to = 0; passing < 0 && from < l.n; from = to) {
        piece.n = 0;
        piece.nKeyed = 0;
        for (to = from; to < l.n && l.m[to].piece == l.m[from].piece; ++to) {
            FastMove& m = piece.m[piece.n] = l.m[to];
            m.key = m.target != 0 ? captureKey<N, W>(c, m.to, m.own, m.target) : 0;
            if (m.key > 0) piece.keyed[piece.nKeyed++] = static_cast<uint16_t>(piece.n);
            ++piece.n;
        }
        auto tests = Picker<N, W>::whole(c, piece, false);
        while (const FastMove* m = tests.next())
            if (passesTheEdge<N, W>(c, ply, *m)) {
                passing = static_cast<int>(m - piece.m);
                break;
            }
    }
    if (passing < 0) return W ? lo : hi;  // a stopped search: nobody reads it
    // (the picker took the keyed moves in turn: the keys stand, the list is
    // picked again from the start)
    piece.nKeyed = 0;
    for (int i = 0; i < piece.n; ++i) {
        if (i == passing) piece.m[i].key = 1 << 30;
        if (piece.m[i].key > 0) piece.keyed[piece.nKeyed++] = static_cast<uint16_t>(i);
    }
    auto order = Picker<N, W>::whole(c, piece, false);
    return expand<N, W>(c, ply, lo, hi, piece, order, bestMove);
}

}  // namespace kivo::fast
