// The production search: the reference's tree, searched with alpha-beta.
//
// What the reference computes (V is a node's value, White's view):
//   - A White node tries its pieces in scan order; before each square it stops
//     once its best has passed +9000. So V is the maximum (floored at -32700,
//     strict improvement) over the moves of the pieces up to and including
//     the first piece one of whose moves scores above 9000, and over all
//     moves when none does. A Black node is the mirror image (-9000, 32700).
//   - At ply 1 a node all of whose moves lose its king (or that has none) is
//     worth 0 when the other side, moving again, cannot take the king (the
//     probe, a one-ply search run here with the reference code itself).
//   - A pawn capture's score is the child's value plus the pawn-structure
//     adjustment (adj, -100..100), wrapped to 16 bits.
//   - Leaves are the evaluation word plus the ply-2 count bias; the count is
//     game state: reset at every ply-2 node, raised by every move applied at
//     ply 2, never reset between root moves nor between searches.
//
// Contract of every call here with a window (lo, hi): a result r <= lo means
// V <= lo, r >= hi means V >= hi, anything between is V itself (fail-hard;
// an exact value is always a valid answer).
//
// Why each pruning decision keeps the reference's answer:
//  1. Children below a White node are searched with a lower bound of at most
//     9000 until the node has passed +9000 (Black: an upper bound of at least
//     -9000). A child that fails low is then known not to pass, so the piece
//     at which the reference stops is known exactly; once passed, only the
//     rest of that piece's moves follow, which enter V through the maximum
//     alone, so the bound may rise above 9000 for them.
//  2. Beta cut-off: a White child scoring >= hi gives V >= hi. If it passes,
//     it belongs to the first passing piece (every earlier child is known not
//     to pass) and V is at least its score; if not, V is either the maximum
//     over a set containing it or a passing score above 9000 >= it.
//  3. Move order. With hi <= 9001 (White; Black: lo >= -9001) the window
//     cannot tell the cut from the plain maximum: a passing child scores
//     >= 9001 >= hi, so V >= hi exactly when the plain maximum is >= hi, and
//     below hi V is the plain maximum. Such nodes search captures first,
//     killers next (on the 8x8 board the quiet moves that cut most often in
//     the search so far after them), the rest in generation order. Every
//     other node searches in the generation order (where the stop and the
//     tie rule are the reference's own); one known to pass (by a test up to
//     the edge, in any order) is worth the best move of the first piece in
//     that order one of whose moves passes, so where every root move likely
//     loses the king the earlier pieces' moves are only tested at the edge,
//     and that piece's moves go in any order.
//  4. Ply 1: while every child so far loses the king, children get windows
//     that straddle -9000 (White: lower <= -9001, upper >= -9000), so "all
//     lose" is known exactly before the probe; the probe is the reference's.
//     A cut-off at ply 1 only happens once the node is known to be >= hi (or
//     <= lo) whether or not it is stalemated (0 lies on the right side).
//  5. The root tries every move in the generation order, exactly once, as
//     the reference does (so the noise draws are the same), stops after the
//     piece whose move passes, and searches each child with the window
//     (best, +inf) (Black: (-inf, best)): a move that does not beat best is
//     known not to, so the first of equal scores stays, as in the reference.
//  6. Leaf bias: a ply-2 node sets the count to the move's index in its own
//     generation order before searching it, whatever order it searches in.
//     The count the reference leaves after a root move is worked out only
//     when something reads it (a later root move that takes a king, an
//     empty ply-1 node's probe, the end of the search): which piece stops the
//     ply-1 node and how many moves the ply-2 node below its last move
//     applies are found with null-window tests at the thresholds, in the
//     generation order.
//  7. 16-bit wrap of pawn-capture scores. A child window is shifted by -adj;
//     that is exact unless the child's value lies within adj of the 16-bit
//     edge (a value >= 32768 - adj wraps to a very low score). Then the
//     ambiguous side of the result (fail-high for adj > 0, fail-low for
//     adj < 0) is settled by a null-window test at the edge, unless the edge
//     cannot be reached: leaf values are bounded (the word below 9000 plus
//     one move's terms plus the largest bias, plus 100 per level), so only
//     the +-32700 of a side that has no move can come near it, and a side
//     with more movable non-pawn pieces than the opponent has moves left is
//     never without a move (it moves one piece to and fro; the opponent takes
//     at most one piece a move, and no other move of the opponent takes away
//     the last move of a non-pawn piece).
//  8. Below the root, moves are applied and leaves scored through DeepTerms,
//     the move application's own terms (a test holds the two equal). A node
//     whose children are all leaves scores each move without applying it,
//     exactly, in one scan in the generation order, and stops at the first
//     that cuts (exact scores make the cut and the stop before a piece the
//     reference's). The root's move application (noise, the king approach,
//     the Black-history terms) is the reference's code. Calls that do not
//     fit (another ply than the root, a root already decided, a program with
//     its own move application, a board with a code the generators would
//     rewrite on undo) go to the reference unchanged.
//  9. The transposition table holds, for nodes below ply 1, what a call
//     proved about V under its window (V <= lo, V >= hi, or V), keyed on all
//     that decides V; an entry answers a call only when it proves that
//     call's answer. The move it keeps only orders nodes that may search in
//     any order, and so do the move hints beside it (from ply 1, keyed on the
//     squares and the side to move alone, so they carry over from the
//     shallower search, other windows and earlier moves of the game).
// 10. The root (RootSearch, on any number of threads from depth 4 on)
//     keeps the root's order, draws, stop and tie rule exactly; see there.
//     It may search a move out of turn: the likely best goes first (the
//     best of searches four and two plies shallower, the first of them
//     starting with the root board's hint), and its score bounds the windows
//     of the others (a move before it must reach one more to matter).
// 11. Shared nodes: below the root, a node with two or more plies under it
//     (three on the 6x6 boards) that may search in any order hands its
//     moves after the first to idle threads; each result is as valid as the
//     sequential one, and a cut stops the rest, whose results are never used
//     nor stored. The node's best so far narrows the windows of the nodes
//     below it while they are searched (see narrowWindow for why the
//     decisions stay the same).
//
// The pieces: search_fast_context.h (the context, the hashing),
// search_fast_moves.h (generation, ordering, apply and undo), search_table.h
// (the table), search_fast_threads.h (split points, the pool, the helper
// threads), search_fast_node.h (everything below the root); the root and the
// entry are here.
#include "core/engine/search_fast.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/search_fast_node.h"

