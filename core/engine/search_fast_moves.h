// The fast search's moves: one scan in the reference's generation order that
// feeds every move to a sink, the sinks that list the moves (with ordering
// keys or without), the picker of the search order, the killers, and the
// move applied and taken back below the root. Included by the fast search
// only.
#pragma once
#include <algorithm>
#include <array>
#include <utility>

#include "core/engine/generators.h"
#include "core/engine/search_fast_board.h"
#include "core/engine/search_fast_context.h"

namespace kivo::fast {

// Which of a piece's moves a scan gives.
enum class Gen { All, Captures, Quiet };

// The squares a piece of side W on square s (code) reaches, in the
// generators' order: the moves that G selects, fed to sink.move(from, to,
// own code, target) (squares as bits); each returns false when the sink ends
// the scan. A jumper's targets come as a list and as bits.
template <int N, bool W, Gen G, class Sink>
[[gnu::always_inline]] inline bool jumpMoves(const Ctx<N>& c, Sink& sink, int s, i16 code, const uint8_t* to,
                                             int count, uint64_t targets) {
    const uint64_t own = c.occ[W ? 0 : 1], enemy = c.occ[W ? 1 : 0];
    if constexpr (G == Gen::Captures) {
        if (!(targets & enemy)) return true;  // none of the targets holds an enemy piece
    } else if constexpr (G == Gen::Quiet) {
        if (!(targets & ~(own | enemy))) return true;  // nor an empty one
    }
    for (int k = 0; k < count; ++k) {
        const int t = to[k];
        if (own >> t & 1) continue;
        const bool capture = enemy >> t & 1;
        if (G == Gen::Captures && !capture) continue;
        if (G == Gen::Quiet && capture) continue;
        const i16 target = capture ? codeAt<N>(c.g.position, t) : i16{0};
        if (!sink.move(s, t, code, target)) return false;
    }
    return true;
}

template <int N, bool W, Gen G, class Sink>
[[gnu::always_inline]] inline bool slideMoves(const Ctx<N>& c, Sink& sink, int s, i16 code, const Ray* rays,
                                              int count) {
    const Geometry<N>& B = GeometryOf<N>;
    const uint64_t enemy = c.occ[W ? 1 : 0], all = c.occ[0] | c.occ[1];
    if constexpr (G == Gen::Captures) {
        // each ray's first occupied square, when it holds an enemy piece
        for (int d = 0; d < count; ++d) {
            const uint64_t blockers = B.rayBits[s][rays[d]] & all;
            if (!blockers) continue;
            const int t = firstOnRay(rays[d], blockers);
            if ((enemy >> t & 1) && !sink.move(s, t, code, codeAt<N>(c.g.position, t))) return false;
        }
        return true;
    }
    for (int d = 0; d < count; ++d) {
        const uint8_t* ray = B.ray[s][rays[d]];
        const int length = B.rayCount[s][rays[d]];
        for (int k = 0; k < length; ++k) {
            const int t = ray[k];
            if (all >> t & 1) {
                if (G != Gen::Quiet && (enemy >> t & 1) && !sink.move(s, t, code, codeAt<N>(c.g.position, t)))
                    return false;
                break;
            }
            if (G != Gen::Captures && !sink.move(s, t, code, i16{0})) return false;
        }
    }
    return true;
}

template <int N, bool W, Gen G, class Sink>
[[gnu::always_inline]] inline bool pawnMoves(const Ctx<N>& c, Sink& sink, int s, i16 code) {
    const Geometry<N>& B = GeometryOf<N>;
    const Position& p = c.g.position;
    const uint64_t enemy = c.occ[W ? 1 : 0], all = c.occ[0] | c.occ[1];
    constexpr int ahead = W ? N : -N;  // a rank on, in bits
    const int f = B.file[s], r = B.rank[s];
    if (r == (W ? N : 1)) return true;
    const int step = s + ahead;
    if (G != Gen::Quiet) {
        if (f > 1 && (enemy >> (step - 1) & 1) && !sink.move(s, step - 1, code, codeAt<N>(p, step - 1)))
            return false;
        if (f < N && (enemy >> (step + 1) & 1) && !sink.move(s, step + 1, code, codeAt<N>(p, step + 1)))
            return false;
    }
    if (G == Gen::Captures) return true;
    if (all >> step & 1) return true;
    if (!sink.move(s, step, code, i16{0})) return false;
    const VariantRules& rules = c.rules;
    const int two = r + (W ? 2 : -2);
    if (rules.pawnDoubleStep && r == (W ? rules.whitePawnStartRank : rules.blackPawnStartRank) && two >= 1 &&
        two <= N && !(all >> (step + ahead) & 1))
        return sink.move(s, step + ahead, code, i16{0});
    return true;
}

// The moves of the piece of side W (code) on square s, in the generators'
// order (those that G selects).
template <int N, bool W, Gen G = Gen::All, class Sink>
[[gnu::always_inline]] inline bool pieceMoves(const Ctx<N>& c, Sink& sink, int s, i16 code) {
    const Geometry<N>& B = GeometryOf<N>;
    constexpr const Ray* bishopRays = W ? WhiteBishopRays : BlackBishopRays;
    const i16 kind = W ? code : wrap16(-code);
    if (kind == PawnCode) return pawnMoves<N, W, G>(c, sink, s, code);
    if (kind == c.knight)
        return jumpMoves<N, W, G>(c, sink, s, code, B.knight[s], B.knightCount[s], B.knightBits[s]);
    if (kind == RookCode) return slideMoves<N, W, G>(c, sink, s, code, RookRays, 4);
    if (kind == c.bishop) return slideMoves<N, W, G>(c, sink, s, code, bishopRays, 4);
    if (kind == KingCode) return jumpMoves<N, W, G>(c, sink, s, code, B.king[s], B.kingCount[s], B.kingBits[s]);
    return slideMoves<N, W, G>(c, sink, s, code, RookRays, 4) &&
           slideMoves<N, W, G>(c, sink, s, code, bishopRays, 4);
}

// The moves of side W on the board, in the reference's order: the pieces
// square by square (White from rank N down, Black from rank 1 up, each rank
// from file 1), sink.piece(number, code) before each, then its moves as
// pieceMoves gives them; either returns false to end the scan, which then
// returns false.
// A side's squares as bits in its scan order: White's with the ranks in
// reverse order (rank N first, each rank's files in order), Black's as they
// are; scanSquare turns a bit of it back into the square.
template <int N, bool W>
[[gnu::always_inline]] inline uint64_t scanOrder(uint64_t squares) {
    if constexpr (!W) return squares;
    static_assert(N == 6 || N == 8, "the boards are 6x6 and 8x8");
    if constexpr (N == 8) return __builtin_bswap64(squares);
    // the two halves of three ranks swapped, then the outer ranks of each
    const uint64_t halves = (squares >> 18) | ((squares & 0x3ffffULL) << 18);
    constexpr uint64_t low = 0x3fULL | 0x3fULL << 18, middle = low << 6, high = low << 12;
    return ((halves & low) << 12) | (halves & middle) | ((halves & high) >> 12);
}

template <int N>
inline constexpr auto WhiteScanSquares = [] {
    std::array<uint8_t, N * N> s{};
    for (int bit = 0; bit < N * N; ++bit) s[bit] = static_cast<uint8_t>((N - 1 - bit / N) * N + bit % N);
    return s;
}();

template <int N, bool W>
[[gnu::always_inline]] inline int scanSquare(int bit) {
    if constexpr (W) return WhiteScanSquares<N>[bit];
    return bit;
}

template <int N, bool W, Gen G = Gen::All, class Sink>
[[gnu::always_inline]] inline bool scanMoves(const Ctx<N>& c, Sink& s) {
    const Position& p = c.g.position;
    i16 piece = 0;
    for (uint64_t order = scanOrder<N, W>(c.occ[W ? 0 : 1]); order; order &= order - 1) {
        const int sq = scanSquare<N, W>(__builtin_ctzll(order));
        const i16 code = codeAt<N>(p, sq);
        ++piece;
        if (!s.piece(piece, code) || !pieceMoves<N, W, G>(c, s, sq, code)) return false;
    }
    return true;
}

// A move's squares, pieces and packed form.
template <int N>
[[gnu::always_inline]] inline void fill(FastMove& m, int from, int to, i16 own, i16 target) {
    const Geometry<N>& B = GeometryOf<N>;
    m.fromFile = B.file[from];
    m.fromRank = B.rank[from];
    m.toFile = B.file[to];
    m.toRank = B.rank[to];
    m.from = static_cast<uint8_t>(from);
    m.to = static_cast<uint8_t>(to);
    m.own = own;
    m.target = target;
    m.packed = static_cast<uint16_t>(B.cell[from] << 6 | B.cell[to]);
}

// Whether the quiet moves go by their counts of cuts: on the large board
// (on the small ones the nodes they save do not pay for the sorting).
template <int N>
constexpr bool CountsCuts = N == 8;

// The quiet moves' counts stay below every other key (all are halved when
// one would pass this).
constexpr int MostHistory = 998;

// Whether a piece of side W's opponent attacks square t.
template <int N, bool W>
[[gnu::always_inline]] inline bool defended(const Ctx<N>& c, int t) {
    const Geometry<N>& B = GeometryOf<N>;
    const uint64_t them = c.occ[W ? 1 : 0], all = c.occ[0] | c.occ[1];
    auto kindAt = [&](int s) {
        const i16 code = codeAt<N>(c.g.position, s);
        return code < 0 ? wrap16(-code) : code;
    };
    for (uint64_t b = B.pawnCaptureBits[W ? 0 : 1][t] & them; b; b &= b - 1)
        if (kindAt(__builtin_ctzll(b)) == PawnCode) return true;
    for (uint64_t b = B.knightBits[t] & them; b; b &= b - 1)
        if (kindAt(__builtin_ctzll(b)) == c.knight) return true;
    for (uint64_t b = B.kingBits[t] & them; b; b &= b - 1)
        if (kindAt(__builtin_ctzll(b)) == KingCode) return true;
    for (int d = 0; d < 8; ++d) {
        const uint64_t blockers = B.rayBits[t][d] & all;
        if (!blockers) continue;
        const int s = firstOnRay(d, blockers);
        if (!(them >> s & 1)) continue;
        const i16 kind = kindAt(s);
        if (kind == QueenCode || kind == (d < 4 ? RookCode : c.bishop)) return true;
    }
    return false;
}

// Ordering keys: the captures by victim, then the least valuable attacker,
// above the killers; on the large board a capture of a defended piece worth
// less than the attacker comes after the killers (there it pays for the
// test; on the small one the test costs more than it saves).
constexpr int WinningCapture = 100000, FirstKiller = 50000, LosingCapture = 10000;

template <int N, bool W>
[[gnu::always_inline]] inline int captureKey(const Ctx<N>& c, int to, i16 own, i16 target) {
    const int victim = target < 0 ? -target : target;
    const int attacker = own < 0 ? -own : own;
    const bool losing = N == 8 && attacker > victim + 50 && defended<N, W>(c, to);
    return (losing ? LosingCapture : WinningCapture) + victim * 8 - attacker / 100;
}

// Fills a list in generation order. With keys: captures by victim, then the
// least valuable attacker; the two killers; the rest 0 (ties go to the lower
// index); the moves with a key above 0 are noted in the list's `keyed` as
// they come.
template <int N, bool W, bool Keyed>
struct ListSink {
    const Ctx<N>& c;
    MoveList& l;
    uint16_t k0 = NoMove, k1 = NoMove;
    i16 pieceNo = 0;

