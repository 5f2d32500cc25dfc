// The shared move application with its incremental evaluation, as a template
// on the board side. applyMoveStandard (engine.h) calls it for every ply; the
// search calls the DeepOnly form for ply >= 1, which drops the root and
// real-move work at compile time.
#pragma once
#include "core/engine/state.h"
#include "platform/random.h"

namespace kivo {

// round(x * (1 - 0.03 * ply)) for ply >= 1, rounding to nearest (halves away
// from zero); x itself at ply 0 and -1. Exact in integers.
constexpr i16 discountedCapture(i16 x, i16 ply) {
    if (ply <= 0) return x;
    const int num = x * (100 - 3 * ply);
    const int q = num >= 0 ? (num + 50) / 100 : -((-num + 50) / 100);
    return wrap16(q);
}

namespace apply_detail {

// 6 per file, 7 per rank.
inline int kingDistance(int file, int rank, Square king) {
    const int df = file - king.file, dr = rank - king.rank;
    return 6 * (df < 0 ? -df : df) + 7 * (dr < 0 ? -dr : dr);
}

inline int earlyMove(const EarlyMoveTerm& t, bool white, int halfMoves, bool real) {
    if (t.limit <= 0 || halfMoves >= t.limit || (t.realMovesOnly && !real)) return 0;
    return white ? -t.value : t.value;
}

// Pawn advance: (toRank * halfMoves) div d for White, -((9 - toRank) *
// halfMoves) div d for Black, the product in 16 bits.
inline int pawnAdvance(const VariantRules& r, bool white, int toRank, int halfMoves) {
    if (white) return wrap16(wrap16(toRank * halfMoves) / r.pawnAdvanceDivisor);
    return -wrap16(wrap16((9 - toRank) * halfMoves) / r.pawnAdvanceDivisor);
}

// The human's promotion piece: the hook's key mapped by the rules' choices
// (no hook, or a key that is no choice: the first choice).
inline const PromotionChoice& chosenPromotion(GameState& g) {
    const VariantRules& r = *g.rules;
    const char key = g.promotionHook ? g.promotionHook(g) : r.promotionChoices[0].key;
    for (const PromotionChoice& c : r.promotionChoices)
        if (c.key == key) return c;
    return r.promotionChoices[0];
}

// The terms of the evaluation word not yet added to it. They are added
// (wrapping to 16 bits) before anything that reads the word or moves another
// piece first: the castling rook, the pawn taken en passant, the promotion
// prompt, the display step.
struct PendingTerms {
    Position& p;
    int delta = 0;
    void flush() {
        p.score = wrap16(p.score + delta);
        delta = 0;
    }
};

}  // namespace apply_detail

template <int N, bool DeepOnly>
void applyMoveImpl(GameState& g, Position& p, Move m, i16 ply);

namespace apply_detail {

// 4, king: the early-move term. A real move also castles (the rook moves
// first), moves the king square and tells whether the king lands on its own
// rook for the exchange.
template <int N, bool DeepOnly>
[[gnu::always_inline]] inline bool kingStep(GameState& g, Position& p, Move m, i16 ply, bool white, i16 target,
                                            PendingTerms& t) {
    const VariantRules& r = *g.rules;
    const bool real = !DeepOnly && ply == -1;
    t.delta += earlyMove(white ? r.earlyKingWhite : r.earlyKingBlack, white, g.halfMoveCount, real);
    if (!real) return false;
    if (r.castling == Castling::KingTwoFiles && m.fromFile == 5 && (m.toFile == 3 || m.toFile == 7)) {
        const Move rook = m.toFile == 3 ? Move{m.fromRank, 1, m.toRank, 4} : Move{m.fromRank, 8, m.toRank, 6};
        t.flush();
        applyMoveImpl<N, DeepOnly>(g, p, rook, ply);
    }
    (white ? g.whiteKingSquare : g.blackKingSquare) = Square{m.toFile, m.toRank};
    return r.castling == Castling::KingRookExchange && target == (white ? RookCode : -RookCode);
}

// 4, pawn: the advance, or the promotion (the human's real move asks for its
// piece); the centre-file term; en passant. Returns the code that will stand
// on the to-square.
template <int N, bool DeepOnly>
[[gnu::always_inline]] inline i16 pawnStep(GameState& g, Position& p, Move m, i16 ply, bool white, i16 target,
                                           PendingTerms& t) {
    const VariantRules& r = *g.rules;
    const bool real = !DeepOnly && ply == -1;
    const int halfMoves = g.halfMoveCount;
    i16 placed = white ? PawnCode : wrap16(-PawnCode);
    if (m.toRank != (white ? N : 1)) {
        t.delta += pawnAdvance(r, white, m.toRank, halfMoves);
    } else {
        if (real && white == g.humanSide) {
            t.flush();
            const PromotionChoice& c = chosenPromotion(g);
            placed = white ? c.code : wrap16(-c.code);
            t.delta += white ? c.bonus : -c.bonus;
        } else {
            placed = white ? r.autoPromotionCode : wrap16(-r.autoPromotionCode);
            t.delta += white ? r.autoPromotionBonus : -r.autoPromotionBonus;
        }
        if (r.pawnAdvanceOnPromotion) t.delta += pawnAdvance(r, white, m.toRank, halfMoves);
    }
    if (r.centreFilePawnTerm != 0 && (m.toFile == 4 || m.toFile == 5))
        t.delta += white ? r.centreFilePawnTerm : -r.centreFilePawnTerm;
    if (m.fromFile != m.toFile && target == 0) {
        // en passant: the piece beside is pulled onto the destination first
        t.flush();
        applyMoveImpl<N, DeepOnly>(g, p, Move{m.fromRank, m.toFile, m.toRank, m.toFile}, ply);
    }
    return placed;
}

// 4, knight: development off the home rank (root only) and the edge files.
template <int N>
[[gnu::always_inline]] inline int knightTerms(const VariantRules& r, Move m, bool white, bool root) {
    int delta = 0;
    const int home = white ? 1 : N;
    if (root && m.fromRank == home && m.toRank != home)
        delta += white ? r.knightDevelopment : -r.knightDevelopment;
    if (r.knightEdge != 0 && (root || !r.knightEdgeRootOnly) && (m.toFile == 1 || m.toFile == N))
        delta += white ? -r.knightEdge : r.knightEdge;
    return delta;
}

// 5: the approach to the enemy king of any piece but a pawn (root only).
inline int kingApproach(const GameState& g, Move m, i16 placed) {
    if (placed > PawnCode) {
        return kingDistance(m.fromFile, m.fromRank, g.blackKingSquare) -
               kingDistance(m.toFile, m.toRank, g.blackKingSquare);
    }
    if (placed < -PawnCode) {
        return kingDistance(m.toFile, m.toRank, g.whiteKingSquare) -
               kingDistance(m.fromFile, m.fromRank, g.whiteKingSquare);
    }
    return 0;
}

// 8: the root's noise (drawn from g.rng) and the two terms of Black's last
// moves.
inline int rootNoiseAndHistory(GameState& g, Move m) {
    const VariantRules& r = *g.rules;
    const int halfMoves = g.halfMoveCount;
    int delta = randomInt(g.rng, r.noiseRange) - r.noiseOffset;
    if (m.fromRank == g.engine.lastBlackMove.toRank && m.fromFile == g.engine.lastBlackMove.toFile)
        delta += wrap16(halfMoves / 4);
    if (m == g.engine.previousBlackMove) delta += halfMoves;
    return delta;
}

}  // namespace apply_detail

// The terms a move below the root adds to the evaluation word and the piece
// it leaves on its destination (what applyMoveImpl<N, true> does), for
// searches that score a leaf without applying its move. Fixed for one
// search: the rules and the half-move count. A test holds the two equal over
// random moves of every program.
struct DeepTerms {
    int king[2] = {0, 0}, queen[2] = {0, 0}, rook[2] = {0, 0};  // [0] White, [1] Black
    int knightEdge[2] = {0, 0};          // a knight to the first or last file
    int pawnAdvance[2][MaxBoardSide + 1]{};
    int promotion[2][MaxBoardSide + 1]{};  // instead of the advance, on the last rank
    int centreFile[2] = {0, 0};          // a pawn to file 4 or 5
    i16 knight = 0;
    i16 promoted = 0;  // White's code of the search's promotion piece