namespace kivo {

namespace fast {
namespace {

// Bookkeeping of the count after a root move that is not a leaf.
template <int N>
void afterRootMove(Ctx<N>& c, bool probeFired, i16 probeCount, const Position& child) {
    if (probeFired) {
        c.refCount = probeCount;
        c.pending = false;
    } else {
        c.pending = true;
        c.pendingPosition = child;
    }
}

// The root's best move as the root board's hint, for a later search of the
// same board (a board the game comes back to; the boards two plies down
// keep their hints as any node does, for the next move but one).
template <int N, bool W>
void keepRootHint(Ctx<N>& c, uint64_t rootHash, Move best) {
    if (c.table && best.fromFile != 0)
        c.table->keepHint(hintKey<W>(rootHash), packSquares(best.fromFile, best.fromRank, best.toFile, best.toRank));
}

// The root move by move, as the reference tries them (below depth 4).
template <int N, bool W>
i16 rootSequential(Ctx<N>& c, const MoveList& l, Move& out) {
    GameState& g = c.g;
    int best = W ? -NoMoveScore : NoMoveScore;
    Move bestMove{};
    int piece = -1;
    for (int i = 0; i < l.n; ++i) {
        const FastMove& m = l.m[i];
        if (m.piece != piece) {
            if (W ? best > KingLostScore : best < -KingLostScore) break;
            piece = m.piece;
        }
        const i16 saved = g.position.score;
        ++g.engine.movesTried;
        applyMoveImpl<N, false>(g, g.position, asMove(m), 0);
        if (c.table) rehash(c, m);
        flipBits(c, m);
        const bool leafChild = decided(g.position.score);
        c.probeFired = false;
        const int r = W ? scoreApplied<N, W>(c, m, 1, best, Inf) : scoreApplied<N, W>(c, m, 1, -Inf - 1, best);
        if (!leafChild) afterRootMove(c, c.probeFired, c.probeCount, g.position);
        undo(c, m, saved, 0);
        if (W ? r > best : r < best) {
            best = r;
            bestMove = asMove(m);
        }
    }
    resolveCount(c);
    g.engine.ply2MoveCount = c.refCount;
    keepRootHint<N, W>(c, c.hash, bestMove);
    out = bestMove;
    return wrap16(best);
}

// ---- the bound behind the wrap guard

template <int N>
bool leafValuesClearOfTheEdge(const GameState& g, int depth) {
    const VariantRules& r = *g.rules;
    auto abs = [](int v) { return v < 0 ? -v : v; };
    const int h = g.halfMoveCount;
    int pawnAdvance = 0;
    for (int rank = 1; rank <= N; ++rank) {
        pawnAdvance = std::max(pawnAdvance, abs(apply_detail::pawnAdvance(r, true, rank, h)));
        pawnAdvance = std::max(pawnAdvance, abs(apply_detail::pawnAdvance(r, false, rank, h)));
    }
    // the largest change one move makes to the word, every term at once
    const int oneMove = 20000 + 3 * 40 + abs(r.knightDevelopment) + abs(r.knightEdge) + pawnAdvance +
                        std::max(abs(r.autoPromotionBonus), 820) + abs(r.centreFilePawnTerm) + 26 * N +
                        std::max<int>(abs(r.noiseOffset), abs(r.noiseRange)) + abs(h) + abs(h / 4);
    // the largest ply-2 count: the most moves either side could make, with
    // one more queen
    int mobility[2] = {0, 0};
    for (int f = 1; f <= N; ++f) {
        for (int rank = 1; rank <= N; ++rank) {
            const i16 code = g.position.at(f, rank);
            if (code == 0) continue;
            const int kind = abs(code);
            int most = 8;  // knight, king
            if (kind == PawnCode) most = 4;
            else if (kind == RookCode) most = 2 * (N - 1);
            else if (kind == r.bishopCode) most = 2 * N - 3;
            else if (kind == QueenCode) most = 4 * N - 5;
            mobility[code > 0 ? 0 : 1] += most;
        }
    }
    const int count = std::max(mobility[0], mobility[1]) + 4 * N - 5;
    const int weight = std::max(abs(r.whiteLeafWeight), abs(r.blackLeafWeight));
    const int bias = std::max({weight * count, abs(wrap16(r.whiteLeafWeight * g.engine.ply2MoveCount)),
                               abs(wrap16(r.blackLeafWeight * g.engine.ply2MoveCount))});
    const int leafMost = 8999 + oneMove + bias;
    return leafMost + 100 * (depth + 2) < Inf - 100;
}

// ---- the root from depth 4 on

// What the root learnt of one move before the merge.
struct RootResult {
    bool skipped = true;  // not searched (a leaf, or after a passing piece)
    int bound = 0;        // the window's near edge
    int score = 0;
    bool probeFired = false;
    i16 probeCount = 0;
    bool usedCarry = false;
    bool deferred = false;  // lost the king in the first search: see settleDeferred
};

// The root on one thread or several. The main thread applies every root
// move in order (so each draws the noise the reference draws for it),
// keeping the position and the generator after it. It searches the likely
// best move (see guessLikelyBest) or, without one, the first move as the
// sequential root does; b is that move's score. Then all threads search the
// other moves, each with the window (b, +inf) (Black: (-inf, b)): a result
// on the near side of b proves that the move does not beat the best at its
// turn (the best only grows from b); any other result is its exact score.
// On several threads the exact scores found meanwhile narrow the windows of
// the moves still searched (see boundOthers).
// How far a move's window may start beyond b is lowerBound's. The window
// never starts below -9001 (Black: above 9001), so the reply may search in
// any order; a move that loses its king there while every move known loses
// it too is searched again with the whole bound in a second pass. The main
// thread then merges the moves in order exactly as the sequential root: the
// stop after a passing piece, the tie rule, the leaf children (which read
// the count of the moves before them), the count bookkeeping; a move whose
// search read that count, or that was not searched, is searched again
// there; one whose result does not settle it is passed over while the best
// beats it anyway (else the merge runs again and searches it). The
// generator is left as after the last move the reference tries.
template <int N, bool W>
class RootSearch {
public:
    RootSearch(Ctx<N>& ctx, const MoveList& moves, int threadCount)
        : c(ctx),
          g(ctx.g),
          l(moves),
          threads(threadCount),
          child(static_cast<size_t>(moves.n)),
          rngAfter(static_cast<size_t>(moves.n)),
          rootHash(ctx.hash),
          rootPosition(applyEach()),
          shared(threadCount > 1 ? &pool : nullptr),
          results(static_cast<size_t>(moves.n)),
          exact(static_cast<size_t>(moves.n)),
          states(static_cast<size_t>(threadCount), ThreadState(ctx.g)),
          moveBounds(threadCount > 1 ? new SplitPoint<N>[static_cast<size_t>(moves.n)] : nullptr) {
        // the states are copied after the root moves' noise, before any thread runs
        for (auto& e : exact) e.store(NoScore, std::memory_order_relaxed);
        for (int i = 0; moveBounds && i < moves.n; ++i) {
            moveBounds[i].white = W;
            moveBounds[i].best.store(W ? -Inf - 1 : Inf, std::memory_order_relaxed);
        }
        for (ThreadState& s : states) s.g.engine.movesTried = s.g.engine.movesCounted = 0;
    }

