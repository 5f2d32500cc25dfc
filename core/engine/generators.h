// The move generators and the square scan of a search node.
//
// A generator builds no list: it tries each move of one piece at once, in a
// fixed order. For every move it applies the move to g.position, searches the
// reply one ply deeper, undoes the move and keeps it if it is strictly better
// than the node's best so far. The templates take the board side N (8 or 6,
// fixed at compile time) and a policy type P, so that every program can run
// the same generators with its own move application, search and piece codes.
//
// Policy contract (all static):
//   void P::apply(GameState&, Position&, Move, i16 ply)
//        applies a move (the board is always g.position).
//   i16  P::search(GameState&, bool whiteToMove, Move& out, i16 ply)
//        the child search, its leaf test included; it is called once for
//        every applied move, so it should answer a leaf quickly.
//   i16  P::knightCode(const GameState&), P::bishopCode(const GameState&)
//        White's codes of the two minor pieces (Black's are negated).
//   optional: static constexpr bool checkSquares = true makes every square
//        access of the generators and the scan throw SquareOutOfBoard when
//        it leaves 1..N (for tests).
// The rules' pawnDoubleStep and pawn start ranks are read from g.rules.
// g.engine.movesTried counts every move the generators apply.
#pragma once
#include <stdexcept>

#include "core/engine/state.h"

