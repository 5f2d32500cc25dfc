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
//     killers next, the rest in generation order. Every other node searches
//     in the generation order (where the stop and the tie rule are the
//     reference's own).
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
//     any order.
// 10. The root (rootMerged, on any number of threads from depth 4 on)
//     keeps the root's order, draws, stop and tie rule exactly; see there.
//     It may search a move out of turn: the move a search two plies
//     shallower finds best goes first, and its score bounds the windows of
//     the others (a move before it must reach one more to matter).
// 11. Shared nodes: below the root, a node with four or more plies under it
//     that may search in any order hands its moves after the first to idle
//     threads; each result is as valid as the sequential one, and a cut
//     stops the rest, whose results are never used nor stored.
#include "core/engine/search_fast.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/engine/move_application.h"
#include "core/engine/search_reference.h"

namespace kivo {

namespace {

constexpr int kInf = 32768;  // beyond every 16-bit value
constexpr int kMaxMoves = 480;
constexpr int kMaxPly = 32;

struct FastMove {
    int8_t fromFile, fromRank, toFile, toRank;
    i16 own;          // the generator's code, written back on undo
    i16 target;       // the code on the destination before the move
    i16 index;        // 1-based, in the node's generation order
    i16 piece;        // the piece's number in the scan order
    uint16_t packed;  // the two squares, for the killer test
    int key;          // ordering key, larger first
};

constexpr uint16_t kNoMove = 0xffff;

constexpr uint16_t packSquares(int f, int r, int tf, int tr) {
    return static_cast<uint16_t>((((f - 1) * 8 + r - 1) << 6) | ((tf - 1) * 8 + tr - 1));
}

struct MoveList {
    FastMove m[kMaxMoves];
    int n = 0;
    uint16_t keyed[kMaxMoves];  // with keys: the moves whose key is above 0
    int nKeyed = 0;
};

template <int N>
struct Ctx;

// A node whose moves after the first are searched by several threads: the
// owner and the helpers that join it take the moves one at a time in the
// node's search order. A move that cuts stops the node and everything
// below it (a stopped search's results are never used nor stored).
template <int N>
struct SplitPoint {
    SplitPoint* parent = nullptr;  // the split the owner works under
    void (*work)(Ctx<N>&, SplitPoint&) = nullptr;
    Position position;
    uint64_t hash = 0;
    i16 count = 0;  // the ply-2 count at the node
    int ply = 0, lo = 0, hi = 0;
    const FastMove* moves = nullptr;  // the owner's list
    uint16_t order[kMaxMoves];        // the moves left, in search order
    int n = 0;
    std::atomic<int> next{0};
    std::atomic<int> helpers{0};
    std::atomic<bool> stop{false};
    std::atomic<int> best{0};  // written under m
    std::mutex m;
    uint16_t bestMove = kNoMove;
    bool cut = false;
};

// The threads of one parallel search: the open split points and how many
// threads are looking for work.
template <int N>
struct Pool {
    std::mutex m;
    std::vector<SplitPoint<N>*> open;
    std::atomic<int> idle{0};
};

// Whether the split or one it works under has been stopped.
template <int N>
inline bool stopped(const SplitPoint<N>* s) {
    for (; s; s = s->parent)
        if (s->stop.load(std::memory_order_relaxed)) return true;
    return false;
}

template <int N>
struct Ctx {
    GameState& g;
    const VariantRules& rules;
    int depth;
    i16 knight, bishop;
    bool rootWhite;
    bool margin;  // leaf values stay clear of the 16-bit edge
    DeepTerms terms;
    // the count the reference holds between root moves
    i16 refCount = 0;
    bool pending = false;   // refCount not yet worked out for the last root move
    Position pendingPosition;
    bool probeFired = false;
    i16 probeCount = 0;
    uint16_t killers[kMaxPly + 2][2];
    SearchTable* table = nullptr;
    uint64_t hash = 0;  // of the squares on the board
    uint64_t salt = 0;  // of what is fixed for the search: rules, depth, half-moves, root side
    bool worker = false;     // a helper thread of the parallel root
    Pool<N>* pool = nullptr;         // the threads to share nodes with
    SplitPoint<N>* split = nullptr;  // the innermost split this thread works for
    bool usedCarry = false;  // a worker's result read the count of the root moves before it

    explicit Ctx(GameState& state, bool white)
        : g(state), rules(*state.rules), depth(state.searchDepth), knight(state.rules->knightCode),
          bishop(state.rules->bishopCode), rootWhite(white), margin(false),
          terms(*state.rules, state.halfMoveCount) {
        for (auto& k : killers) k[0] = k[1] = kNoMove;
    }
};

constexpr uint64_t mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

inline uint64_t squareKey(int f, int r, i16 code) {
    return mix64((static_cast<uint64_t>(f * 8 + r) << 16) | static_cast<uint16_t>(code));
}

template <int N>
uint64_t boardHash(const Position& p) {
    uint64_t h = 0;
    for (int f = 1; f <= N; ++f)
        for (int r = 1; r <= N; ++r) h ^= squareKey(f, r, p.at(f, r));
    return h;
}

constexpr bool decided(i16 word) { return word >= KingLostScore || word <= -KingLostScore; }

template <int N>
constexpr bool onBoard(int file, int rank) {
    return file >= 1 && file <= N && rank >= 1 && rank <= N;
}

// ---- move generation, in the reference's order
//
// One scan feeds every move to a sink: sink.piece(number, code) before each
// piece, sink.move(from, to, own code, target) for each move; either returns
// false to end the scan, and the scan then returns false.

template <bool W>
constexpr bool enemy(i16 code) {
    return W ? code < 0 : code > 0;
}

template <int N, bool W, int Count, class Sink>
[[gnu::always_inline]] inline bool steps(Sink& s, const Position& p, int f, int r, const int (&offsets)[Count][2], i16 own) {
    for (const auto& o : offsets) {
        const int tr = r + o[0], tf = f + o[1];
        if (!onBoard<N>(tf, tr)) continue;
        const i16 t = p.at(tf, tr);
        if ((t == 0 || enemy<W>(t)) && !s.move(f, r, tf, tr, own, t)) return false;
    }
    return true;
}

template <int N, bool W, int Count, class Sink>
[[gnu::always_inline]] inline bool slides(Sink& s, const Position& p, int f, int r, const int (&dirs)[Count][2], i16 own) {
    for (const auto& d : dirs) {
        int cr = r, cf = f;
        for (;;) {
            const int tr = cr + d[0], tf = cf + d[1];
            if (!onBoard<N>(tf, tr)) break;
            const i16 t = p.at(tf, tr);
            if (t != 0) {
                if (enemy<W>(t) && !s.move(f, r, tf, tr, own, t)) return false;
                break;
            }
            if (!s.move(f, r, tf, tr, own, t)) return false;
            cr = tr;
            cf = tf;
        }
    }
    return true;
}

template <int N, bool W, class Sink>
bool scanMoves(const Ctx<N>& c, Sink& s) {
    const Position& p = c.g.position;
    const VariantRules& rules = c.rules;
    i16 piece = 0;
    for (int i = 1; i <= N; ++i) {
        const int r = W ? N + 1 - i : i;
        for (int f = 1; f <= N; ++f) {
            const i16 code = p.at(f, r);
            if (!(W ? code > 0 : code < 0)) continue;
            ++piece;
            if (!s.piece(piece, code)) return false;
            const i16 kind = W ? code : wrap16(-code);
            bool going = true;
            if (kind == PawnCode) {
                constexpr int ahead = W ? 1 : -1;
                const int next = r + ahead;
                if (next < 1 || next > N) continue;
                for (int df : {-1, 1}) {
                    const int tf = f + df;
                    if (tf >= 1 && tf <= N) {
                        const i16 t = p.at(tf, next);
                        if (enemy<W>(t) && !s.move(f, r, tf, next, code, t)) return false;
                    }
                }
                if (p.at(f, next) == 0 && !s.move(f, r, f, next, code, i16{0})) return false;
                const int start = W ? rules.whitePawnStartRank : rules.blackPawnStartRank;
                const int two = r + 2 * ahead;
                if (rules.pawnDoubleStep && r == start && two >= 1 && two <= N && p.at(f, next) == 0 &&
                    p.at(f, two) == 0)
                    going = s.move(f, r, f, two, code, i16{0});
            } else if (kind == c.knight) {
                going = steps<N, W>(s, p, f, r, gen::kKnightOffsets, code);
            } else if (kind == RookCode) {
                going = slides<N, W>(s, p, f, r, gen::kRookDirections, code);
            } else if (kind == c.bishop) {
                going = slides<N, W>(s, p, f, r, W ? gen::kWhiteBishopDirections : gen::kBlackBishopDirections, code);
            } else if (kind == KingCode) {
                going = steps<N, W>(s, p, f, r, gen::kKingOffsets, code);
            } else {
                going = slides<N, W>(s, p, f, r, gen::kRookDirections, code) &&
                        slides<N, W>(s, p, f, r, W ? gen::kWhiteBishopDirections : gen::kBlackBishopDirections, code);
            }
            if (!going) return false;
        }
    }
    return true;
}

// Fills a list in generation order. With keys: captures by victim, then the
// least valuable attacker; the two killers; the rest 0 (ties go to the lower
// index), and the first move to search found on the way.
template <bool Keyed>
struct ListSink {
    MoveList& l;
    uint16_t k0 = kNoMove, k1 = kNoMove;
    i16 pieceNo = 0;