    i16 run(Move& out) {
        // every thread from the start: while the first move is searched
        // alone the others help its shared nodes
        c.pool = shared;
        helpers.start(threads - 1, [this](int t) { work(false, states[static_cast<size_t>(t) + 1].g); });
        searchLikelyBest();
        searchFirst();
        next.store(firstOther);
        next2.store(firstOther);
        if (W ? b > -PastKingLost : b < PastKingLost) keepsKing.store(true);
        othersOpen.store(true, std::memory_order_release);
        pool.signal();
        work(true, states[0].g);
        if (!merge(true)) merge(false);
        setBoard(c, rootPosition);
        g.rng = rngAfter[last];
        resolveCount(c);  // the helpers share its nodes too
        pool.close();
        helpers.end();
        c.pool = nullptr;
        g.engine.movesTried += workerMoves;
        g.engine.movesCounted += workerCounted;
        g.engine.ply2MoveCount = c.refCount;
        keepRootHint<N, W>(c, rootHash, bestMove);
        out = bestMove;
        return wrap16(best);
    }

private:
    static constexpr int NoScore = 1 << 20;  // an exact score not known

    static bool passes(int v) { return W ? v > KingLostScore : v < -KingLostScore; }

    // Applies every root move in order (each draws its noise), keeping the
    // position and the generator after it; returns the root position.
    Position applyEach() {
        for (int i = 0; i < l.n; ++i) {
            const i16 saved = g.position.score;
            applyMoveImpl<N, false>(g, g.position, asMove(l.m[i]), 0);
            child[i] = g.position;
            rngAfter[i] = g.rng;
            g.position.score = saved;
            g.position.at(l.m[i].fromFile, l.m[i].fromRank) = l.m[i].own;
            g.position.at(l.m[i].toFile, l.m[i].toRank) = l.m[i].target;
        }
        return g.position;
    }