namespace kivo {

// The working record of one search node.
struct SearchNode {
    i16 cursorRank = 0, cursorFile = 0;  // sliding cursor of rook, bishop, queen
    i16 pieceRank = 0, pieceFile = 0;    // the piece being expanded
    i16 bestScore = 0;
    i16 savedEval = 0;  // evaluation word before the move tried
    i16 moveScore = 0;
    i16 savedTarget = 0;  // code on the destination before the move
    Move currentMove;     // the move tried; the child writes its reply here
    Move bestMove;
    bool whiteToMove = true;
    i16 ply = 0;
};

struct SquareOutOfBoard : std::logic_error {
    using std::logic_error::logic_error;
};

namespace gen {

template <class P>
constexpr bool checksSquares() {
    if constexpr (requires { P::checkSquares; }) {
        return P::checkSquares;
    } else {
        return false;
    }
}

template <int N, class P>
inline i16& square(GameState& g, int file, int rank) {
    if constexpr (checksSquares<P>()) {
        if (file < 1 || file > N || rank < 1 || rank > N) throw SquareOutOfBoard("square off the board");
    }
    return g.position.at(file, rank);
}

template <int N>
constexpr bool onBoard(int file, int rank) {
    return file >= 1 && file <= N && rank >= 1 && rank <= N;
}

template <bool White>
constexpr bool isEnemy(i16 code) {
    return White ? code < 0 : code > 0;
}

}  // namespace gen

// The pawn-structure term of a pawn capture from (f, r) to file tf, White's
// view: +50 for each own pawn it leaves behind on file f (undoubling), -50
// for each on file tf beside or behind its landing. It reads neither square
// of the move, so it is the same before and after the move is applied.
template <int N, bool White>
inline int pawnCaptureStructure(const Position& p, int f, int r, int tf) {
    const i16 pawn = White ? PawnCode : -PawnCode;
    constexpr int ahead = White ? 1 : -1;
    int s = 0;
    if (p.at(f, r + ahead) == pawn) s += 50;
    if (gen::onBoard<N>(f, r - ahead) && p.at(f, r - ahead) == pawn) s += 50;
    if (p.at(tf, r) == pawn) s -= 50;
    if (gen::onBoard<N>(tf, r - ahead) && p.at(tf, r - ahead) == pawn) s -= 50;
    return White ? s : -s;
}

namespace gen {

// Trying one move: apply, search the reply, (pawn captures: structure terms),
// undo, keep it when strictly better.
template <int N, class P, bool White, bool PawnCapture = false>
inline void tryMove(GameState& g, SearchNode& n, int toRank, int toFile, i16 own) {
    const int r = n.pieceRank, f = n.pieceFile;
    // The move goes to apply from a local: read back from the record it would
    // stall on the stores just made.
    const Move move{n.pieceRank, n.pieceFile, wrap16(toRank), wrap16(toFile)};
    if (n.ply == 0 && !rootMayTry(g.settings.search, move)) return;
    n.savedTarget = square<N, P>(g, toFile, toRank);
    n.currentMove = move;
    n.savedEval = g.position.score;
    ++g.engine.movesTried;
    P::apply(g, g.position, move, n.ply);
    n.moveScore = P::search(g, !White, n.currentMove, wrap16(n.ply + 1));
    if constexpr (PawnCapture) {
        // Pawn structure, looked at with the capture still on the board.
        const i16 pawn = White ? PawnCode : -PawnCode;
        const int ahead = White ? 1 : -1;  // towards the capture
        int s = 0;
        if (square<N, P>(g, f, r + ahead) == pawn) s += 50;  // undoubles file f
        if (onBoard<N>(f, r - ahead) && square<N, P>(g, f, r - ahead) == pawn) s += 50;
        if (square<N, P>(g, toFile, r) == pawn) s -= 50;  // lands before its own pawns
        if (onBoard<N>(toFile, r - ahead) && square<N, P>(g, toFile, r - ahead) == pawn) s -= 50;
        n.moveScore = wrap16(n.moveScore + (White ? s : -s));
    }
    g.position.score = n.savedEval;
    square<N, P>(g, f, r) = own;  // also turns a promoted pawn back
    square<N, P>(g, toFile, toRank) = n.savedTarget;
    if (White ? n.moveScore > n.bestScore : n.moveScore < n.bestScore) {
        n.bestScore = n.moveScore;
        n.bestMove = Move{wrap16(r), wrap16(f), wrap16(toRank), wrap16(toFile)};
    }
}

// A step piece (knight, king): each offset onto an empty or enemy square.
template <int N, class P, bool White, int Count>
inline void stepMoves(GameState& g, SearchNode& n, const int (&offsets)[Count][2], i16 own) {
    for (const auto& o : offsets) {
        const int r = n.pieceRank + o[0], f = n.pieceFile + o[1];
        if (!onBoard<N>(f, r)) continue;
        const i16 target = square<N, P>(g, f, r);
        if (target == 0 || isEnemy<White>(target)) tryMove<N, P, White>(g, n, r, f, own);
    }
}

// A sliding direction: the empty squares nearest first, then a capture.
template <int N, class P, bool White>
inline void slide(GameState& g, SearchNode& n, int dRank, int dFile, i16 own) {
    n.cursorRank = n.pieceRank;
    n.cursorFile = n.pieceFile;
    for (;;) {
        const int r = n.cursorRank + dRank, f = n.cursorFile + dFile;
        if (!onBoard<N>(f, r)) return;
        const i16 target = square<N, P>(g, f, r);
        if (target != 0) {
            if (isEnemy<White>(target)) tryMove<N, P, White>(g, n, r, f, own);
            return;
        }
        tryMove<N, P, White>(g, n, r, f, own);
        n.cursorRank = wrap16(r);
        n.cursorFile = wrap16(f);
    }
}

inline constexpr int KnightOffsets[8][2] = {{2, 1},  {2, -1}, {-2, 1}, {-2, -1},
                                            {-1, 2}, {1, 2},  {1, -2}, {-1, -2}};
inline constexpr int KingOffsets[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
inline constexpr int RookDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
inline constexpr int WhiteBishopDirections[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
inline constexpr int BlackBishopDirections[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

template <int N, class P, bool White>
inline void rookMoves(GameState& g, SearchNode& n, i16 own) {
    for (const auto& d : RookDirections) slide<N, P, White>(g, n, d[0], d[1], own);
}

template <int N, class P, bool White>
inline void bishopMoves(GameState& g, SearchNode& n, i16 own) {
    const auto& dirs = White ? WhiteBishopDirections : BlackBishopDirections;
    for (const auto& d : dirs) slide<N, P, White>(g, n, d[0], d[1], own);
}

}  // namespace gen

// The twelve generators: six kinds, each for both colours.

template <int N, class P, bool White>
void generatePawnMoves(GameState& g, SearchNode& n) {
    constexpr i16 own = White ? PawnCode : -PawnCode;
    constexpr int ahead = White ? 1 : -1;
    const int r = n.pieceRank, f = n.pieceFile;
    const int next = r + ahead;
    if (next < 1 || next > N) return;  // a pawn on its last rank has no move
    for (int df : {-1, 1}) {
        const int tf = f + df;
        if (tf >= 1 && tf <= N && gen::isEnemy<White>(gen::square<N, P>(g, tf, next)))
            gen::tryMove<N, P, White, true>(g, n, next, tf, own);
    }
    if (gen::square<N, P>(g, f, next) == 0) gen::tryMove<N, P, White>(g, n, next, f, own);
    const VariantRules& rules = *g.rules;
    const int startRank = White ? rules.whitePawnStartRank : rules.blackPawnStartRank;
    const int twoAhead = r + 2 * ahead;
    if (rules.pawnDoubleStep && r == startRank && twoAhead >= 1 && twoAhead <= N &&
        gen::square<N, P>(g, f, next) == 0 && gen::square<N, P>(g, f, twoAhead) == 0)
        gen::tryMove<N, P, White>(g, n, twoAhead, f, own);
}

template <int N, class P, bool White>
void generateKnightMoves(GameState& g, SearchNode& n) {
    const i16 own = White ? P::knightCode(g) : wrap16(-P::knightCode(g));
    gen::stepMoves<N, P, White>(g, n, gen::KnightOffsets, own);
}

template <int N, class P, bool White>
void generateKingMoves(GameState& g, SearchNode& n) {
    constexpr i16 own = White ? KingCode : -KingCode;
    gen::stepMoves<N, P, White>(g, n, gen::KingOffsets, own);
}

template <int N, class P, bool White>
void generateRookMoves(GameState& g, SearchNode& n) {
    gen::rookMoves<N, P, White>(g, n, White ? RookCode : -RookCode);
}

template <int N, class P, bool White>
void generateBishopMoves(GameState& g, SearchNode& n) {
    const i16 own = White ? P::bishopCode(g) : wrap16(-P::bishopCode(g));
    gen::bishopMoves<N, P, White>(g, n, own);
}

template <int N, class P, bool White>
void generateQueenMoves(GameState& g, SearchNode& n) {
    constexpr i16 own = White ? QueenCode : -QueenCode;
    gen::rookMoves<N, P, White>(g, n, own);
    gen::bishopMoves<N, P, White>(g, n, own);
}

// Calls the generator of the piece on (n.pieceFile, n.pieceRank) by its code:
// pawn, knight, rook, bishop, king, and the queen's for every other code of
// the colour.
template <int N, class P, bool White>
inline void generateMoves(GameState& g, SearchNode& n, i16 code, i16 knight, i16 bishop) {
    const i16 kind = White ? code : wrap16(-code);
    if (kind == PawnCode) {
        generatePawnMoves<N, P, White>(g, n);
    } else if (kind == knight) {
        generateKnightMoves<N, P, White>(g, n);
    } else if (kind == RookCode) {
        generateRookMoves<N, P, White>(g, n);
    } else if (kind == bishop) {
        generateBishopMoves<N, P, White>(g, n);
    } else if (kind == KingCode) {
        generateKingMoves<N, P, White>(g, n);
    } else {
        generateQueenMoves<N, P, White>(g, n);
    }
}

// The square scan of a node whose bestScore, ply and side are set. Black scans
// ranks 1..N, White ranks N..1, files 1..N in both. Before each square the
// scan stops once bestScore has passed the mover's king threshold (a king is
// won). Returns true when the scan was complete.
template <int N, class P, bool White>
bool scanSquares(GameState& g, SearchNode& n) {
    const i16 knight = P::knightCode(g);
    const i16 bishop = P::bishopCode(g);
    for (int i = 1; i <= N; ++i) {
        const int rank = White ? N + 1 - i : i;
        for (int file = 1; file <= N; ++file) {
            if (White ? n.bestScore > KingLostScore : n.bestScore < -KingLostScore) return false;
            const i16 code = gen::square<N, P>(g, file, rank);
            if (White ? code > 0 : code < 0) {
                n.pieceRank = wrap16(rank);
                n.pieceFile = wrap16(file);
                generateMoves<N, P, White>(g, n, code, knight, bishop);
            }
        }
    }
    return true;
}

}  // namespace kivo
