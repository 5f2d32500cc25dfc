// KIVOPOS's search with windows: the full-width search's move and score,
// found by visiting fewer nodes.
//
// A node is searched inside a window (lo, hi) and tells whether its value is
// at most lo, at least hi, or what it is in between. What this search does
// beyond plain alpha-beta keeps every answer the full-width one gives:
// - a scan stops before the next square once a king is won (a best beyond
//   9000): a child is known exactly wherever it could cross that edge;
// - at a node that is tested for mate and at the reply to a root move, where
//   "every move loses the king" is replaced by a stalemate or a draw, the
//   children are known exactly wherever they could cross the king-lost edge;
// - a pawn capture adds its structure term to the child's value with 16-bit
//   wrap: such a child is searched without a window;
// - the reply to a root move whose every move loses, that has a move keeping
//   its king and is not in check, is a mate only if a mate was confirmed in
//   the full-width tree under it: that node is searched again full width.
// The root's moves are shared among threads, each on its own copy of the
// game state; the root then takes the first best in the generation order
// with the scan's stop, as the full-width root does.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/generators.h"
#include "core/engine/helper_threads.h"
#include "programs/kivopos/kivopos.h"
#include "programs/kivopos/search_parts.h"

namespace kivo::kivopos {

namespace {

constexpr int StartBest = 9999;
constexpr int Stalemate = 3000;
constexpr int Infinite = 100000;  // beyond every 16-bit score
// One side's pseudo-legal moves never reach this (37 queens would make 999).
constexpr int MaxMoves = 1024;
constexpr int MaxDepth = 12;

// A node's moves in the full-width search's order.
struct MoveList {
    Move moves[MaxMoves];
    bool pawnCapture[MaxMoves];
    int count = 0;
};

thread_local MoveList* listing = nullptr;

// The shared generators write down each move without applying it.
struct ListMoves {
    static void apply(GameState&, Position& p, Move m, i16) {
        MoveList& l = *listing;
        const i16 piece = p.at(m.fromFile, m.fromRank);
        l.pawnCapture[l.count] = (piece == PawnCode || piece == -PawnCode) && m.fromFile != m.toFile;
        l.moves[l.count++] = m;
    }
    static i16 search(GameState&, bool, Move&, i16) { return 0; }  // never near a won king
    static i16 knightCode(const GameState& g) { return g.rules->knightCode; }
    static i16 bishopCode(const GameState& g) { return g.rules->bishopCode; }
};

template <bool W>
void listMoves(GameState& g, MoveList& l, int ply) {
    const uint64_t tried = g.engine.movesTried;
    l.count = 0;
    listing = &l;
    SearchNode node;
    node.whiteToMove = W;
    node.ply = wrap16(ply);
    node.bestScore = W ? wrap16(-StartBest) : StartBest;
    scanSquares<8, ListMoves, W>(g, node);
    listing = nullptr;
    g.engine.movesTried = tried;
}

// The pawn structure term of a pawn capture, as the generators add it to
// the child's value.
template <bool W>
int pawnStructure(const Position& p, Move m) {
    return pawnCaptureStructure<8, W>(p, m.fromFile, m.fromRank, m.toFile);
}

struct Searcher {
    GameState& g;
    std::unique_ptr<MoveList[]> lists;
    explicit Searcher(GameState& state) : g(state), lists(new MoveList[MaxDepth + 2]) {}

    template <bool W>
    int node(int ply, int lo, int hi);
    template <bool W>
    int child(Move m, int shift, int ply, int lo, int hi);
    template <bool W>
    int allLost(int ply, int best);
};

// Applies m, searches the reply in (lo, hi) and takes the move back; a pawn
// capture with a structure term (shift) is searched exactly and gets it.
template <bool W>
int Searcher::child(Move m, int shift, int ply, int lo, int hi) {
    Position& p = g.position;
    const i16 savedScore = p.score, own = p.at(m.fromFile, m.fromRank), target = p.at(m.toFile, m.toRank);
    ++g.engine.movesTried;
    kivo::applyMove(g, p, m, wrap16(ply));  // the rules' own, as the full-width search calls it
    int v = shift ? node<!W>(ply + 1, -Infinite, Infinite) : node<!W>(ply + 1, lo, hi);
    if (shift) v = wrap16(v + shift);
    p.score = savedScore;
    p.at(m.fromFile, m.fromRank) = own;
    p.at(m.toFile, m.toRank) = target;
    return v;
}

// A node whose every move loses the king: a mate, a stalemate, or (at the
// reply to a root move) what the full-width search decides.
template <bool W>
int Searcher::allLost(int ply, int best) {
    const bool inCheck = kingTakenIfPassing(g, W);
    if (testsForMate(g, wrap16(ply)) && !inCheck) return W ? Stalemate : -Stalemate;
    if (ply != 1 || inCheck) return best;
    if (!hasMoveKeepingKing(g, W, 1)) return W ? Stalemate : -Stalemate;
    // Mate or stalemate here hangs on a mate found anywhere below.
    Move reply{};
    return searchBestMoveFullWidth(g, W, reply, 1);
}

template <bool W>
int Searcher::node(int ply, int lo, int hi) {
    Position& p = g.position;
    if (std::abs(p.score) >= KingLostScore || ply > g.searchDepth) return p.score;
    if (searchHalted(g)) return p.score;
    const bool decides = ply == 1 || testsForMate(g, wrap16(ply));
    // Children must be known exactly beyond this edge: where a king is won
    // (the scan stops) or, at a deciding node, where every move loses.
    const int edge = W ? std::min(lo, decides ? -(KingLostScore + 1) : KingLostScore)
                       : std::max(hi, decides ? KingLostScore + 1 : -KingLostScore);
    MoveList& l = lists[ply];
    listMoves<W>(g, l, ply);
    int best = W ? -StartBest : StartBest;
    for (int i = 0; i < l.count; ++i) {
        const Move m = l.moves[i];
        if (i > 0 && (m.fromFile != l.moves[i - 1].fromFile || m.fromRank != l.moves[i - 1].fromRank) &&
            (W ? best > KingLostScore : best < -KingLostScore))
            break;
        const int shift = l.pawnCapture[i] ? pawnStructure<W>(p, m) : 0;
        if (W) {
            const int floor = std::max(best, edge);
            const int v = child<W>(m, shift, ply, floor, hi);
            if (v > best && (v > floor || shift)) {
                best = v;
                if (best >= hi) return best;
            }
        } else {
            const int ceiling = std::min(best, edge);
            const int v = child<W>(m, shift, ply, lo, ceiling);
            if (v < best && (v < ceiling || shift)) {
                best = v;
                if (best <= lo) return best;
            }
        }
    }
    // Beyond the edge best is the node's value; short of it the value is
    // short of the edge too.
    const bool exact = W ? best > edge : best < edge;
    if (!decides) return best;
    const bool lost = W ? (!exact || best < -KingLostScore) : (!exact || best > KingLostScore);
    return lost ? allLost<W>(ply, best) : best;
}

// ---- the root

struct RootMove {
    Move move;
    int shift = 0;          // a pawn capture's structure term: searched without a window
    int floor = -Infinite;  // searched above this (White's view, flipped for Black)
    int value = 0;
    bool done = false, skipped = false;
};

bool sameSquare(const Move& a, const Move& b) { return a.fromFile == b.fromFile && a.fromRank == b.fromRank; }

// The root's moves, taken one at a time by the threads in the generation
// order; each is searched above the best exact value of the moves before it
// that are already done.
template <bool W>
struct Root {
    std::vector<RootMove> moves;
    std::mutex m;
    std::atomic<int> next{0};