    // A thread's context at the position after root move i.
    void enter(Ctx<N>& x, int i) { setBoard(x, child[i]); }

    // The root move a search of the given depth finds best (the first of
    // equals, after the guess, which it searches first), or 0. Its values
    // only choose which move is searched first.
    int likelyBest(int depth, int guess) {
        GameState og = c.g;
        og.engine.movesTried = og.engine.movesCounted = 0;
        og.searchDepth = wrap16(depth);
        Ctx<N> oc(og, c.rootWhite);
        oc.margin = leafValuesClearOfTheEdge<N>(og, oc.depth);
        oc.table = c.table;
        oc.salt = searchSalt(og, oc.depth, c.rootWhite);
        oc.worker = true;  // never works out the count: its values are only a guess
        oc.pool = c.pool;  // the helpers share its nodes while they wait for the root moves
        oc.rootLost = c.rootLost;
        int most = W ? -Inf - 1 : Inf, pick = 0;
        for (int k = -1; k < l.n; ++k) {
            const int i = k < 0 ? guess : k;
            if (decided(child[i].score) || (k >= 0 && i == guess)) continue;
            setBoard(oc, child[i]);
            const int v =
                W ? scoreApplied<N, W>(oc, l.m[i], 1, most, Inf) : scoreApplied<N, W>(oc, l.m[i], 1, -Inf - 1, most);
            if (W ? v > most : v < most) {
                most = v;
                pick = i;
            }
        }
        c.g.engine.movesTried += og.engine.movesTried;
        c.g.engine.movesCounted += og.engine.movesCounted;
        c.rootLost = W ? most <= -PastKingLost : most >= PastKingLost;
        return pick;
    }

