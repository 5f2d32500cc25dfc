// A plain look at a KIVOPOS position, apart from the search: which squares a
// side attacks, whether the side to move has a move after which its king
// cannot be taken at once, and whether a move forces a mate. Moves as the generators make them: pawns one
// square ahead (two from their start rank) and diagonally onto an enemy
// piece, promoting to a queen; no castling, no en passant.
#pragma once
#include <cstdlib>

#include "core/engine/types.h"

namespace kivo::testing {

inline bool onBoard(int file, int rank) { return file >= 1 && file <= 8 && rank >= 1 && rank <= 8; }

// Whether a piece of the side stands where it attacks (file, rank).
inline bool attacked(const Position& p, int file, int rank, bool byWhite) {
    const int sign = byWhite ? 1 : -1;
    auto is = [&](int f, int r, int code) { return onBoard(f, r) && p.at(f, r) == sign * code; };
    // A pawn attacks forward diagonally: White's from the rank below.
    const int from = byWhite ? rank - 1 : rank + 1;
    if (is(file - 1, from, 100) || is(file + 1, from, 100)) return true;
    static constexpr int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    for (const auto& o : knight) {
        if (is(file + o[0], rank + o[1], 300)) return true;
    }
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df || dr) && is(file + df, rank + dr, 20000)) return true;
        }
    }
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const bool straight = df == 0 || dr == 0;
            for (int f = file + df, r = rank + dr; onBoard(f, r); f += df, r += dr) {
                const int code = p.at(f, r) * sign;
                if (code == 0) continue;
                // Every code but pawn, knight, bishop, rook and king moves as a queen.
                const bool queen = code > 0 && code != 100 && code != 300 && code != 305 && code != 500 &&
                                   code != 20000;
                if (queen || code == (straight ? 500 : 305)) return true;
                break;
            }
        }
    }
    return false;
}

// The square of the side's king; false without one.
inline bool kingSquare(const Position& p, bool white, int& file, int& rank) {
    for (file = 1; file <= 8; ++file) {
        for (rank = 1; rank <= 8; ++rank) {
            if (p.at(file, rank) == (white ? 20000 : -20000)) return true;
        }
    }
    return false;
}

// The position after the move, a pawn reaching its last rank becoming a queen.
inline Position played(Position p, int ff, int fr, int tf, int tr) {
    i16 piece = p.at(ff, fr);
    if (piece == 100 && tr == 8) piece = 900;
    if (piece == -100 && tr == 1) piece = -900;
    p.at(ff, fr) = 0;
    p.at(tf, tr) = piece;
    return p;
}

// Whether the side's king cannot be taken at once (a side without a king).
inline bool kingSafe(const Position& p, bool white) {
    int kf, kr;
    return !kingSquare(p, white, kf, kr) || !attacked(p, kf, kr, !white);
}

inline bool kingSafeAfter(const Position& p, bool white, int ff, int fr, int tf, int tr) {
    return kingSafe(played(p, ff, fr, tf, tr), white);
}

// Calls visit(fromFile, fromRank, toFile, toRank) for every move of the side
// until it returns true; whether it did.
template <class Visit>
bool anyMove(const Position& p, bool white, Visit visit) {
    const int sign = white ? 1 : -1;
    auto free = [&](int f, int r) { return onBoard(f, r) && p.at(f, r) * sign <= 0; };
    auto enemy = [&](int f, int r) { return onBoard(f, r) && p.at(f, r) * sign < 0; };
    for (int f = 1; f <= 8; ++f) {
        for (int r = 1; r <= 8; ++r) {
            const int code = p.at(f, r) * sign;
            if (code <= 0) continue;
            auto tryTo = [&](int tf, int tr) { return visit(f, r, tf, tr); };
            if (code == 100) {
                const int ahead = r + sign;
                if (!onBoard(f, ahead)) continue;
                if (p.at(f, ahead) == 0 && tryTo(f, ahead)) return true;
                const int start = white ? 2 : 7;
                if (r == start && p.at(f, ahead) == 0 && p.at(f, ahead + sign) == 0 && tryTo(f, ahead + sign))
                    return true;
                for (int df : {-1, 1}) {
                    if (enemy(f + df, ahead) && tryTo(f + df, ahead)) return true;
                }
                continue;
            }
            if (code == 300 || code == 20000) {
                static constexpr int knight[8][2] = {{1, 2},  {2, 1},  {-1, 2}, {-2, 1},
                                                     {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
                static constexpr int king[8][2] = {{0, 1}, {0, -1}, {1, 0},  {-1, 0},
                                                   {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
                for (const auto& o : code == 300 ? knight : king) {
                    if (free(f + o[0], r + o[1]) && tryTo(f + o[0], r + o[1])) return true;
                }
                continue;
            }
            for (int df = -1; df <= 1; ++df) {
                for (int dr = -1; dr <= 1; ++dr) {
                    if (!df && !dr) continue;
                    const bool straight = df == 0 || dr == 0;
                    if ((code == 500 && !straight) || (code == 305 && straight)) continue;
                    for (int tf = f + df, tr = r + dr; free(tf, tr); tf += df, tr += dr) {
                        if (tryTo(tf, tr)) return true;
                        if (enemy(tf, tr)) break;
                    }
                }
            }
        }
    }
    return false;
}

// Whether the side has a move after which its king cannot be taken at once
// (a side without a king always has, when it has a move).
inline bool hasMoveKeepingKing(const Position& p, bool white) {
    return anyMove(p, white, [&](int f, int r, int tf, int tr) { return kingSafeAfter(p, white, f, r, tf, tr); });
}

// Stalemated: no move keeps the king, and the king is not attacked now.
inline bool stalemated(const Position& p, bool white) {
    int kf, kr;
    if (!kingSquare(p, white, kf, kr)) return false;
    return !hasMoveKeepingKing(p, white) && !attacked(p, kf, kr, !white);
}

inline bool matesWithin(const Position& p, bool white, int ff, int fr, int tf, int tr, int moves, bool stalemateWins);

// Whether the side to move is mated within moves more moves of the other side,
// whatever it answers; with stalemateWins a stalemate on the way counts as a
// mate. The plain verdict of chess on a forced mate, with KIVOPOS's moves.
inline bool matedWithin(const Position& p, bool white, int moves, bool stalemateWins) {
    int kf, kr;
    if (!kingSquare(p, white, kf, kr)) return false;  // a side without a king is never mated
    if (!hasMoveKeepingKing(p, white)) return stalemateWins || attacked(p, kf, kr, !white);
    if (moves <= 0) return false;
    return !anyMove(p, white, [&](int f, int r, int tf, int tr) {
        const Position a = played(p, f, r, tf, tr);
        return kingSafe(a, white) && !anyMove(a, !white, [&](int f2, int r2, int tf2, int tr2) {
            return matesWithin(a, !white, f2, r2, tf2, tr2, moves, stalemateWins);
        });
    });
}

// Whether the side's move mates within moves moves of that side (the move
// itself the first).
inline bool matesWithin(const Position& p, bool white, int ff, int fr, int tf, int tr, int moves, bool stalemateWins) {
    const Position q = played(p, ff, fr, tf, tr);
    return kingSafe(q, white) && matedWithin(q, !white, moves - 1, stalemateWins);
}

}  // namespace kivo::testing
