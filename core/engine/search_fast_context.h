// The fast search's working state and its hashing: the moves as the search
// lists them, the context one thread searches with, the squares' hash and
// the salt of what a search holds fixed. Included by the fast search only.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/engine/move_application.h"
#include "core/engine/search_fast.h"
#include "core/engine/search_fast_board.h"
#include "core/engine/search_table.h"
#include "core/engine/state.h"

namespace kivo::fast {

constexpr int Inf = 32768;  // beyond every 16-bit value
constexpr int MaxMoves = 480;
constexpr int MaxPly = 32;
constexpr uint16_t NoMove = SearchTable::NoMove;

struct FastMove {
    int8_t fromFile, fromRank, toFile, toRank;
    uint8_t from, to;  // the squares' bits
    i16 own;          // the generator's code, written back on undo
    i16 target;       // the code on the destination before the move
    i16 index;        // 1-based, in the node's generation order
    i16 piece;        // the piece's number in the scan order
    uint16_t packed;  // the two squares, for the killer test and the table
    int key;          // ordering key, larger first
};

constexpr uint16_t packSquares(int f, int r, int tf, int tr) {
    return static_cast<uint16_t>((((f - 1) * 8 + r - 1) << 6) | ((tf - 1) * 8 + tr - 1));
}

struct MoveList {
    FastMove m[MaxMoves];
    int n = 0;
    uint16_t keyed[MaxMoves];  // with keys: the moves whose key is above 0
    int nKeyed = 0;
};

template <int N>
struct SplitPoint;
template <int N>
struct Pool;

template <int N>
struct Ctx {
    GameState& g;
    const VariantRules& rules;
    int depth;
    i16 knight, bishop;
    bool rootWhite;
    bool margin;  // leaf values stay clear of the 16-bit edge
    DeepTerms terms;
    // The count the reference holds between root moves: refCount, or, while
    // pending, the count after the ply-1 node at pendingPosition (worked out
    // when something reads it).
    i16 refCount = 0;
    bool pending = false;
    Position pendingPosition;
    // The stalemate test of the last ply-1 node, and the count it left.
    bool probeFired = false;
    i16 probeCount = 0;
    uint16_t killers[MaxPly + 2][2];
    // Per side, from and to square: how often a quiet move cut, weighted by
    // the plies below (orders the quiet moves after the killers).
    uint16_t history[2][64][64];
    SearchTable* table = nullptr;
    uint64_t hash = 0;  // of the squares on the board
    uint64_t hashBefore[MaxPly + 2];  // before the move applied at each ply that keeps it
    uint64_t occ[2];    // the squares of each side ([0] White), kept with the board
    uint64_t salt = 0;  // of what is fixed for the search: rules, depth, half-moves, root side
    bool worker = false;             // a helper thread of the parallel root
    Pool<N>* pool = nullptr;         // the threads to share nodes with
    SplitPoint<N>* split = nullptr;  // the innermost split this thread works for
    SplitPoint<N>* bounds = nullptr; // the innermost split whose best bounds the nodes searched
    int shift = 0;  // the pawn-capture adjustments taken off the windows on the way down
    bool usedCarry = false;  // a worker's result read the count of the root moves before it
    // Every root move likely loses the king (a shallower search found them
    // all losing it, or the likely best loses it): the ply-1 nodes too test
    // up to the edge first, as most of them pass, and the nodes that pass
    // search the first piece that wins the king alone (elsewhere the tests
    // cost more than they save).
    bool rootLost = false;
    SearchStats stats;       // this context's counts, added to g.settings.search.stats at its end
    // Nodes make their moves in stages where they may (not while counting,
    // which needs every node's moves: the tree is the same either way).
    bool staged;

    explicit Ctx(GameState& state, bool white)
        : g(state), rules(*state.rules), depth(state.searchDepth), knight(state.rules->knightCode),
          bishop(state.rules->bishopCode), rootWhite(white), margin(false),
          terms(*state.rules, state.halfMoveCount), staged(state.settings.search.stats == nullptr) {
        for (auto& k : killers) k[0] = k[1] = NoMove;
        std::memset(history, 0, sizeof history);
        occupancyOf<N>(state.position, occ);
    }
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;
    ~Ctx() {
        if (g.settings.search.stats) g.settings.search.stats->add(stats);
    }
};

constexpr bool decided(i16 word) { return word >= KingLostScore || word <= -KingLostScore; }

// ---- hashing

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

// The rules by what the search below the root reads of them (never by
// their address, so that the same search fills the table the same way in
// every run).
inline uint64_t rulesDigest(const VariantRules& r) {
    uint64_t h = 0;
    auto add = [&h](int v) { h = mix64(h ^ static_cast<uint16_t>(v)) + 0x9e3779b97f4a7c15ULL; };
    for (int v : {int{r.boardSide}, int{r.bishopCode}, int{r.knightCode}, int{r.pawnDoubleStep},
                  int{r.whitePawnStartRank}, int{r.blackPawnStartRank}, int{r.autoPromotionCode},
                  int{r.autoPromotionBonus}, int{r.knightDevelopment}, int{r.knightEdge}, int{r.knightEdgeRootOnly},
                  int{r.pawnAdvanceDivisor}, int{r.pawnAdvanceOnPromotion}, int{r.centreFilePawnTerm},
                  int{r.whiteLeafWeight}, int{r.blackLeafWeight}})
        add(v);
    for (const EarlyMoveTerm* t : {&r.earlyKingWhite, &r.earlyKingBlack, &r.earlyQueen, &r.earlyRook}) {
        add(t->limit);
        add(t->value);
        add(t->realMovesOnly);
    }
    return h;
}

// What is fixed for one search: the rules, the depth, the root side, the
// half-move count.
inline uint64_t searchSalt(const GameState& g, int depth, bool whiteToMove) {
    return mix64(rulesDigest(*g.rules) ^
                 mix64((static_cast<uint64_t>(depth) << 17) ^ (static_cast<uint64_t>(whiteToMove) << 16) ^
                       static_cast<uint16_t>(g.halfMoveCount)));
}

// The move hints' key of a board: its squares and the side to move.
template <bool W>
inline uint64_t hintKey(uint64_t squaresHash) {
    return squaresHash ^ (W ? 0x6a09e667f3bcc908ULL : 0xbb67ae8584caa73bULL);
}

// Puts a board in the context: its squares' hash (when the table is on) and
// occupancy with it.
template <int N>
inline void setBoard(Ctx<N>& c, const Position& p) {
    c.g.position = p;
    if (c.table) c.hash = boardHash<N>(p);
    occupancyOf<N>(p, c.occ);
}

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

// The table's key of a node below ply 1. Its value is decided by the
// squares, the word, the ply (with the root side, the side to move), the
// search depth, the half-move count, the rules and, from ply 3 on, the ply-2
// count the leaves read (a ply-2 node sets it itself).
template <int N, bool W>
inline uint64_t nodeKey(const Ctx<N>& c, int ply) {
    const uint64_t count = ply >= 3 ? static_cast<uint16_t>(c.g.engine.ply2MoveCount) : 0;
    return c.hash ^ mix64(c.salt + static_cast<uint16_t>(c.g.position.score) + (static_cast<uint64_t>(ply) << 16) +
                          (count << 24) + (W ? 1ULL << 44 : 0));
}

}  // namespace kivo::fast