    // The guess for the likely best move: the root board's hint (the best
    // move an earlier search found on this board, as a root or deeper), then
    // the best of a search four plies shallower, then two: each search
    // starts with the guess before it.
    int guessLikelyBest() {
        int guess = 0;
        if (c.table) {
            const uint16_t hint = c.table->hint(hintKey<W>(rootHash));
            for (int i = 0; i < l.n; ++i)
                if (l.m[i].packed == hint) guess = i;
        }
        if (c.depth >= 7) guess = likelyBest(c.depth - 4, guess);
        return likelyBest(c.depth - 2, guess);
    }

    // The near edge of root move i's window (Black: the upper edge): the
    // best of b and the exact scores of the earlier moves already known, as
    // the best at its turn is at least each of them. A move before the
    // likely best starts one beyond the likely best's score: short of that
    // it is not the best (the tie would go to the earlier move, hence the
    // 1). False when an earlier move of another piece is known to pass: the
    // root stops before this move.
    bool lowerBound(int i, int& bound) const {
        bound = likely > 0 && i < likely ? (W ? likelyScore - 1 : likelyScore + 1) : b;
        for (int j = 0; j < i; ++j) {
            const int v = exact[j].load(std::memory_order_acquire);
            if (v == NoScore) continue;
            if (passes(v) && l.m[j].piece != l.m[i].piece) return false;
            if (W ? v > bound : v < bound) bound = v;
        }
        return true;
    }

    // Keeps what a thread's search of move i left: its count bookkeeping,
    // and its score as exact when it lies beyond the bound.
    void keep(const Ctx<N>& wc, int i) {
        RootResult& res = results[i];
        res.probeFired = wc.probeFired;
        res.probeCount = wc.probeCount;
        res.usedCarry = res.usedCarry || wc.usedCarry;
        if (!res.usedCarry && (W ? res.score > res.bound : res.score < res.bound)) {
            exact[i].store(res.score, std::memory_order_release);
            if (W ? res.score > -PastKingLost : res.score < PastKingLost) keepsKing.store(true);
            boundOthers(i, res.score);
        }
    }

    // Raises the near edge of root move i's window to v (Black: lowers it),
    // unless it is there already.
    void raiseBound(int i, int v) {
        std::atomic<int>& e = moveBounds[i].best;
        int now = e.load(std::memory_order_relaxed);
        while ((W ? v > now : v < now) && !e.compare_exchange_weak(now, v)) {}
    }

    // Move j's exact score v bounds the windows of the other root moves as
    // lowerBound's would, while they are searched: a later move must beat v,
    // an earlier one reach it (unless v passes: the root may stop before j).
    void boundOthers(int j, int v) {
        if (!moveBounds) return;
        for (int i = firstOther; i < l.n; ++i) {
            if (i > j) raiseBound(i, v);
            else if (i < j && !passes(v)) raiseBound(i, W ? v - 1 : v + 1);
        }
    }

    // The likely best move first, with the whole window: its score bounds
    // every other move's window. Not when it passes, loses its king or read
    // the count of the moves before it.
    void searchLikelyBest() {
        if (c.g.settings.search.firstMove > 0)
            likely = c.g.settings.search.firstMove < l.n ? c.g.settings.search.firstMove : 0;
        else if (c.depth >= 5 && l.n >= 3) likely = guessLikelyBest();
        if (likely == 0) return;
        RootResult& res = results[likely];
        enter(c, likely);
        c.probeFired = false;
        c.worker = true;
        c.usedCarry = false;
        // On several threads the window stops short of a lost king: the
        // reply then may search in any order, and so share its moves (a
        // score on the far side of a lost king is of no use here either way).
        const int lo = threads > 1 && W ? -PastKingLost : -Inf - 1, hi = threads > 1 && !W ? PastKingLost : Inf;
        res.bound = W ? lo : hi;
        res.score = scoreApplied<N, W>(c, l.m[likely], 1, lo, hi);
        c.worker = false;
        if (W ? res.score <= -PastKingLost : res.score >= PastKingLost) c.rootLost = true;
        const bool usable =
            !c.usedCarry && !passes(res.score) && (W ? res.score > -PastKingLost : res.score < PastKingLost);
        if (usable) {
            res.skipped = false;
            res.probeFired = c.probeFired;
            res.probeCount = c.probeCount;
            likelyScore = res.score;
            exact[likely].store(res.score);
            keepsKing.store(true);
        } else {
            res = RootResult{};
            likely = 0;
        }
    }

