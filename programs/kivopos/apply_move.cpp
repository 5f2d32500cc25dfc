// KIVOPOS's move application: the evaluation word follows each move by the
// terms below; there is no promotion prompt, no noise and no record of
// Black's moves.
#include <cstdlib>

#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

namespace {

int distance(int file, int rank, Square king) {
    return std::abs(file - king.file) + std::abs(rank - king.rank);
}

// Captures from ply 1 on are worth 0.97 of the piece, rounded to the nearest
// integer (a bishop 296, a king 19400); at the root and on real moves the
// full code.
int captureValue(i16 captured, i16 ply) {
    if (ply < 1) return captured;
    const int hundredths = captured * 97;
    return (hundredths + (hundredths < 0 ? -50 : 50)) / 100;
}

void add(Position& p, int amount) { p.score = wrap16(p.score + amount); }

// The king's and the pawn's own terms and special moves (castling, the
// promotion to a queen, en passant); returns the piece as it will stand.
i16 pieceStep(GameState& g, Position& p, Move m, i16 ply) {
    i16 piece = p.at(m.fromFile, m.fromRank);
    const int halfMoves = g.halfMoveCount;
    const bool real = ply == -1;
    if (piece == KingCode || piece == -KingCode) {
        // King moves grow cheaper as the game goes on: at half-move 100 a
        // White king move adds 2.
        const int term = halfMoves / 7 - 12;
        add(p, piece > 0 ? term : -term);
        if (real && m.fromFile == 5 && (m.toFile == 3 || m.toFile == 7)) {
            const Move rook = m.toFile == 3 ? Move{m.fromRank, 1, m.toRank, 4}
                                            : Move{m.fromRank, 8, m.toRank, 6};
            applyMove(g, p, rook, ply);
        }
        if (real) {
            (piece > 0 ? g.whiteKingSquare : g.blackKingSquare) = Square{m.toFile, m.toRank};
        }
    } else if (piece == PawnCode || piece == -PawnCode) {
        const bool white = piece > 0;
        const int term = 2 + halfMoves / 16;
        add(p, white ? term : -term);
        if (m.toRank == (white ? 8 : 1)) {
            piece = white ? QueenCode : wrap16(-QueenCode);
            add(p, white ? 800 : -800);
        }
        // En passant: a pawn moving diagonally onto an empty square first pulls
        // the piece beside it onto that square, so that it is then taken.
        if (m.fromFile != m.toFile && p.at(m.toFile, m.toRank) == 0) {
            applyMove(g, p, Move{m.fromRank, m.toFile, m.toRank, m.toFile}, ply);
        }
    }
    return piece;
}

// Approach to the enemy king: one point per file and rank gained.
void approachTerm(const GameState& g, Position& p, Move m, i16 piece) {
    if (piece > 0) {
        add(p, distance(m.fromFile, m.fromRank, g.blackKingSquare) - distance(m.toFile, m.toRank, g.blackKingSquare));
    } else {
        add(p, distance(m.toFile, m.toRank, g.whiteKingSquare) - distance(m.fromFile, m.fromRank, g.whiteKingSquare));
    }
}

// The root's own terms: the capture bonus and the same piece again.
void rootTerms(const GameState& g, Position& p, Move m, i16 piece) {
    // A capture at the root strengthens the word by a fortieth, in
    // whichever direction it already points.
    if (p.at(m.toFile, m.toRank) != 0) add(p, p.score / 40);
    // Moving again a piece the computer has just moved costs 10 for each
    // of its four older moves and 20 for each of its two newest ones that
    // ended on this square.
    const int sign = piece > 0 ? -1 : 1;
    for (int h = 5; h >= 0; --h) {
        const Move& past = g.kivopos.computerMoveHistory[h];
        if (past.toFile == m.fromFile && past.toRank == m.fromRank) {
            add(p, sign * (h >= 2 ? 10 : 20));
        }
    }
}

}  // namespace

void applyMove(GameState& g, Position& p, Move m, i16 ply) {
    if (ply >= 0 && ply <= 2) g.kivopos.evalBeforePly[ply] = p.score;
    const i16 piece = pieceStep(g, p, m, ply);
    if (ply <= 1 && (piece > PawnCode || piece < -PawnCode)) approachTerm(g, p, m, piece);
    if (ply == 0) rootTerms(g, p, m, piece);
    add(p, -captureValue(p.at(m.toFile, m.toRank), ply));
    if (ply == -1 && g.showMoveHook) g.showMoveHook(g, p, m, piece);
    p.at(m.fromFile, m.fromRank) = 0;
    p.at(m.toFile, m.toRank) = piece;
}

}  // namespace kivo::kivopos