    // The next move to search and its floor, or -1; a move on a square
    // after one whose move has won a king is never reached.
    int take(int& floor) {
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= static_cast<int>(moves.size())) return -1;
            std::lock_guard<std::mutex> lock(m);
            floor = -Infinite;
            bool beyondStop = false;
            for (int j = 0; j < i; ++j) {
                const RootMove& r = moves[j];
                if (!r.done || r.skipped || !exactValue(r)) continue;
                const int v = W ? r.value : -r.value;
                floor = std::max(floor, v);
                if (v > KingLostScore && !sameSquare(r.move, moves[i].move)) beyondStop = true;
            }
            moves[i].floor = floor;
            if (!beyondStop) return i;
            moves[i].skipped = moves[i].done = true;
        }
    }
    static bool exactValue(const RootMove& r) {
        return r.shift != 0 || (W ? r.value > r.floor : -r.value > r.floor);
    }

    void work(GameState& g) {
        Searcher s(g);
        int floor = 0;
        for (int i = take(floor); i >= 0; i = take(floor)) {
            const int lo = W ? floor : -Infinite, hi = W ? Infinite : -floor;
            const int v = s.child<W>(moves[i].move, moves[i].shift, 0, lo, hi);
            std::lock_guard<std::mutex> lock(m);
            moves[i].value = v;
            moves[i].done = true;
        }
    }

    // The first best move in the generation order, with the scan's stop.
    i16 pick(Move& out) const {
        int best = W ? -StartBest : StartBest;
        Move bestMove{};
        for (size_t i = 0; i < moves.size(); ++i) {
            const RootMove& r = moves[i];
            if (i > 0 && !sameSquare(r.move, moves[i - 1].move) &&
                (W ? best > KingLostScore : best < -KingLostScore))
                break;
            if (r.skipped || !exactValue(r)) continue;
            if (W ? r.value > best : r.value < best) {
                best = r.value;
                bestMove = r.move;
            }
        }
        out = bestMove;
        return wrap16(best);
    }
};

int threadCount(const GameState& g) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)g;
    return 1;  // a thread would abort there
#else
    return std::clamp(g.settings.search.threads, 1, 64);
#endif
}

template <bool W>
i16 searchRoot(GameState& g, Move& out) {
    if (searchHalted(g)) return g.position.score;
    Root<W> root;
    {
        MoveList l;
        listMoves<W>(g, l, 0);
        root.moves.resize(static_cast<size_t>(l.count));
        for (int i = 0; i < l.count; ++i) {
            root.moves[static_cast<size_t>(i)].move = l.moves[i];
            root.moves[static_cast<size_t>(i)].shift = l.pawnCapture[i] ? pawnStructure<W>(g.position, l.moves[i])
                                                                        : 0;
        }
    }
    const int helpers = std::min(threadCount(g), static_cast<int>(root.moves.size())) - 1;
    const uint64_t triedBefore = g.engine.movesTried;
    std::vector<GameState> copies(static_cast<size_t>(std::max(helpers, 0)), g);
    {
        HelperThreads threads;  // the threads there take moves until none is left
        threads.start(helpers, [&root, &copies](int t) { root.work(copies[static_cast<size_t>(t)]); });
        root.work(g);
    }
    for (const GameState& c : copies) g.engine.movesTried += c.engine.movesTried - triedBefore;
    return root.pick(out);
}

}  // namespace

i16 searchBestMove(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    // A root already past a lost king is a leaf: the full-width search answers.
    if (ply != 0 || g.searchDepth < 3 || g.searchDepth > MaxDepth || std::abs(g.position.score) >= KingLostScore)
        return searchBestMoveFullWidth(g, whiteToMove, out, ply);
    return whiteToMove ? searchRoot<true>(g, out) : searchRoot<false>(g, out);
}

}  // namespace kivo::kivopos