    // The first move, as the sequential root searches it; after the likely
    // best it is one of the others. Either gives b and what the merge starts
    // from.
    void searchFirst() {
        if (likely > 0) {
            firstOther = 0;
            b = likelyScore;
        } else {
            ++g.engine.movesTried;
            enter(c, 0);
            const bool firstLeaf = decided(child[0].score);
            c.probeFired = false;
            const int r0 =
                W ? scoreApplied<N, W>(c, l.m[0], 1, best, Inf) : scoreApplied<N, W>(c, l.m[0], 1, -Inf - 1, best);
            if (!firstLeaf) afterRootMove(c, c.probeFired, c.probeCount, child[0]);
            if (W ? r0 > best : r0 < best) {
                best = r0;
                bestMove = asMove(l.m[0]);
                exact[0].store(r0);
            }
            b = best;
        }
        afterFirst = {best, bestMove, c.refCount, c.pending, c.pendingPosition};
    }

    // The first pass over one of the other moves: its window never starts
    // beyond a lost king (the reply may then search in any order). A move
    // that loses its king there too is deferred to the second pass.
    void searchOther(Ctx<N>& wc, int i) {
        if (decided(child[i].score) || i == likely) return;  // a leaf: scored in order by the merge
        RootResult& res = results[i];
        res.skipped = !lowerBound(i, res.bound);
        if (res.skipped) return;
        enter(wc, i);
        wc.probeFired = false;
        wc.usedCarry = false;
        wc.rootLost = c.rootLost;  // (set before the moves open)
        const int whole = res.bound;
        res.bound = W ? std::max(res.bound, -PastKingLost) : std::min(res.bound, PastKingLost);
        const bool clamped = res.bound != whole;
        if (moveBounds) {
            // the exact scores found meanwhile narrow the window as it is
            // searched (see narrowWindow); the result is judged by the
            // bound as it stands at the end
            raiseBound(i, res.bound);
            wc.bounds = &moveBounds[i];
        }
        res.score = W ? scoreApplied<N, W>(wc, l.m[i], 1, res.bound, Inf)
                      : scoreApplied<N, W>(wc, l.m[i], 1, -Inf - 1, res.bound);
        if (moveBounds) {
            wc.bounds = nullptr;
            res.bound = moveBounds[i].best.load();
        }
        res.deferred = clamped && (W ? res.score <= res.bound : res.score >= res.bound);
        keep(wc, i);
    }

    // The second pass, once the first is done, in the generation order: a
    // deferred move needs the whole bound only while every earlier move
    // known loses its king too, and not at all once some move keeps it (the
    // best does then).
    void settleDeferred(Ctx<N>& wc, int i) {
        RootResult& res = results[i];
        if (!res.deferred || keepsKing.load()) return;
        int whole;
        if (!lowerBound(i, whole)) return;  // the root stops before it: never read
        if (W ? whole >= -PastKingLost : whole <= PastKingLost) return;
        enter(wc, i);
        wc.probeFired = false;
        wc.usedCarry = false;
        wc.rootLost = c.rootLost;
        res.bound = whole;
        res.score = W ? scoreApplied<N, W>(wc, l.m[i], 1, res.bound, Inf)
                      : scoreApplied<N, W>(wc, l.m[i], 1, -Inf - 1, res.bound);
        keep(wc, i);
    }

