// An independent cross-check of the engine on random games of the three
// programs: the change of the evaluation word is recomputed by hand from each
// program's term table for every move the generators produce, at every kind
// of ply, and a plainly written search (move lists in the generators' order,
// minimax with the king cut, the stalemate test and the leaf bias) must return
// what the reference search returns, with the same move, the same ply-2 count
// and the same random draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/support/board_fixture.h"
#include "core/engine/search_reference.h"
#include "programs/common/programs.h"

namespace kivo {
namespace {

// Each program's terms as its tables give them, kept apart from the rules'
// fields on purpose.
struct Terms {
    const VariantRules* rules;
    int side;
    int kingLimit;             // 0: no early king term
    bool blackKingRealOnly;
    int queenLimit;            // 0: no early queen term
    int knightDevelopment;
    int knightEdge;            // 0: none
    bool knightEdgeRootOnly;
    int pawnDivisor;
    bool pawnAdvanceOnPromotion;
    int centreFile;            // 0: none
    int promotionCode, promotionBonus;
    int noiseRange, noiseOffset;
    int whiteLeafWeight;
};

const Terms& termsOf(const VariantRules& r) {
    static const Terms kivo{&kivoRules(), 8, 30, false, 30, 46, 26, false, 10, false, 0, 900, 820, 15, 7, 6};
    static const Terms talmiro{&talmiroRules(), 6, 0, false, 30, 6, 20, true, 10, false, 18, 900, 820, 15, 7, 5};
    static const Terms zorvik{&zorvikRules(), 6, 20, true, 0, 46, 0, false, 6, true, 18, 500, 420, 25, 12, 5};
    if (&r == &talmiroRules()) return talmiro;
    if (&r == &zorvikRules()) return zorvik;
    return kivo;
}

int distance(int file, int rank, Square k) { return 6 * std::abs(file - k.file) + 7 * std::abs(rank - k.rank); }

// The word change of a move the generators can produce (no castling, no en
// passant, no prompt), and the piece that ends on the destination.
int expectedChange(const Terms& t, const GameState& g, Move m, int ply, i16& placed) {
    const int hm = g.halfMoveCount;
    const i16 p = g.position.at(m.fromFile, m.fromRank), x = g.position.at(m.toFile, m.toRank);
    const bool white = p > 0;
    const int s = white ? 1 : -1;  // White's sign of a cost to the mover
    placed = p;
    int d = 0;
    switch (std::abs(p)) {
        case 20000:
            if (t.kingLimit && hm < t.kingLimit && (white || !t.blackKingRealOnly || ply == -1)) d -= 40 * s;
            break;
        case 900:
            if (t.queenLimit && hm < t.queenLimit) d -= 40 * s;
            break;
        case 500:
            if (hm < 20) d -= 40 * s;
            break;
        case 301:
            if (ply == 0 && m.fromRank == (white ? 1 : t.side)) d += t.knightDevelopment * s;
            if (t.knightEdge && (ply == 0 || !t.knightEdgeRootOnly) && (m.toFile == 1 || m.toFile == t.side))
                d -= t.knightEdge * s;
            break;
        case 100: {
            const int advance = white ? wrap16(m.toRank * hm) / t.pawnDivisor
                                      : -(wrap16((9 - m.toRank) * hm) / t.pawnDivisor);
            if (m.toRank == (white ? t.side : 1)) {
                placed = wrap16(t.promotionCode * s);
                d += t.promotionBonus * s;
                if (t.pawnAdvanceOnPromotion) d += advance;
            } else {
                d += advance;
            }
            if (m.toFile == 4 || m.toFile == 5) d += t.centreFile * s;
            break;
        }
    }
    if (ply == 0 && std::abs(placed) > 100) {
        d += white ? distance(m.fromFile, m.fromRank, g.blackKingSquare) - distance(m.toFile, m.toRank, g.blackKingSquare)
                   : distance(m.toFile, m.toRank, g.whiteKingSquare) - distance(m.fromFile, m.fromRank, g.whiteKingSquare);
    }
    d -= ply >= 1 ? static_cast<int>(std::lround(x * (1.0 - 0.03 * ply))) : x;
    if (ply == 0) {
        Rng copy = g.rng;
        d += randomInt(copy, t.noiseRange) - t.noiseOffset;
        if (m.fromFile == g.engine.lastBlackMove.toFile && m.fromRank == g.engine.lastBlackMove.toRank)
            d += hm / 4;
        if (m == g.engine.previousBlackMove) d += hm;
    }
    return d;
}

// One move as a generator lists it, with the code its undo writes back.
struct Listed {
    Move move;
    i16 own;
    bool pawnCapture;
};

// The moves of the side to move, square by square in the scan's order, each
// piece's moves in its generator's order.
std::vector<std::vector<Listed>> listMoves(const GameState& g, int n, bool white) {
    const Position& p = g.position;
    auto on = [n](int f, int r) { return f >= 1 && f <= n && r >= 1 && r <= n; };
    auto enemy = [white](i16 c) { return white ? c < 0 : c > 0; };
    std::vector<std::vector<Listed>> out;
    for (int i = 1; i <= n; ++i) {
        const int r = white ? n + 1 - i : i;
        for (int f = 1; f <= n; ++f) {
            const i16 c = p.at(f, r);
            std::vector<Listed> ms;
            if (white ? c <= 0 : c >= 0) {
                out.push_back(ms);  // the cut is tested before every square
                continue;
            }
            auto add = [&](int tr, int tf, i16 own, bool pc = false) {
                ms.push_back({Move{wrap16(r), wrap16(f), wrap16(tr), wrap16(tf)}, own, pc});
            };
            auto steps = [&](std::initializer_list<std::pair<int, int>> offs) {
                for (auto [dr, df] : offs)
                    if (on(f + df, r + dr) && (p.at(f + df, r + dr) == 0 || enemy(p.at(f + df, r + dr))))
                        add(r + dr, f + df, c);
            };
            auto slides = [&](std::initializer_list<std::pair<int, int>> dirs, i16 own) {
                for (auto [dr, df] : dirs) {
                    int tr = r + dr, tf = f + df;
                    while (on(tf, tr) && p.at(tf, tr) == 0) {
                        add(tr, tf, own);
                        tr += dr;
                        tf += df;
                    }
                    if (on(tf, tr) && enemy(p.at(tf, tr))) add(tr, tf, own);
                }
            };
            const std::initializer_list<std::pair<int, int>> rook = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            const std::initializer_list<std::pair<int, int>> whiteBishop = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            const std::initializer_list<std::pair<int, int>> blackBishop = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            const auto& bishop = white ? whiteBishop : blackBishop;
            switch (std::abs(c)) {
                case 100: {
                    const int a = white ? 1 : -1;
                    for (int df : {-1, 1})
                        if (on(f + df, r + a) && enemy(p.at(f + df, r + a))) add(r + a, f + df, c, true);
                    if (p.at(f, r + a) == 0) add(r + a, f, c);
                    if (n == 8 && r == (white ? 2 : 7) && p.at(f, r + a) == 0 && p.at(f, r + 2 * a) == 0)
                        add(r + 2 * a, f, c);
                    break;
                }
                case 301: steps({{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {-1, 2}, {1, 2}, {1, -2}, {-1, -2}}); break;
                case 20000: steps({{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}}); break;
                case 500: slides(rook, c); break;
                case 300: slides(bishop, c); break;
                default:
                    slides(rook, wrap16(white ? 900 : -900));
                    slides(bishop, wrap16(white ? 900 : -900));
            }
            out.push_back(ms);
        }
    }
    return out;
}

struct PlainSearch {
    GameState& g;
    const Terms& t;

    i16 search(bool white, Move& out, i16 ply, bool probe = false) {
        if (ply == 2) g.engine.ply2MoveCount = 0;
        const i16 word = g.position.score;
        if (std::abs(word) >= 9000 || ply > g.searchDepth) {
            const int bias = wrap16((white ? t.whiteLeafWeight : 6) * g.engine.ply2MoveCount);
            return wrap16(white ? word + bias : word - bias);
        }
        i16 best = white ? -32700 : 32700;
        Move bestMove{};
        bool complete = true;
        for (const std::vector<Listed>& square : listMoves(g, t.side, white)) {
            if (white ? best > 9000 : best < -9000) {
                complete = false;
                break;
            }
            for (const Listed& l : square) {
                const Move m = l.move;
                const i16 target = g.position.at(m.toFile, m.toRank);
                const i16 saved = g.position.score;
                Move reply = m;
                applyMove(g, g.position, m, ply);
                i16 score = search(!white, reply, wrap16(ply + 1));
                if (l.pawnCapture) {
                    const i16 pawn = white ? 100 : -100;
                    const int a = white ? 1 : -1, r = m.fromRank, f = m.fromFile, tf = m.toFile;
                    auto at = [&](int ff, int rr) { return rr >= 1 && rr <= t.side ? g.position.at(ff, rr) : 0; };
                    int s = (at(f, r + a) == pawn) * 50 + (at(f, r - a) == pawn) * 50 -
                            (at(tf, r) == pawn) * 50 - (at(tf, r - a) == pawn) * 50;
                    score = wrap16(score + (white ? s : -s));
                }
                g.position.score = saved;
                g.position.at(m.fromFile, m.fromRank) = l.own;
                g.position.at(m.toFile, m.toRank) = target;
                if (white ? score > best : score < best) {
                    best = score;
                    bestMove = m;
                }
            }
        }
        // the probe makes no stalemate test of its own (two sides without a
        // move would otherwise ask each other for ever)
        if (complete && ply == 1 && !probe && (white ? best < -9000 : best > 9000)) {
            Move scratch;
            const i16 v = search(!white, scratch, g.searchDepth, true);
            if (white ? v > -9000 : v < 9000) {
                g.position.score = 0;
                return 0;
            }
        }
        out = bestMove;
        return best;
    }
};

// Random games of generated moves, played for real; at every position each
// move of the side to move is checked at every kind of ply, and now and then
// both searches run.
void crossCheck(const VariantRules& rules, int games, int maxDepth) {
    const Terms& t = termsOf(rules);
    std::mt19937 random(99);
    int searches = 0;
    for (int game = 0; game < games; ++game) {
        GameState g;
        initGameState(g, rules, nullptr);
        seedRng(g.rng, static_cast<uint32_t>(game + 1));
        bool white = true;
        g.halfMoveCount = wrap16(random() % 3 == 0 ? 0 : random() % 40);
        for (int half = 0; half < 80; ++half) {
            std::vector<Move> moves;
            for (const auto& square : listMoves(g, t.side, white))
                for (const Listed& l : square) moves.push_back(l.move);
            if (moves.empty()) break;
            for (const Move& m : moves) {
                for (i16 ply : {0, 1, 2, 3, 7}) {
                    GameState c = g;
                    i16 placed = 0;
                    const int expected = expectedChange(t, c, m, ply, placed);
                    applyMove(c, c.position, m, ply);
                    ASSERT_EQ(c.position.score, wrap16(g.position.score + expected))
                        << rules.programName << " " << testing::text(m) << " ply " << ply << " half-moves "
                        << g.halfMoveCount;
                    ASSERT_EQ(c.position.at(m.toFile, m.toRank), placed);
                    ASSERT_EQ(c.position.at(m.fromFile, m.fromRank), 0);
                    ASSERT_EQ(c.whiteKingSquare, g.whiteKingSquare);
                    ASSERT_EQ(c.blackKingSquare, g.blackKingSquare);
                    ASSERT_EQ(c.engine.lastBlackMove, g.engine.lastBlackMove);
                    ASSERT_EQ(c.engine.ply2MoveCount, wrap16(g.engine.ply2MoveCount + (ply == 2)));
                }
            }
            if (half % 7 == 3) {
                g.searchDepth = wrap16(1 + random() % maxDepth);
                GameState a = g, b = g;
                Move ma{}, mb{};
                const i16 va = searchBestMoveReference(a, white, ma, 0);
                const i16 vb = PlainSearch{b, t}.search(white, mb, 0);
                ASSERT_EQ(va, vb) << rules.programName << " game " << game << " half " << half;
                ASSERT_EQ(ma, mb) << rules.programName << " game " << game << " half " << half;
                ASSERT_EQ(a.engine.ply2MoveCount, b.engine.ply2MoveCount);
                ASSERT_EQ(a.rng.state, b.rng.state);
                ASSERT_TRUE(a.position == g.position);
                ++searches;
            }
            // the real move: automatic promotion, king squares and Black's records
            const Move m = moves[random() % moves.size()];
            g.humanSide = !white;
            i16 placed = 0;
            const int expected = expectedChange(t, g, m, -1, placed);
            const i16 before = g.position.score;
            const Move lastBlack = g.engine.lastBlackMove;
            applyMove(g, g.position, m, -1);
            ASSERT_EQ(g.position.score, wrap16(before + expected)) << rules.programName << " real " << testing::text(m);
            if (std::abs(placed) == 20000) {
                ASSERT_EQ(white ? g.whiteKingSquare : g.blackKingSquare, (Square{m.toFile, m.toRank}));
            }
            if (!white) {
                ASSERT_EQ(g.engine.lastBlackMove, m);
                ASSERT_EQ(g.engine.previousBlackMove, lastBlack);
            }
            if (std::abs(g.position.score) >= 9000) break;
            white = !white;
            g.halfMoveCount = wrap16(g.halfMoveCount + 1);
        }
    }
    EXPECT_GT(searches, games) << rules.programName;
}

TEST(CrossCheck, TermsAndSearchAgreeWithAPlainRecomputation) {
    crossCheck(kivoRules(), 10, 2);
    crossCheck(talmiroRules(), 12, 3);
    crossCheck(zorvikRules(), 12, 3);
}

}  // namespace
}  // namespace kivo