    DeepTerms(const VariantRules& r, int halfMoves) {
        using namespace apply_detail;
        knight = r.knightCode;
        promoted = r.autoPromotionCode;
        for (int c = 0; c < 2; ++c) {
            const bool white = c == 0;
            king[c] = earlyMove(white ? r.earlyKingWhite : r.earlyKingBlack, white, halfMoves, false);
            queen[c] = earlyMove(r.earlyQueen, white, halfMoves, false);
            rook[c] = earlyMove(r.earlyRook, white, halfMoves, false);
            if (!r.knightEdgeRootOnly) knightEdge[c] = white ? -r.knightEdge : r.knightEdge;
            centreFile[c] = white ? r.centreFilePawnTerm : -r.centreFilePawnTerm;
            for (int rank = 1; rank <= MaxBoardSide; ++rank) {
                pawnAdvance[c][rank] = apply_detail::pawnAdvance(r, white, rank, halfMoves);
                promotion[c][rank] = (white ? r.autoPromotionBonus : -r.autoPromotionBonus) +
                                     (r.pawnAdvanceOnPromotion ? pawnAdvance[c][rank] : 0);
            }
        }
    }

    // The change of the word by a move of a piece of the given kind (White's
    // code) from the side given, onto a square holding target, at ply >= 1.
    template <int N>
    int delta(bool white, i16 kind, int toFile, int toRank, i16 target, int ply) const {
        const int c = white ? 0 : 1;
        int d = 0;
        if (kind == PawnCode) {
            d = toRank == (white ? N : 1) ? promotion[c][toRank] : pawnAdvance[c][toRank];
            if (toFile == 4 || toFile == 5) d += centreFile[c];
        } else if (kind == KingCode) {
            d = king[c];
        } else if (kind == knight) {
            if (toFile == 1 || toFile == N) d = knightEdge[c];
        } else if (kind == QueenCode) {
            d = queen[c];
        } else if (kind == RookCode) {
            d = rook[c];
        }
        if (target != 0) d -= discountedCapture(target, wrap16(ply));
        return d;
    }