    bool piece(i16 number, i16) {
        pieceNo = number;
        return true;
    }
    [[gnu::always_inline]] bool move(int f, int r, int tf, int tr, i16 own, i16 target) {
        FastMove& m = l.m[l.n];
        m.fromFile = static_cast<int8_t>(f);
        m.fromRank = static_cast<int8_t>(r);
        m.toFile = static_cast<int8_t>(tf);
        m.toRank = static_cast<int8_t>(tr);
        m.own = own;
        m.target = target;
        m.piece = pieceNo;
        m.packed = packSquares(f, r, tf, tr);
        m.index = wrap16(++l.n);
        int key = 0;
        if constexpr (Keyed) {
            if (target != 0) {
                const int victim = target < 0 ? -target : target;
                const int attacker = own < 0 ? -own : own;
                key = 100000 + victim * 8 - attacker / 100;
            } else if (m.packed == k0) {
                key = 1000;
            } else if (m.packed == k1) {
                key = 999;
            }
            if (key > 0) l.keyed[l.nKeyed++] = static_cast<uint16_t>(l.n - 1);
        }
        m.key = key;
        return true;
    }
};

template <int N, bool W>
void generate(const Ctx<N>& c, MoveList& l) {
    l.n = 0;
    l.nKeyed = 0;
    ListSink<false> s{l};
    scanMoves<N, W>(c, s);
}

template <int N, bool W>
void generateKeyed(const Ctx<N>& c, MoveList& l, int ply) {
    l.n = 0;
    l.nKeyed = 0;
    ListSink<true> s{l, c.killers[ply][0], c.killers[ply][1]};
    scanMoves<N, W>(c, s);
}

// The search order of a list: the moves with a key by key (ties to the lower
// index), picked one at a time as the search asks; then the others in
// generation order.
struct Picker {
    MoveList& l;
    int k = 0, i = 0;
    const FastMove* next() {
        if (k < l.nKeyed) {
            int best = k;
            for (int j = k + 1; j < l.nKeyed; ++j) {
                const FastMove& a = l.m[l.keyed[j]];
                const FastMove& b = l.m[l.keyed[best]];
                if (a.key > b.key || (a.key == b.key && a.index < b.index)) best = j;
            }
            std::swap(l.keyed[k], l.keyed[best]);
            return &l.m[l.keyed[k++]];
        }
        while (i < l.n) {
            const FastMove& m = l.m[i++];
            if (m.key == 0) return &m;
        }
        return nullptr;
    }
};

template <int N>
void remember(Ctx<N>& c, const FastMove& m, int ply) {
    if (m.target != 0) return;
    uint16_t* k = c.killers[ply];
    if (k[0] == m.packed) return;
    k[1] = k[0];
    k[0] = m.packed;
}

// ---- apply and undo

inline Move asMove(const FastMove& m) { return Move{m.fromRank, m.fromFile, m.toRank, m.toFile}; }

// The squares' hash after (or, called again, before) a move whose piece now
// stands on its destination.
template <int N>
inline void rehash(Ctx<N>& c, const FastMove& m) {
    c.hash ^= squareKey(m.fromFile, m.fromRank, m.own) ^ squareKey(m.fromFile, m.fromRank, 0) ^
              squareKey(m.toFile, m.toRank, m.target) ^
              squareKey(m.toFile, m.toRank, c.g.position.at(m.toFile, m.toRank));
}

// Whether a move applied at the given ply keeps the squares' hash: only
// nodes two plies or more above the leaves read the table.
template <int N>
inline bool hashed(const Ctx<N>& c, int ply) {
    return c.table && ply <= c.depth - 3;
}

// A move below the root, through the same terms the leaf shortcut uses (the
// search never makes an en-passant move, the only part of the move
// application they leave out).
template <int N>
[[gnu::always_inline]] inline void applyDeep(Ctx<N>& c, const FastMove& m, int ply) {
    ++c.g.movesTried;
    Position& p = c.g.position;
    const bool white = m.own > 0;
    const i16 kind = white ? m.own : wrap16(-m.own);
    p.score = wrap16(p.score + c.terms.template delta<N>(white, kind, m.toFile, m.toRank, m.target, ply));
    p.at(m.fromFile, m.fromRank) = EmptyCode;
    p.at(m.toFile, m.toRank) = c.terms.template placed<N>(m.own, m.toRank);
    if (ply == 2) c.g.ply2MoveCount = m.index;
    if (hashed(c, ply)) rehash(c, m);
}

// The move applied at the given ply, taken back.
template <int N>
inline void undo(Ctx<N>& c, const FastMove& m, i16 savedWord, int ply) {
    Position& p = c.g.position;
    if (hashed(c, ply)) rehash(c, m);
    p.score = savedWord;
    p.at(m.fromFile, m.fromRank) = m.own;
    p.at(m.toFile, m.toRank) = m.target;
}

// The pawn-structure adjustment of a pawn capture from (f, r) to file tf. It
// reads none of the two squares of the move, so it is the same before and
// after the move is applied.
template <int N, bool W>
inline int pawnAdjust(const Position& p, int f, int r, int tf) {
    const i16 pawn = W ? PawnCode : -PawnCode;
    constexpr int ahead = W ? 1 : -1;
    int s = 0;
    if (p.at(f, r + ahead) == pawn) s += 50;
    if (onBoard<N>(f, r - ahead) && p.at(f, r - ahead) == pawn) s += 50;
    if (p.at(tf, r) == pawn) s -= 50;
    if (onBoard<N>(tf, r - ahead) && p.at(tf, r - ahead) == pawn) s -= 50;
    return W ? s : -s;
}

template <int N, bool W>
inline int pawnAdjust(const Position& p, const FastMove& m) {
    return pawnAdjust<N, W>(p, m.fromFile, m.fromRank, m.toFile);
}

// ---- the wrap guard (point 7)

// Non-pawn pieces of the colour that have at least one move.
template <int N>
int movablePieces(const Ctx<N>& c, bool white) {
    const Position& p = c.g.position;
    int count = 0;
    auto free = [&](int f, int r) {
        if (!onBoard<N>(f, r)) return false;
        const i16 t = p.at(f, r);
        return white ? t <= 0 : t >= 0;
    };
    for (int f = 1; f <= N; ++f) {
        for (int r = 1; r <= N; ++r) {
            const i16 code = p.at(f, r);
            if (code == 0 || (code > 0) != white) continue;
            const i16 kind = code > 0 ? code : wrap16(-code);
            if (kind == PawnCode) continue;
            bool any = false;
            if (kind == c.knight) {
                for (const auto& o : gen::kKnightOffsets) any = any || free(f + o[1], r + o[0]);
            } else if (kind == RookCode) {
                for (const auto& o : gen::kRookDirections) any = any || free(f + o[1], r + o[0]);
            } else if (kind == c.bishop) {
                for (const auto& o : gen::kWhiteBishopDirections) any = any || free(f + o[1], r + o[0]);
            } else {  // king and queen: the eight neighbours
                for (const auto& o : gen::kKingOffsets) any = any || free(f + o[1], r + o[0]);
            }
            if (any) ++count;
        }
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

// ---- the search

template <int N, bool W>
int node(Ctx<N>& c, int ply, int lo, int hi);

template <int N>
void resolveCount(Ctx<N>& c);

// The leaf value of the position reached, with the count the reference
// holds there.
template <int N>
i16 leaf(Ctx<N>& c, int ply, bool white) {
    if (ply == 2) c.g.ply2MoveCount = 0;
    if (ply == 1) {
        resolveCount(c);
        c.g.ply2MoveCount = c.refCount;
    }
    return leafValue(c.g, white);
}

template <int N, bool W>
inline int childNode(Ctx<N>& c, int ply, int lo, int hi) {
    return node<N, !W>(c, ply, lo, hi);
}

// The score of the move just applied by side W, in the window (lo, hi).
template <int N, bool W>
int scoreApplied(Ctx<N>& c, const FastMove& m, int childPly, int lo, int hi) {
    const Position& p = c.g.position;
    const bool pawnCapture = (m.own == PawnCode || m.own == -PawnCode) && m.target != 0;
    const int adj = pawnCapture ? pawnAdjust<N, W>(p, m) : 0;
    if (decided(p.score) || childPly > c.depth) return wrap16(leaf(c, childPly, !W) + adj);
    if (adj == 0) return childNode<N, W>(c, childPly, lo, hi);
    const int clo = lo - adj, chi = hi - adj;
    const int r = childNode<N, W>(c, childPly, clo, chi);
    if (adj > 0) {
        if (r >= chi) {
            const int edge = kInf - adj;  // values from here on wrap to the bottom
            bool wraps = chi >= edge;
            if (!wraps && !edgeUnreachable(c, childPly, !W, true))
                wraps = childNode<N, W>(c, childPly, edge - 1, edge) >= edge;
            if (!wraps) return hi;
            return wrap16(childNode<N, W>(c, childPly, edge - 1, kInf) + adj);
        }
        if (r <= clo) return lo;
        return wrap16(r + adj);
    }
    if (r <= clo) {
        const int edge = -kInf - 1 - adj;  // values up to here wrap to the top
        bool wraps = clo <= edge;
        if (!wraps && !edgeUnreachable(c, childPly, !W, false))
            wraps = childNode<N, W>(c, childPly, edge, edge + 1) <= edge;
        if (!wraps) return lo;
        return wrap16(childNode<N, W>(c, childPly, -kInf - 1, edge + 1) + adj);
    }
    if (r >= chi) return hi;
    return wrap16(r + adj);
}

template <int N, bool W>
i16 movesAppliedAtPly2(Ctx<N>& c);

// The count the reference holds after the ply-1 node of side W1 has tried
// move m (the ply-2 node below it resets and counts its own moves).
template <int N, bool W1>
i16 countBelow(Ctx<N>& c, const FastMove& m) {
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
    c.g.ply2MoveCount = count;
    Move scratch;
    const i16 v = referenceSearch<N, StandardPolicy<N>>(c.g, !W1, scratch, wrap16(c.depth), true);
    return W1 ? v > -KingLostScore : v < KingLostScore;
}

// The count the reference leaves after the ply-1 node of side W1 (position
// on the board, not decided, with at least one move).
template <int N, bool W1>
i16 countAfterPly1(Ctx<N>& c) {
    MoveList l;
    generate<N, W1>(c, l);
    if (l.n == 0) {
        probeStalemate<N, W1>(c, c.refCount);
        return c.g.ply2MoveCount;
    }
    bool allLose = true;
    int passedPiece = -1;
    int last = 0;
    for (int i = 0; i < l.n; ++i) {
        const FastMove& m = l.m[i];
        if (passedPiece >= 0 && m.piece != passedPiece) break;
        last = i;
        if (passedPiece >= 0) continue;
        const i16 saved = c.g.position.score;
        applyDeep(c, m, 1);
        bool loses = false;
        if (allLose) {
            loses = W1 ? scoreApplied<N, W1>(c, m, 2, -PastKingLost, -KingLostScore) <= -PastKingLost
                       : scoreApplied<N, W1>(c, m, 2, KingLostScore, PastKingLost) >= PastKingLost;
            if (!loses) allLose = false;
        }
        if (!loses) {
            const bool passes = W1 ? scoreApplied<N, W1>(c, m, 2, KingLostScore, PastKingLost) >= PastKingLost
                                   : scoreApplied<N, W1>(c, m, 2, -PastKingLost, -KingLostScore) <= -PastKingLost;
            if (passes) passedPiece = m.piece;
        }
        undo(c, m, saved, 1);
    }
    const i16 count = countBelow<N, W1>(c, l.m[last]);
    if (passedPiece < 0 && allLose) {
        probeStalemate<N, W1>(c, count);
        return c.g.ply2MoveCount;
    }
    return count;
}

template <int N>
void resolveCount(Ctx<N>& c) {
    if (c.worker) {
        c.usedCarry = true;  // the main thread searches this root move again, in order
        return;
    }
    if (!c.pending) return;
    const Position here = c.g.position;
    const uint64_t hash = c.hash;
    c.g.position = c.pendingPosition;
    c.hash = boardHash<N>(c.g.position);
    c.pending = false;
    c.refCount = c.rootWhite ? countAfterPly1<N, false>(c) : countAfterPly1<N, true>(c);
    c.g.position = here;
    c.hash = hash;
}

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
    int count;        // the count at the leaves, unless it is the move's index (ply 2)
    int best = W ? -NoMoveScore : NoMoveScore;
    int index = 0;
    i16 kind = 0;
    bool cut = false;

    bool piece(i16, i16 code) {
        if (!anyOrder && (W ? best > KingLostScore : best < -KingLostScore)) return false;
        kind = W ? code : wrap16(-code);
        return true;
    }
    [[gnu::always_inline]] bool move(int f, int r, int tf, int tr, i16, i16 target) {
        ++index;
        const i16 w = wrap16(word + c.terms.template delta<N>(W, kind, tf, tr, target, ply));
        const int n = ply == 2 ? index : count;
        // the leaf's side is the other one
        int v = W ? wrap16(w - wrap16(c.rules.blackLeafWeight * n)) : wrap16(w + wrap16(c.rules.whiteLeafWeight * n));
        if (kind == PawnCode && target != 0) v = wrap16(v + pawnAdjust<N, W>(p, f, r, tf));
        if (W ? v > best : v < best) best = v;
        if (W ? v >= hi : v <= lo) {
            cut = true;
            return false;
        }
        return true;
    }
};

template <int N, bool W>
int frontier(Ctx<N>& c, int ply, int lo, int hi) {
    const Position& p = c.g.position;
    FrontierSink<N, W> s{c, p, ply, lo, hi, W ? hi <= PastKingLost : lo >= -PastKingLost, p.score, c.g.ply2MoveCount};
    scanMoves<N, W>(c, s);
    c.g.movesTried += static_cast<uint64_t>(s.index);
    if (s.cut) return W ? hi : lo;
    return s.best;
}

// ---- the transposition table
//
// A node's value below ply 1 is decided by the squares, the word, the ply
// (with the root side, the side to move), the search depth, the half-move
// count, the rules and, from ply 3 on, the ply-2 count the leaves read (a
// ply-2 node sets it itself). Bounds are stored as the contract states them:
// a result r <= lo as V <= lo, r >= hi as V >= hi, anything between as V.

enum : uint64_t { kExact = 1, kLower = 2, kUpper = 3 };

struct TableHit {
    int value = 0;
    uint64_t bound = 0;  // 0: none
    uint16_t move = kNoMove;
};

template <int N, bool W>
inline uint64_t nodeKey(const Ctx<N>& c, int ply) {
    const uint64_t count = ply >= 3 ? static_cast<uint16_t>(c.g.ply2MoveCount) : 0;
    return c.hash ^ mix64(c.salt + static_cast<uint16_t>(c.g.position.score) + (static_cast<uint64_t>(ply) << 16) +
                          (count << 24) + (W ? 1ULL << 44 : 0));
}

// Relaxed atomic access to a table word (the compilers' builtins: not every
// standard library here has std::atomic_ref).
inline uint64_t load(uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
inline void save(uint64_t& word, uint64_t v) { __atomic_store_n(&word, v, __ATOMIC_RELAXED); }

inline TableHit probe(const SearchTable& t, uint64_t key) {
    TableHit hit;
    uint64_t* bucket = &t.words[(key & t.mask) * 8];
    for (int i = 0; i < 4; ++i) {
        const uint64_t check = load(bucket[2 * i]);
        const uint64_t data = load(bucket[2 * i + 1]);
        if ((check ^ data) != key || data == 0) continue;
        hit.value = static_cast<i16>(static_cast<uint16_t>(data));
        hit.bound = (data >> 16) & 3;
        if ((data >> 30) & 1) hit.move = static_cast<uint16_t>((data >> 18) & 0xfff);
        return hit;
    }
    return hit;
}

inline void store(SearchTable& t, uint64_t key, int value, uint64_t bound, uint16_t move, int draft) {
    if (value < -32768 || value > 32767) return;  // a window edge beyond every value: nothing learnt
    uint64_t data = static_cast<uint16_t>(static_cast<i16>(value)) | (bound << 16) |
                    (static_cast<uint64_t>(draft & 0xff) << 32) | (static_cast<uint64_t>(t.generation) << 40);
    if (move != kNoMove) data |= (static_cast<uint64_t>(move) << 18) | (1ULL << 30);
    uint64_t* bucket = &t.words[(key & t.mask) * 8];
    int victim = 0, victimScore = 1 << 20;
    for (int i = 0; i < 4; ++i) {
        const uint64_t check = load(bucket[2 * i]);
        const uint64_t old = load(bucket[2 * i + 1]);
        if ((check ^ old) == key) {
            victim = i;
            break;
        }
        // empty first, then older searches, then the shallowest
        const int score = old == 0 ? -1
                                   : static_cast<int>((old >> 32) & 0xff) +
                                         (static_cast<uint8_t>(old >> 40) == t.generation ? 256 : 0);
        if (score < victimScore) {
            victimScore = score;
            victim = i;
        }
    }
    save(bucket[2 * victim + 1], data);
    save(bucket[2 * victim], key ^ data);
}

template <int N, bool W>
int expand(Ctx<N>& c, int ply, int lo, int hi, MoveList& l, uint16_t& bestMove);

// The table's move goes first: its key tops every other.
inline void hashMoveFirst(MoveList& l, uint16_t move) {
    for (int i = 0; i < l.n; ++i) {
        FastMove& m = l.m[i];
        if (m.packed != move) continue;
        if (m.key == 0) l.keyed[l.nKeyed++] = static_cast<uint16_t>(i);
        m.key = 1 << 30;
        return;
    }
}

template <int N, bool W>
int node(Ctx<N>& c, int ply, int lo, int hi) {
    if (ply >= 2 && ply == c.depth) return frontier<N, W>(c, ply, lo, hi);
    if (c.split && stopped(c.split)) return lo;  // nobody reads it
    uint16_t bestMove = kNoMove;
    const bool anyOrder = W ? hi <= PastKingLost : lo >= -PastKingLost;
    // A window reaching past a won king needs the generation order. Most
    // nodes do not win it: a test up to the edge, in any order, answers
    // them; only a node that reaches the edge is searched again.
    if (!anyOrder && ply >= 2 && (W ? lo < KingLostScore : hi > -KingLostScore)) {
        const int r = W ? node<N, W>(c, ply, lo, PastKingLost) : node<N, W>(c, ply, -PastKingLost, hi);
        if (W ? r < PastKingLost : r > -PastKingLost) return r;
    }
    const bool useTable = ply >= 2 && ply <= c.depth - 2 && c.table;
    uint64_t key = 0;
    if (useTable) {
        key = nodeKey<N, W>(c, ply);
        __builtin_prefetch(&c.table->words[(key & c.table->mask) * 8]);
    }
    // generated while the table's bucket comes in
    MoveList l;
    if (anyOrder) {
        generateKeyed<N, W>(c, l, ply);
    } else {
        generate<N, W>(c, l);
    }
    if (!useTable) return expand<N, W>(c, ply, lo, hi, l, bestMove);
    const TableHit hit = probe(*c.table, key);
    if (hit.bound == kExact) return hit.value;
    if (hit.bound == kLower && hit.value >= hi) return hi;
    if (hit.bound == kUpper && hit.value <= lo) return lo;
    if (anyOrder && hit.move != kNoMove) hashMoveFirst(l, hit.move);
    const int r = expand<N, W>(c, ply, lo, hi, l, bestMove);
    if (c.split && stopped(c.split)) return r;  // perhaps not a value at all
    if (r <= lo) store(*c.table, key, lo, kUpper, bestMove, c.depth - ply);
    else if (r >= hi) store(*c.table, key, hi, kLower, bestMove, c.depth - ply);
    else store(*c.table, key, r, kExact, bestMove, c.depth - ply);
    return r;
}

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

constexpr int kSplitDepthLeft = 4;

template <int N, bool W>
void splitWork(Ctx<N>& c, SplitPoint<N>& sp) {
    for (;;) {
        if (stopped(&sp)) return;
        const int i = sp.next.fetch_add(1);
        if (i >= sp.n) return;
        const FastMove& m = sp.moves[sp.order[i]];
        int cl, ch;
        childWindow<W>(sp.lo, sp.hi, sp.best.load(std::memory_order_relaxed), false, cl, ch);
        const i16 saved = c.g.position.score;
        applyDeep(c, m, sp.ply);
        const int r = scoreApplied<N, W>(c, m, sp.ply + 1, cl, ch);
        undo(c, m, saved, sp.ply);
        if (stopped(&sp)) return;  // r may be anything
        if (W ? r >= ch : r <= cl) {
            std::lock_guard<std::mutex> lock(sp.m);
            if (!sp.cut) sp.bestMove = m.packed;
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

// Whether split s works under split top.
template <int N>
bool under(const SplitPoint<N>* s, const SplitPoint<N>* top) {
    for (s = s->parent; s; s = s->parent)
        if (s == top) return true;
    return false;
}

// An open split with moves left (under `within` when given), joined; the
// split nearest the root first.
template <int N>
SplitPoint<N>* joinSplit(Pool<N>& pool, const SplitPoint<N>* within) {
    std::lock_guard<std::mutex> lock(pool.m);
    SplitPoint<N>* pick = nullptr;
    for (SplitPoint<N>* s : pool.open) {
        if (s->next.load(std::memory_order_relaxed) >= s->n || stopped(s)) continue;
        if (within && !under(s, within)) continue;
        if (!pick || s->ply < pick->ply) pick = s;
    }
    if (pick) pick->helpers.fetch_add(1);
    return pick;
}

// Searches moves of a joined split, then leaves it; the thread's own
// position and split are kept.
template <int N>
void helpAt(Ctx<N>& c, SplitPoint<N>& sp) {
    const Position position = c.g.position;
    const uint64_t hash = c.hash;
    const i16 count = c.g.ply2MoveCount;
    SplitPoint<N>* split = c.split;
    c.g.position = sp.position;
    c.hash = sp.hash;
    c.g.ply2MoveCount = sp.count;
    c.split = &sp;
    sp.work(c, sp);
    c.g.position = position;
    c.hash = hash;
    c.g.ply2MoveCount = count;
    c.split = split;
    sp.helpers.fetch_sub(1);
}

// The owner's part: opens the split, searches with the helpers, closes it
// and, until the last helper has left, helps the splits below it.
template <int N>
void shareNode(Ctx<N>& c, SplitPoint<N>& sp) {
    Pool<N>& pool = *c.pool;
    {
        std::lock_guard<std::mutex> lock(pool.m);
        pool.open.push_back(&sp);
    }
    c.split = &sp;
    sp.work(c, sp);
    {
        std::lock_guard<std::mutex> lock(pool.m);
        pool.open.erase(std::find(pool.open.begin(), pool.open.end(), &sp));
    }
    while (sp.helpers.load() > 0) {
        if (SplitPoint<N>* below = joinSplit(pool, &sp)) helpAt(c, *below);
        else std::this_thread::yield();
    }
    c.split = sp.parent;
}

template <int N, bool W>
int expand(Ctx<N>& c, int ply, int lo, int hi, MoveList& l, uint16_t& bestMove) {
    const bool anyOrder = W ? hi <= PastKingLost : lo >= -PastKingLost;
    const bool atPly1 = ply == 1;
    int best = W ? -NoMoveScore : NoMoveScore;
    bool someDoNotLose = false;
    int piece = -1;
    Picker order{l};
    bool first = true;
    while (const FastMove* next = order.next()) {
        const FastMove& m = *next;
        if (!first && anyOrder && c.pool && c.depth - ply >= kSplitDepthLeft && (!atPly1 || someDoNotLose) &&
            c.pool->idle.load(std::memory_order_relaxed) > 0) {
            SplitPoint<N> sp;
            sp.parent = c.split;
            sp.work = &splitWork<N, W>;
            sp.position = c.g.position;
            sp.hash = c.hash;
            sp.count = c.g.ply2MoveCount;
            sp.ply = ply;
            sp.lo = lo;
            sp.hi = hi;
            sp.moves = l.m;
            sp.best.store(best);
            sp.bestMove = bestMove;
            for (const FastMove* rest = &m; rest; rest = order.next())
                sp.order[sp.n++] = static_cast<uint16_t>(rest - l.m);
            shareNode(c, sp);
            bestMove = sp.bestMove;
            if (sp.cut) return W ? hi : lo;
            return sp.best.load();
        }
        first = false;
        if (!anyOrder && m.piece != piece) {
            if (W ? best > KingLostScore : best < -KingLostScore) break;
            piece = m.piece;
        }
        int cl, ch;
        childWindow<W>(lo, hi, best, atPly1 && !someDoNotLose, cl, ch);
        const i16 saved = c.g.position.score;
        applyDeep(c, m, ply);
        const int r = scoreApplied<N, W>(c, m, ply + 1, cl, ch);
        undo(c, m, saved, ply);
        if (W) {
            if (r >= ch) {
                remember(c, m, ply);
                bestMove = m.packed;
                return hi;
            }
            if (r > cl) {
                if (r >= -KingLostScore) someDoNotLose = true;
                if (r > best) {
                    best = r;
                    bestMove = m.packed;
                }
            }
            if (best >= hi) return hi;
        } else {
            if (r <= cl) {
                remember(c, m, ply);
                bestMove = m.packed;
                return lo;
            }
            if (r < ch) {
                if (r <= KingLostScore) someDoNotLose = true;
                if (r < best) {
                    best = r;
                    bestMove = m.packed;
                }
            }
            if (best <= lo) return lo;
        }
    }
    if (atPly1 && !someDoNotLose) {
        // every move loses the king (or there is none): the stalemate test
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
        c.probeCount = c.g.ply2MoveCount;
        if (stalemate) return 0;
    }
    return best;
}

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
        ++g.movesTried;
        applyMoveImpl<N, false>(g, g.position, asMove(m), 0);
        if (c.table) rehash(c, m);
        const bool leafChild = decided(g.position.score);
        c.probeFired = false;
        const int r = W ? scoreApplied<N, W>(c, m, 1, best, kInf) : scoreApplied<N, W>(c, m, 1, -kInf - 1, best);
        if (!leafChild) afterRootMove(c, c.probeFired, c.probeCount, g.position);
        undo(c, m, saved, 0);
        if (W ? r > best : r < best) {
            best = r;
            bestMove = asMove(m);
        }
    }
    resolveCount(c);
    g.ply2MoveCount = c.refCount;
    out = bestMove;
    return wrap16(best);
}

uint64_t searchSalt(const GameState& g, int depth, bool whiteToMove);
template <int N>
bool leafValuesClearOfTheEdge(const GameState& g, int depth);

// The root move a search two plies shallower finds best (the first of
// equals), or 0. Its values only choose which move is searched first.
template <int N, bool W>
int likelyBest(Ctx<N>& c, const MoveList& l, const std::vector<Position>& child) {
    GameState og = c.g;
    og.movesTried = 0;
    og.searchDepth = wrap16(c.depth - 2);
    Ctx<N> oc(og, c.rootWhite);
    oc.margin = leafValuesClearOfTheEdge<N>(og, oc.depth);
    oc.table = c.table;
    oc.salt = searchSalt(og, oc.depth, c.rootWhite);
    oc.worker = true;  // never works out the count: its values are only a guess
    int best = W ? -kInf - 1 : kInf, pick = 0;
    for (int i = 0; i < l.n; ++i) {
        if (decided(child[i].score)) continue;
        og.position = child[i];
        if (oc.table) oc.hash = boardHash<N>(og.position);
        const int v = W ? scoreApplied<N, W>(oc, l.m[i], 1, best, kInf) : scoreApplied<N, W>(oc, l.m[i], 1, -kInf - 1, best);
        if (W ? v > best : v < best) {
            best = v;
            pick = i;
        }
    }
    c.g.movesTried += og.movesTried;
    return pick;
}

// The root on one thread or several. The main thread applies every root
// move in order (so each draws the noise the reference draws for it),
// keeping the position and the generator after it; searches the likely
// best move (see likelyBest) or, without one, the first move as the
// sequential root does; then all threads search the other moves, each with
// the window (b, +inf) (Black: (-inf, b)) where b is the score of that
// move. A
// result on the near side of b proves the move does not beat the best at
// its turn (the best only grows from b); any other result is its exact
// score. A move taken later starts from the largest of b and the exact
// scores of earlier moves already known: the best at its turn is at least
// each of them; a move before the likely best starts from one more than
// its score (below that it is not the best: the likely best beats it). The
// window never starts below -9001 (Black: above 9001), so the reply may
// search in any order; a move that loses its king there while every move
// known loses it too is searched again with the whole bound in a second
// pass. The main thread then goes through the moves in order exactly as
// the sequential root: the stop after a passing piece, the tie rule, the
// leaf children (which read the count of the moves before them), the count
// bookkeeping; a move whose search read that count, or that was not
// searched, is searched again here; one whose result does not settle it
// is passed over while the best beats it anyway (else the merge runs again
// and searches it). The generator is left as after the last move the
// reference tries.
struct RootResult {
    bool skipped = true;  // not searched (a leaf, or after a passing piece)
    int bound = 0;  // the window's near edge
    int score = 0;
    bool probeFired = false;
    i16 probeCount = 0;
    bool usedCarry = false;
    bool deferred = false;  // lost the king in the first search: see settleDeferred
};

template <int N, bool W>
i16 rootMerged(Ctx<N>& c, const MoveList& l, Move& out, int threads) {
    GameState& g = c.g;
    std::vector<Position> child(static_cast<size_t>(l.n));
    std::vector<Rng> rngAfter(static_cast<size_t>(l.n));
    const uint64_t rootHash = c.hash;
    for (int i = 0; i < l.n; ++i) {
        const i16 saved = g.position.score;
        applyMoveImpl<N, false>(g, g.position, asMove(l.m[i]), 0);
        child[i] = g.position;
        rngAfter[i] = g.rng;
        g.position.score = saved;
        g.position.at(l.m[i].fromFile, l.m[i].fromRank) = l.m[i].own;
        g.position.at(l.m[i].toFile, l.m[i].toRank) = l.m[i].target;
    }
    auto enter = [&](Ctx<N>& x, int i) {
        x.g.position = child[i];
        if (x.table) x.hash = boardHash<N>(x.g.position);
    };
    const Position rootPosition = g.position;

    // every thread from the start: while the first move is searched alone
    // the others help its shared nodes
    Pool<N> pool;
    Pool<N>* const shared = threads > 1 ? &pool : nullptr;  // one thread shares nothing
    c.pool = shared;
    int b = 0;
    int likely = 0, likelyScore = 0;  // the move searched first, when not 0
    int firstOther = 1;                // the first move the threads take
    std::atomic<bool> othersOpen{false}, done{false};
    std::atomic<int> next{1}, finished{0}, next2{1}, settled{0};
    std::atomic<bool> keepsKing{false};  // a move known to keep the king
    std::atomic<uint64_t> workerMoves{0};
    std::vector<RootResult> results(static_cast<size_t>(l.n));
    std::vector<std::atomic<int>> exact(static_cast<size_t>(l.n));  // kNoScore until known
    constexpr int kNoScore = 1 << 20;
    for (auto& e : exact) e.store(kNoScore, std::memory_order_relaxed);
    auto passes = [](int v) { return W ? v > KingLostScore : v < -KingLostScore; };
    // the others: a move's window starts at the best of b and the exact
    // scores of the earlier moves already searched, every one of which the
    // best at its turn is at least; false when an earlier move of another
    // piece is known to pass: the root stops before this move
    // A move before the likely best that does not reach its score is not
    // the best either (the tie goes to the earlier move, hence the 1).
    auto lowerBound = [&](int i, int& bound) {
        bound = likely > 0 && i < likely ? (W ? likelyScore - 1 : likelyScore + 1) : b;
        for (int j = 0; j < i; ++j) {
            const int v = exact[j].load(std::memory_order_acquire);
            if (v == kNoScore) continue;
            if (passes(v) && l.m[j].piece != l.m[i].piece) return false;
            if (W ? v > bound : v < bound) bound = v;
        }
        return true;
    };
    auto keep = [&](Ctx<N>& wc, int i) {
        RootResult& res = results[i];
        res.probeFired = wc.probeFired;
        res.probeCount = wc.probeCount;
        res.usedCarry = res.usedCarry || wc.usedCarry;
        if (!res.usedCarry && (W ? res.score > res.bound : res.score < res.bound)) {
            exact[i].store(res.score, std::memory_order_release);
            if (W ? res.score > -PastKingLost : res.score < PastKingLost) keepsKing.store(true);
        }
    };
    // The first pass: every move with a window that never starts below a
    // lost king (the reply may then search in any order). A move that loses
    // its king there too is left to the second pass.
    auto searchOther = [&](Ctx<N>& wc, int i) {
        if (decided(child[i].score) || i == likely) return;  // a leaf: scored in order below
        RootResult& res = results[i];
        res.skipped = !lowerBound(i, res.bound);
        if (res.skipped) return;
        enter(wc, i);
        wc.probeFired = false;
        wc.usedCarry = false;
        const int whole = res.bound;
        res.bound = W ? std::max(res.bound, -PastKingLost) : std::min(res.bound, PastKingLost);
        res.score = W ? scoreApplied<N, W>(wc, l.m[i], 1, res.bound, kInf)
                      : scoreApplied<N, W>(wc, l.m[i], 1, -kInf - 1, res.bound);
        res.deferred = res.bound != whole && (W ? res.score <= res.bound : res.score >= res.bound);
        keep(wc, i);
    };
    // The second pass, once the first is done, in the generation order: a
    // move that lost its king needs the whole bound only while every
    // earlier move known loses its king too (then in the generation order),
    // and not at all once some move keeps it (the best does then).
    auto settleDeferred = [&](Ctx<N>& wc, int i) {
        RootResult& res = results[i];
        if (!res.deferred || keepsKing.load()) return;
        int whole;
        if (!lowerBound(i, whole)) return;  // the root stops before it: never read
        if (W ? whole >= -PastKingLost : whole <= PastKingLost) return;
        enter(wc, i);
        wc.probeFired = false;
        wc.usedCarry = false;
        res.bound = whole;
        res.score = W ? scoreApplied<N, W>(wc, l.m[i], 1, res.bound, kInf)
                      : scoreApplied<N, W>(wc, l.m[i], 1, -kInf - 1, res.bound);
        keep(wc, i);
    };
    // a thread's loop: the other root moves once open, else shared nodes;
    // the main thread leaves it when every root move is done, the others
    // when the search is
    std::vector<GameState> states(static_cast<size_t>(threads), g);  // copied before any thread runs
    for (GameState& s : states) s.movesTried = 0;
    auto work = [&](bool mainThread, GameState& wg) {
        Ctx<N> wc(wg, c.rootWhite);
        wc.margin = c.margin;
        wc.table = c.table;
        wc.salt = c.salt;
        wc.worker = true;
        wc.pool = shared;
        bool idle = false;
        auto setIdle = [&](bool now) {
            if (now != idle) pool.idle.fetch_add(now ? 1 : -1);
            idle = now;
        };
        for (;;) {
            if (othersOpen.load(std::memory_order_acquire)) {
                int i = next.fetch_add(1);
                if (i < l.n) {
                    setIdle(false);
                    searchOther(wc, i);
                    finished.fetch_add(1);
                    continue;
                }
                if (finished.load() == l.n - firstOther) {
                    i = next2.fetch_add(1);
                    if (i < l.n) {
                        setIdle(false);
                        settleDeferred(wc, i);
                        settled.fetch_add(1);
                        continue;
                    }
                    if (mainThread && settled.load() == l.n - firstOther) break;
                }
            }
            if (!mainThread && done.load()) break;
            if (SplitPoint<N>* sp = joinSplit(pool, static_cast<const SplitPoint<N>*>(nullptr))) {
                setIdle(false);
                helpAt(wc, *sp);
                continue;
            }
            setIdle(true);
            std::this_thread::yield();
        }
        setIdle(false);
        workerMoves += wg.movesTried;
    };
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t) helpers.emplace_back(work, false, std::ref(states[t]));
    } catch (const std::system_error&) {
        // no more threads to be had: the ones there do the work
    }
    // ends the helpers however the search ends
    struct Joiner {
        std::atomic<bool>& done;
        std::vector<std::thread>& helpers;
        void end() {
            done.store(true);
            for (std::thread& t : helpers)
                if (t.joinable()) t.join();
        }
        ~Joiner() { end(); }
    } joiner{done, helpers};

    // The likely best move first, with the whole window: its score bounds
    // every other move's window. Not when it passes, loses its king or read
    // the count of the moves before it.
    if (c.g.search.firstMove > 0) likely = c.g.search.firstMove < l.n ? c.g.search.firstMove : 0;
    else if (c.depth >= 5 && l.n >= 3) likely = likelyBest<N, W>(c, l, child);
    if (likely > 0) {
        RootResult& res = results[likely];
        enter(c, likely);
        c.probeFired = false;
        c.worker = true;
        c.usedCarry = false;
        res.bound = W ? -kInf - 1 : kInf;
        res.score = scoreApplied<N, W>(c, l.m[likely], 1, -kInf - 1, kInf);
        c.worker = false;
        const bool usable = !c.usedCarry && !passes(res.score) && (W ? res.score > -PastKingLost : res.score < PastKingLost);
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
    // best it is one of the others.
    int best = W ? -NoMoveScore : NoMoveScore;
    Move bestMove{};
    if (likely > 0) {
        firstOther = 0;
        b = likelyScore;
    } else {
        ++g.movesTried;
        enter(c, 0);
        const bool firstLeaf = decided(child[0].score);
        c.probeFired = false;
        const int r0 =
            W ? scoreApplied<N, W>(c, l.m[0], 1, best, kInf) : scoreApplied<N, W>(c, l.m[0], 1, -kInf - 1, best);
        if (!firstLeaf) afterRootMove(c, c.probeFired, c.probeCount, child[0]);
        if (W ? r0 > best : r0 < best) {
            best = r0;
            bestMove = asMove(l.m[0]);
            exact[0].store(r0);
        }
        b = best;
    }
    next.store(firstOther);
    next2.store(firstOther);
    if (W ? b > -PastKingLost : b < PastKingLost) keepsKing.store(true);
    othersOpen.store(true, std::memory_order_release);
    work(true, states[0]);

    // The merge, in the generation order. A move whose result does not
    // settle it (it lost its king where the best at its turn had lost it
    // too, or it fell short of the likely best after it) is passed over at
    // first: it matters only if the best does not beat its bound. Then the
    // merge runs again from the first move and searches those.
    struct Count {
        i16 refCount;
        bool pending;
        Position pendingPosition;
    };
    const Count afterFirst{c.refCount, c.pending, c.pendingPosition};
    const Move firstMove = bestMove;
    const int firstBest = best;
    int last = 0;
    auto merge = [&](bool passOver) {
        best = firstBest;
        bestMove = firstMove;
        c.refCount = afterFirst.refCount;
        c.pending = afterFirst.pending;
        c.pendingPosition = afterFirst.pendingPosition;
        last = 0;
        bool passed = false;
        int passedBound = W ? -kInf : kInf;  // the passed-over moves score at most (Black: least) this
        int piece = l.m[0].piece;
        for (int i = firstOther; i < l.n; ++i) {
            const FastMove& m = l.m[i];
            if (m.piece != piece) {
                if (W ? best > KingLostScore : best < -KingLostScore) break;
                piece = m.piece;
            }
            last = i;
            ++g.movesTried;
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
                r = W ? -kInf : kInf;
                afterRootMove(c, res.probeFired, res.probeCount, child[i]);
            } else if (!searched || unsettled) {
                enter(c, i);
                c.probeFired = false;
                r = W ? scoreApplied<N, W>(c, m, 1, best, kInf) : scoreApplied<N, W>(c, m, 1, -kInf - 1, best);
                if (!decided(child[i].score)) afterRootMove(c, c.probeFired, c.probeCount, child[i]);
            } else {
                r = res.score;
                if (W ? r <= res.bound : r >= res.bound) r = W ? -kInf : kInf;  // does not beat the best
                afterRootMove(c, res.probeFired, res.probeCount, child[i]);
            }
            if (W ? r > best : r < best) {
                best = r;
                bestMove = asMove(m);
            }
        }
        // the best beats every passed-over move, or the merge is done again
        return !passed || (W ? best > passedBound : best < passedBound);
    };
    if (!merge(true)) merge(false);
    joiner.end();
    c.pool = nullptr;
    g.movesTried += workerMoves;
    g.position = rootPosition;
    c.hash = rootHash;
    g.rng = rngAfter[last];
    resolveCount(c);
    g.ply2MoveCount = c.refCount;
    out = bestMove;
    return wrap16(best);
}

template <int N, bool W>
i16 root(Ctx<N>& c, Move& out) {
    MoveList l;
    generate<N, W>(c, l);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    const int threads = 1;  // a thread would abort there
#else
    const int threads = std::clamp(c.g.search.threads, 1, 64);
#endif
    if (c.depth >= 4 && l.n >= 2) return rootMerged<N, W>(c, l, out, threads);
    return rootSequential<N, W>(c, l, out);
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
    const int bias = std::max({weight * count, abs(wrap16(r.whiteLeafWeight * g.ply2MoveCount)),
                               abs(wrap16(r.blackLeafWeight * g.ply2MoveCount))});
    const int leafMost = 8999 + oneMove + bias;
    return leafMost + 100 * (depth + 2) < kInf - 100;
}

// What is fixed for one search: the rules, the depth, the root side, the
// half-move count.
uint64_t searchSalt(const GameState& g, int depth, bool whiteToMove) {
    return mix64(reinterpret_cast<uintptr_t>(g.rules) ^
                 mix64((static_cast<uint64_t>(depth) << 17) ^ (static_cast<uint64_t>(whiteToMove) << 16) ^
                       static_cast<uint16_t>(g.halfMoveCount)));
}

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
    c.refCount = g.ply2MoveCount;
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

namespace {

// The buckets a search starts with: a megabyte of them.
constexpr size_t kFirstBuckets = (size_t{1} << 20) / 64;

// Whether the system can give that many bytes more (taken and given back
// at once, never touched).
bool roomLeft(size_t bytes) {
#if defined(__linux__)
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
#else
    void* room = std::malloc(bytes);
    if (!room) return false;
    std::free(room);
#endif
    return true;
}

}  // namespace

SearchTable::SearchTable(int mb) {
    // the largest power of two of 64-byte buckets that fits
    size_t buckets = 1;
    while (buckets * 2 * 64 <= static_cast<size_t>(mb) << 20) buckets *= 2;
    megabytes = static_cast<size_t>(mb);
    fullMask = buckets - 1;
    mask = std::min(buckets, kFirstBuckets) - 1;
    const size_t bytes = buckets * 8 * sizeof(uint64_t);
#if defined(__linux__)
    // fresh pages from the system are zero; on large pages where the system
    // gives them, so that a probe seldom misses the address cache
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    madvise(pages, bytes, MADV_HUGEPAGE);
    words = static_cast<uint64_t*>(pages);
    mapped = bytes;
#else
    words = static_cast<uint64_t*>(std::calloc(bytes, 1));
    if (!words) throw std::bad_alloc();
#endif
}

void SearchTable::clear() {
    std::memset(words, 0, (mask + 1) * 8 * sizeof(uint64_t));
    mask = std::min(fullMask + 1, kFirstBuckets) - 1;
}

void SearchTable::startSearch() {
    ++generation;
    if (mask == fullMask) return;
    // 64 buckets spread over the part in use
    const size_t stride = (mask + 1) / 64;
    int taken = 0;
    for (size_t b = 0; b <= mask; b += stride)
        for (int i = 0; i < 4; ++i) taken += words[b * 8 + 2 * i + 1] != 0;
    if (taken * 2 > 64 * 4) mask = mask * 2 + 1;
}

SearchTable::~SearchTable() {
#if defined(__linux__)
    if (mapped) {
        munmap(words, mapped);
        return;
    }
#endif
    std::free(words);
}

SearchTable* searchTableOf(GameState& g) {
    const int mb = g.search.tableMb;
    if (mb <= 0) return nullptr;
    if (!g.searchTable || g.searchTable->megabytes != static_cast<size_t>(mb))
        g.searchTable = std::make_shared<SearchTable>(mb);
    return g.searchTable.get();
}

int prepareSearchTable(GameState& g) {
    // What a run needs besides the table (the threads' stacks, the heap):
    // a table that leaves less than this is made smaller.
    constexpr size_t kRoomMb = 256;
    g.searchTable = nullptr;
    for (int mb = g.search.tableMb; mb > 0; mb /= 2) {
        try {
            auto table = std::make_shared<SearchTable>(mb);
            if (mb > 1 && !roomLeft(kRoomMb << 20)) continue;
            g.searchTable = std::move(table);
            g.search.tableMb = mb;
            return mb;
        } catch (const std::bad_alloc&) {
        }
    }
    g.search.tableMb = 0;
    return 0;
}

bool fastSearchApplies(const GameState& g, i16 ply) {
    const VariantRules& r = *g.rules;
    if (ply != 0 || r.applyMove) return false;
    if (r.boardSide != 6 && r.boardSide != 8) return false;
    if (g.searchDepth < 1 || g.searchDepth > kMaxPly - 2) return false;
    if (decided(g.position.score)) return false;
    return standardCodesOnly(g);
}

i16 searchBestMoveFast(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    if (!fastSearchApplies(g, ply)) return searchBestMoveReference(g, whiteToMove, out, ply);
    if (g.rules->boardSide == 6) return fastSearch<6>(g, whiteToMove, out);
    return fastSearch<8>(g, whiteToMove, out);
}

}  // namespace kivo
