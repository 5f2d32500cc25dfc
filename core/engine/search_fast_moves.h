// The fast search's moves: one scan in the reference's generation order that
// feeds every move to a sink, the sinks that list the moves (with ordering
// keys or without), the picker of the search order, the killers, and the
// move applied and taken back below the root. Included by the fast search
// only.
#pragma once
#include <utility>

#include "core/engine/generators.h"
#include "core/engine/search_fast_context.h"

namespace kivo::fast {

template <int N, bool W, int Count, class Sink>
[[gnu::always_inline]] inline bool steps(Sink& s, const Position& p, int f, int r, const int (&offsets)[Count][2], i16 own) {
    for (const auto& o : offsets) {
        const int tr = r + o[0], tf = f + o[1];
        if (!gen::onBoard<N>(tf, tr)) continue;
        const i16 t = p.at(tf, tr);
        if ((t == 0 || gen::isEnemy<W>(t)) && !s.move(f, r, tf, tr, own, t)) return false;
    }
    return true;
}

template <int N, bool W, int Count, class Sink>
[[gnu::always_inline]] inline bool slides(Sink& s, const Position& p, int f, int r, const int (&dirs)[Count][2], i16 own) {
    for (const auto& d : dirs) {
        int cr = r, cf = f;
        for (;;) {
            const int tr = cr + d[0], tf = cf + d[1];
            if (!gen::onBoard<N>(tf, tr)) break;
            const i16 t = p.at(tf, tr);
            if (t != 0) {
                if (gen::isEnemy<W>(t) && !s.move(f, r, tf, tr, own, t)) return false;
                break;
            }
            if (!s.move(f, r, tf, tr, own, t)) return false;
            cr = tr;
            cf = tf;
        }
    }
    return true;
}

// The moves of side W on the board, in the reference's order: sink.piece(
// number, code) before each piece, sink.move(from, to, own code, target) for
// each of its moves; either returns false to end the scan, which then
// returns false.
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
                        if (gen::isEnemy<W>(t) && !s.move(f, r, tf, next, code, t)) return false;
                    }
                }
                if (p.at(f, next) == 0 && !s.move(f, r, f, next, code, i16{0})) return false;
                const int start = W ? rules.whitePawnStartRank : rules.blackPawnStartRank;
                const int two = r + 2 * ahead;
                if (rules.pawnDoubleStep && r == start && two >= 1 && two <= N && p.at(f, next) == 0 &&
                    p.at(f, two) == 0)
                    going = s.move(f, r, f, two, code, i16{0});
            } else if (kind == c.knight) {
                going = steps<N, W>(s, p, f, r, gen::KnightOffsets, code);
            } else if (kind == RookCode) {
                going = slides<N, W>(s, p, f, r, gen::RookDirections, code);
            } else if (kind == c.bishop) {
                going = slides<N, W>(s, p, f, r, W ? gen::WhiteBishopDirections : gen::BlackBishopDirections, code);
            } else if (kind == KingCode) {
                going = steps<N, W>(s, p, f, r, gen::KingOffsets, code);
            } else {
                going = slides<N, W>(s, p, f, r, gen::RookDirections, code) &&
                        slides<N, W>(s, p, f, r, W ? gen::WhiteBishopDirections : gen::BlackBishopDirections, code);
            }
            if (!going) return false;
        }
    }
    return true;
}

// Fills a list in generation order. With keys: captures by victim, then the
// least valuable attacker; the two killers; the rest 0 (ties go to the lower
// index); the moves with a key above 0 are noted in the list's `keyed` as
// they come.
template <bool Keyed>
struct ListSink {
    MoveList& l;
    uint16_t k0 = NoMove, k1 = NoMove;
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

// A quiet move that cut becomes the ply's first killer.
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
    if (gen::onBoard<N>(f, r - ahead) && p.at(f, r - ahead) == pawn) s += 50;
    if (p.at(tf, r) == pawn) s -= 50;
    if (gen::onBoard<N>(tf, r - ahead) && p.at(tf, r - ahead) == pawn) s -= 50;
    return W ? s : -s;
}

template <int N, bool W>
inline int pawnAdjust(const Position& p, const FastMove& m) {
    return pawnAdjust<N, W>(p, m.fromFile, m.fromRank, m.toFile);
}

}  // namespace kivo::fast