    // The code the moving piece has on its destination: a pawn reaching the
    // last rank is promoted.
    template <int N>
    i16 placed(i16 own, int toRank) const {
        if (own == PawnCode && toRank == N) return promoted;
        if (own == -PawnCode && toRank == 1) return wrap16(-promoted);
        return own;
    }
};

// One move on p with its evaluation terms. DeepOnly: a search move at ply >= 1,
// so the root's and the real move's work is left out at compile time.
template <int N, bool DeepOnly>
void applyMoveImpl(GameState& g, Position& p, Move m, i16 ply) {
    using namespace apply_detail;
    const VariantRules& r = *g.rules;
    const bool real = !DeepOnly && ply == -1;
    const bool root = !DeepOnly && ply == 0;

    // 1-3: the count of ply 2, the two squares, the capture factor
    if (ply == 2) g.engine.ply2MoveCount = wrap16(g.engine.ply2MoveCount + 1);
    const i16 piece = p.at(m.fromFile, m.fromRank);
    const i16 x = p.at(m.toFile, m.toRank);
    const bool white = piece > 0;
    i16 placed = piece;       // the piece as promoted
    bool exchange = false;    // king onto its own rook
    PendingTerms t{p};

    // 4: the piece step
    const i16 kind = white ? piece : wrap16(-piece);
    if (kind == KingCode) {
        exchange = kingStep<N, DeepOnly>(g, p, m, ply, white, x, t);
    } else if (kind == PawnCode) {
        placed = pawnStep<N, DeepOnly>(g, p, m, ply, white, x, t);
    } else if (kind == r.knightCode) {
        t.delta += knightTerms<N>(r, m, white, root);
    } else if (kind == QueenCode) {
        t.delta += earlyMove(r.earlyQueen, white, g.halfMoveCount, real);
    } else if (kind == RookCode) {
        t.delta += earlyMove(r.earlyRook, white, g.halfMoveCount, real);
    }

    if (root) t.delta += kingApproach(g, m, placed);        // 5
    if (x != 0 && !exchange) t.delta -= discountedCapture(x, ply);  // 6: the capture, by depth
    if (real && g.showMoveHook) {                                    // 7: the display step
        t.flush();
        g.showMoveHook(g, p, m, placed);
    }
    if (root) t.delta += rootNoiseAndHistory(g, m);                  // 8

    // 9: the board
    t.flush();
    p.at(m.fromFile, m.fromRank) = EmptyCode;
    p.at(m.toFile, m.toRank) = placed;

    // 10: Black's real moves, the rook of the exchange
    if (real && placed < 0) {
        g.engine.previousBlackMove = g.engine.lastBlackMove;
        g.engine.lastBlackMove = m;
    }
    if (exchange) {
        p.at(m.fromFile, m.fromRank) = x;
        if (g.drawSquareHook) g.drawSquareHook(g, m.fromFile, m.fromRank, x);
    }
}

}  // namespace kivo