    // A thread's loop: the other root moves once they are open, else the
    // shared nodes. The main thread leaves it when every root move is done,
    // the helpers when the search ends.
    void work(bool mainThread, GameState& wg) {
        Ctx<N> wc(wg, c.rootWhite);
        wc.margin = c.margin;
        wc.table = c.table;
        wc.salt = c.salt;
        wc.worker = true;
        wc.pool = shared;
        IdleMark<N> idle{pool};
        Waiting<N> waiting(pool);
        for (;;) {
            waiting.look();
            if (othersOpen.load(std::memory_order_acquire)) {
                const int moves = l.n - firstOther;  // (firstOther is set before the moves open)
                int i = next.fetch_add(1);
                if (i < l.n) {
                    idle.set(false);
                    waiting.reset();
                    searchOther(wc, i);
                    if (finished.fetch_add(1) == moves - 1) pool.signal();  // the second pass opens
                    continue;
                }
                if (finished.load() == moves) {
                    i = next2.fetch_add(1);
                    if (i < l.n) {
                        idle.set(false);
                        waiting.reset();
                        settleDeferred(wc, i);
                        if (settled.fetch_add(1) == moves - 1) pool.signal();  // the main thread may merge
                        continue;
                    }
                    if (mainThread && settled.load() == moves) break;
                }
            }
            if (!mainThread && (helpers.ending() || pool.closing.load())) break;
            if (waiting.splitsNews()) {
                if (SplitPoint<N>* sp = joinSplit(pool, static_cast<const SplitPoint<N>*>(nullptr))) {
                    idle.set(false);
                    helpAt(wc, *sp);
                    waiting.reset();
                    continue;
                }
            }
            idle.set(true);
            waiting.wait();
        }
        idle.set(false);
        workerMoves += wg.engine.movesTried;
        workerCounted += wg.engine.movesCounted;
    }

    // The merge, in the generation order. A move whose result does not
    // settle it (it lost its king where the best at its turn had lost it
    // too, or it fell short of the likely best after it) is passed over at
    // first: it matters only if the best does not beat its bound. Returns
    // false when the best does not beat every move passed over: then the
    // merge runs again from the first move and searches those.
    bool merge(bool passOver) {
        best = afterFirst.best;
        bestMove = afterFirst.move;
        c.refCount = afterFirst.refCount;
        c.pending = afterFirst.pending;
        c.pendingPosition = afterFirst.pendingPosition;
        last = 0;
        bool passed = false;
        int passedBound = W ? -Inf : Inf;  // the passed-over moves score at most (Black: least) this
        int piece = l.m[0].piece;
        for (int i = firstOther; i < l.n; ++i) {
            const FastMove& m = l.m[i];
            if (m.piece != piece) {
                if (W ? best > KingLostScore : best < -KingLostScore) break;
                piece = m.piece;
            }
            last = i;
            ++g.engine.movesTried;
            int r;
            const RootResult& res = results[i];
            // a result on the near side of its bound proves nothing when the
            // best is still below that bound
            const bool unsettled = !res.skipped && (W ? res.score <= res.bound && best < res.bound
                                                      : res.score >= res.bound && best > res.bound);
            const bool searched = !decided(child[i].score) && !res.usedCarry && !res.skipped;
            if (passOver && searched && unsettled) {
                passed = true;
                passedBound = W ? std::max(passedBound, res.bound) : std::min(passedBound, res.bound);
                r = W ? -Inf : Inf;
                afterRootMove(c, res.probeFired, res.probeCount, child[i]);
            } else if (!searched || unsettled) {
                enter(c, i);
                c.probeFired = false;
                r = W ? scoreApplied<N, W>(c, m, 1, best, Inf) : scoreApplied<N, W>(c, m, 1, -Inf - 1, best);
                if (!decided(child[i].score)) afterRootMove(c, c.probeFired, c.probeCount, child[i]);
            } else {
                r = res.score;
                if (W ? r <= res.bound : r >= res.bound) r = W ? -Inf : Inf;  // does not beat the best
                afterRootMove(c, res.probeFired, res.probeCount, child[i]);
            }
            if (W ? r > best : r < best) {
                best = r;
                bestMove = asMove(m);
            }
        }
        return !passed || (W ? best > passedBound : best < passedBound);
    }