    bool piece(i16 number, i16) {
        pieceNo = number;
        return true;
    }
    [[gnu::always_inline]] bool move(int from, int to, i16 own, i16 target) {
        FastMove& m = l.m[l.n];
        fill<N>(m, from, to, own, target);
        m.piece = pieceNo;
        m.index = wrap16(++l.n);
        int key = 0;
        if constexpr (Keyed) {
            if (target != 0) {
                key = captureKey<N, W>(c, to, own, target);
            } else if (m.packed == k0) {
                key = FirstKiller;
            } else if (m.packed == k1) {
                key = FirstKiller - 1;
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
    ListSink<N, W, false> s{c, l};
    scanMoves<N, W>(c, s);
}

template <int N, bool W>
void generateKeyed(const Ctx<N>& c, MoveList& l, int ply) {
    l.n = 0;
    l.nKeyed = 0;
    ListSink<N, W, true> s{c, l, c.killers[ply][0], c.killers[ply][1]};
    scanMoves<N, W>(c, s);
}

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

// Finds one move (its packed squares) among a piece's.
template <int N>
struct FindSink {
    uint16_t packed;
    bool found = false;
    FastMove m{};
    bool piece(i16, i16) { return true; }
    bool move(int from, int to, i16 own, i16 target) {
        if ((GeometryOf<N>.cell[from] << 6 | GeometryOf<N>.cell[to]) != packed) return true;
        fill<N>(m, from, to, own, target);
        found = true;
        return false;
    }
};

// Appends the moves of a scan to a list, with their keys (a capture's, a
// quiet move's cut count), leaving out up to three moves (the ones a node
// tries before).
template <int N, bool W>
struct AppendSink {
    const Ctx<N>& c;
    MoveList& l;
    uint16_t skip0 = NoMove, skip1 = NoMove, skip2 = NoMove;
    bool piece(i16, i16) { return true; }
    [[gnu::always_inline]] bool move(int from, int to, i16 own, i16 target) {
        FastMove& m = l.m[l.n];
        fill<N>(m, from, to, own, target);
        if (m.packed == skip0 || m.packed == skip1 || m.packed == skip2) return true;
        m.key = target != 0     ? captureKey<N, W>(c, to, own, target)
                : CountsCuts<N> ? c.history[W ? 0 : 1][from][to]
                                : 0;
        m.index = 0;  // not known (the nodes that make their moves in stages never read it)
        m.piece = 0;
        ++l.n;
        return true;
    }
};

// The search order of a node's moves. Of a whole list: the moves with a key
// by key (ties to the lower index), picked one at a time as the search asks;
// then, where the node may search in any order on the large board, the
// others by their cut counts as they stand once the keyed moves are done
// (ties in generation order), else in generation order. In stages, for a node that may search
// in any order below ply 2 (which alone reads a move's index): the same
// order, each part made when the search comes to it (so that a node that
// cuts early never makes its quiet moves): the table's move or the hint,
// the captures by key (in generation order among equal keys), the killers,
// the quiet moves (by their cut counts on the large board, in generation
// order among equals).
template <int N, bool W>
struct Picker {
    const Ctx<N>& c;
    MoveList& l;
    int k = 0, i = 0;
    bool staged = false;
    int stage = 0;
    int served = 0;      // in stages: the moves made so far that may be searched
    int losingFrom = 0;  // in stages: where the captures that lose the attacker start
    uint16_t first = NoMove, k0 = NoMove, k1 = NoMove;
    bool anyOrder = false, quietSorted = false;

    // anyOrder: the list has keys, and the quiet moves go by their counts.
    static Picker whole(const Ctx<N>& c, MoveList& l, bool anyOrder) {
        Picker p{c, l};
        p.anyOrder = anyOrder;
        return p;
    }
    static Picker inStages(const Ctx<N>& c, MoveList& l, int ply, uint16_t first) {
        Picker p{c, l};
        p.staged = true;
        p.first = first;
        p.k0 = c.killers[ply][0];
        p.k1 = c.killers[ply][1];
        return p;
    }

    const FastMove* next() {
        if (staged) {
            while (i == served)
                if (!nextStage()) return nullptr;
            return &l.m[i++];
        }
        if (quietSorted) return k < l.nKeyed ? &l.m[l.keyed[k++]] : nullptr;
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
        if (anyOrder && CountsCuts<N>) {
            sortQuiet();
            return k < l.nKeyed ? &l.m[l.keyed[k++]] : nullptr;
        }
        while (i < l.n) {
            const FastMove& m = l.m[i++];
            if (m.key == 0) return &m;
        }
        return nullptr;
    }

private:
    // Of a whole list, once the moves with a key are done: the others by
    // their counts as they stand now (as the stages make them), keeping the
    // generation order among equals.
    void sortQuiet() {
        quietSorted = true;
        const int from = l.nKeyed;
        for (int j = 0; j < l.n; ++j) {
            FastMove& m = l.m[j];
            if (m.key != 0) continue;
            const int key = c.history[W ? 0 : 1][m.from][m.to];
            int b = l.nKeyed++;
            for (; b > from && l.m[l.keyed[b - 1]].key < key; --b) l.keyed[b] = l.keyed[b - 1];
            l.keyed[b] = static_cast<uint16_t>(j);
            m.key = key;
        }
    }

    // A square of a packed move ((file - 1) * 8 + rank - 1) as this board's
    // bit, or -1 off the board.
    static int bitOfCell(int cell) {
        const int file = (cell >> 3) + 1, rank = (cell & 7) + 1;
        return file > N || rank > N ? -1 : bitOf<N>(file, rank);
    }

    // Appends the move, if it is one of this board's (and quiet, when asked).
    void appendIfThere(uint16_t packed, bool quietOnly) {
        if (packed == NoMove) return;
        const int from = bitOfCell(packed >> 6);
        if (from < 0 || !(c.occ[W ? 0 : 1] >> from & 1)) return;
        const i16 code = codeAt<N>(c.g.position, from);
        FindSink<N> find{packed};
        if (quietOnly) {
            // (a quiet move goes to an empty square)
            const int to = bitOfCell(packed & 63);
            if (to < 0 || ((c.occ[0] | c.occ[1]) >> to & 1)) return;
            pieceMoves<N, W, Gen::Quiet>(c, find, from, code);
        } else {
            pieceMoves<N, W>(c, find, from, code);
        }
        if (!find.found) return;
        l.m[l.n++] = find.m;
    }

    // The moves from `from` on by key, keeping the generation order among
    // equals.
    void sortByKey(int from) {
        for (int a = from + 1; a < l.n; ++a) {
            const FastMove m = l.m[a];
            int b = a;
            for (; b > from && l.m[b - 1].key < m.key; --b) l.m[b] = l.m[b - 1];
            l.m[b] = m;
        }
    }

    bool nextStage() {
        switch (stage++) {
            case 0: appendIfThere(first, false); break;
            case 1: {
                const int from = l.n;
                AppendSink<N, W> s{c, l, first};
                scanMoves<N, W, Gen::Captures>(c, s);
                sortByKey(from);
                for (losingFrom = from; losingFrom < l.n && l.m[losingFrom].key >= WinningCapture;) ++losingFrom;
                served = losingFrom;  // the losing ones after the killers
                return true;
            }
            case 2: {
                const int killersFrom = l.n;
                if (k0 != first) appendIfThere(k0, true);
                if (k1 != first) appendIfThere(k1, true);
                std::rotate(l.m + losingFrom, l.m + killersFrom, l.m + l.n);
                break;
            }
            case 3: {
                const int from = l.n;
                AppendSink<N, W> s{c, l, first, k0, k1};
                scanMoves<N, W, Gen::Quiet>(c, s);
                if (CountsCuts<N>) sortByKey(from);
                break;
            }
            default: return false;
        }
        served = l.n;
        return true;
    }
};

// A quiet move that cut becomes the ply's first killer, and (on the large
// board) its count of cuts grows by the square of the plies below it.
template <int N>
void remember(Ctx<N>& c, const FastMove& m, int ply) {
    if (m.target != 0) return;
    if (CountsCuts<N>) {
        uint16_t& h = c.history[m.own > 0 ? 0 : 1][m.from][m.to];
        const int left = c.depth - ply;
        h = static_cast<uint16_t>(h + left * left);
        if (h > MostHistory)
            for (auto& side : c.history)
                for (auto& squares : side)
                    for (uint16_t& v : squares) v /= 2;
    }
    uint16_t* k = c.killers[ply];
    if (k[0] == m.packed) return;
    k[1] = k[0];
    k[0] = m.packed;
}

// ---- apply and undo

inline Move asMove(const FastMove& m) { return Move{m.fromRank, m.fromFile, m.toRank, m.toFile}; }

// The occupancy after (or, called again, before) the move.
template <int N>
[[gnu::always_inline]] inline void flipBits(Ctx<N>& c, const FastMove& m) {
    const uint64_t to = 1ULL << m.to;
    const int side = m.own > 0 ? 0 : 1;
    c.occ[side] ^= (1ULL << m.from) | to;
    if (m.target != 0) c.occ[side ^ 1] ^= to;
}

// A move below the root, through the same terms the leaf shortcut uses (the
// search never makes an en-passant move, the only part of the move
// application they leave out).
template <int N>
[[gnu::always_inline]] inline void applyDeep(Ctx<N>& c, const FastMove& m, int ply) {
    ++c.g.engine.movesTried;
    Position& p = c.g.position;
    const bool white = m.own > 0;
    const i16 kind = white ? m.own : wrap16(-m.own);
    p.score = wrap16(p.score + c.terms.template delta<N>(white, kind, m.toFile, m.toRank, m.target, ply));
    p.at(m.fromFile, m.fromRank) = EmptyCode;
    p.at(m.toFile, m.toRank) = c.terms.template placed<N>(m.own, m.toRank);
    if (ply == 2) c.g.engine.ply2MoveCount = m.index;
    if (hashed(c, ply)) {
        c.hashBefore[ply] = c.hash;
        rehash(c, m);
    }
    flipBits(c, m);
}

// The move applied at the given ply, taken back.
template <int N>
inline void undo(Ctx<N>& c, const FastMove& m, i16 savedWord, int ply) {
    Position& p = c.g.position;
    if (hashed(c, ply)) c.hash = c.hashBefore[ply];
    flipBits(c, m);
    p.score = savedWord;
    p.at(m.fromFile, m.fromRank) = m.own;
    p.at(m.toFile, m.toRank) = m.target;
}

// The pawn-structure adjustment of a pawn capture (the same before and
// after the move is applied).
template <int N, bool W>
inline int pawnAdjust(const Position& p, const FastMove& m) {
    return pawnCaptureStructure<N, W>(p, m.fromFile, m.fromRank, m.toFile);
}

}  // namespace kivo::fast