    Ctx<N>& c;
    GameState& g;
    const MoveList& l;
    const int threads;
    std::vector<Position> child;  // the position after each root move
    std::vector<Rng> rngAfter;    // and the generator
    const uint64_t rootHash;
    Position rootPosition;
    Pool<N> pool;
    Pool<N>* const shared;  // one thread shares nothing
    int b = 0;
    int likely = 0, likelyScore = 0;  // the move searched first, when not 0
    int firstOther = 1;               // the first move the threads take
    std::atomic<bool> othersOpen{false};
    std::atomic<int> next{1}, finished{0}, next2{1}, settled{0};
    std::atomic<bool> keepsKing{false};  // a move known to keep the king
    std::atomic<uint64_t> workerMoves{0}, workerCounted{0};  // their moves, those the stop has
    std::vector<RootResult> results;
    std::vector<std::atomic<int>> exact;  // NoScore until known
    // A thread's state, on lines of its own (each thread writes its board
    // and counts at every move).
    struct alignas(64) ThreadState {
        GameState g;
        explicit ThreadState(const GameState& s) : g(s) {}
    };
    std::vector<ThreadState> states;  // one a thread
    // On several threads: each other root move's window edge as the exact
    // scores of the others narrow it (only the bounds of these are used).
    std::unique_ptr<SplitPoint<N>[]> moveBounds;
    // the best so far, from the first move on
    int best = W ? -NoMoveScore : NoMoveScore;
    Move bestMove{};
    // what the merge starts from: the first move's best and count
    struct {
        int best;
        Move move;
        i16 refCount;
        bool pending;
        Position pendingPosition;
    } afterFirst{};
    int last = 0;  // the last move the merge tried
    // last of all, so that the threads end before anything they use goes
    HelperThreads helpers;
};

template <int N, bool W>
i16 root(Ctx<N>& c, Move& out) {
    MoveList l;
    generate<N, W>(c, l);
    if (c.g.settings.search.rootMoves) {
        int kept = 0;
        for (int i = 0; i < l.n; ++i)
            if (rootMayTry(c.g.settings.search, asMove(l.m[i]))) l.m[kept++] = l.m[i];
        l.n = kept;
    }
    c.stats.list(0, l.n);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    const int threads = 1;  // a thread would abort there
#else
    const int threads = std::clamp(c.g.settings.search.threads, 1, 64);
#endif
    if (c.depth >= 4 && l.n >= 2) return RootSearch<N, W>(c, l, threads).run(out);
    return rootSequential<N, W>(c, l, out);
}

// ---- the entry

template <int N>
i16 fastSearch(GameState& g, bool whiteToMove, Move& out) {
    Ctx<N> c(g, whiteToMove);
    c.margin = leafValuesClearOfTheEdge<N>(g, c.depth);
    c.table = c.depth >= 3 ? searchTableOf(g) : nullptr;
    if (c.table) {
        c.table->startSearch();
        c.hash = boardHash<N>(g.position);
        c.salt = searchSalt(g, c.depth, whiteToMove);
    }
    c.refCount = g.engine.ply2MoveCount;
    return whiteToMove ? root<N, true>(c, out) : root<N, false>(c, out);
}

bool standardCodesOnly(const GameState& g) {
    const VariantRules& r = *g.rules;
    const int n = r.boardSide;
    for (int f = 1; f <= n; ++f) {
        for (int rank = 1; rank <= n; ++rank) {
            const i16 code = g.position.at(f, rank);
            const i16 kind = code < 0 ? wrap16(-code) : code;
            if (kind != 0 && kind != PawnCode && kind != r.knightCode && kind != r.bishopCode &&
                kind != RookCode && kind != QueenCode && kind != KingCode)
                return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace fast

void SearchStats::add(const SearchStats& o) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    for (int i = 0; i < Plies; ++i) {
        nodes[i] += o.nodes[i];
        listed[i] += o.listed[i];
        listedMoves[i] += o.listedMoves[i];
        cuts[i] += o.cuts[i];
        firstCuts[i] += o.firstCuts[i];
    }
    orderProbes += o.orderProbes;
    orderMoves += o.orderMoves;
}

bool fastSearchApplies(const GameState& g, i16 ply) {
    const VariantRules& r = *g.rules;
    if (ply != 0 || r.applyMove) return false;
    if (r.boardSide != 6 && r.boardSide != 8) return false;
    if (g.searchDepth < 1 || g.searchDepth > fast::MaxPly - 2) return false;
    if (fast::decided(g.position.score)) return false;
    return fast::standardCodesOnly(g);
}

i16 searchBestMoveFast(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    if (!fastSearchApplies(g, ply)) return searchBestMoveReference(g, whiteToMove, out, ply);
    if (g.rules->boardSide == 6) return fast::fastSearch<6>(g, whiteToMove, out);
    return fast::fastSearch<8>(g, whiteToMove, out);
}

}  // namespace kivo
