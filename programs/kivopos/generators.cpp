/*
 * Tries the moves of one piece for the KIVOPOS search. The piece's code selects step, slide or
 * pawn movement, and each candidate goes through tryMove, which plays it on the shared position,
 * searches the reply, takes it back and keeps the best result in the node. The search and this
 * code thus call each other, one ply deeper each time. Whether a move leaves the king attacked is
 * not tested here.
 */
#include "programs/kivopos/generators.h"

#include "core/engine/engine.h"

namespace kivo::kivopos {

namespace {

struct Offset {
    int rank, file;
};

constexpr Offset kKnight[] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {-1, 2}, {1, 2}, {1, -2}, {-1, -2}};
constexpr Offset kKing[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
constexpr Offset kRook[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// Only the order differs between the two bishop tables. It matters because the first of equally
// scored moves is kept.
constexpr Offset kBishopWhite[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr Offset kBishopBlack[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

bool onBoard(int file, int rank) { return file >= 1 && file <= 8 && rank >= 1 && rank <= 8; }

bool enemy(const SearchNode& n, i16 code) { return n.white ? code < 0 : code > 0; }

void tryMove(GameState& g, SearchNode& n, int toRank, int toFile, i16 own) {
    Position& p = g.position;
    const i16 savedTarget = p.at(toFile, toRank);
    Move current{n.pieceRank, n.pieceFile, static_cast<i16>(toRank), static_cast<i16>(toFile)};
    // The search receives current; this copy serves the undo and the record of the best move.
    const Move tried = current;
    const i16 savedEval = p.score;
    ++n.movesTried;
    kivo::applyMove(g, p, current, n.ply);
    i16 score = kivopos::searchBestMove(g, !n.white, current, wrap16(n.ply + 1));
    p.score = savedEval;
    // Putting back the saved code also turns a promoted queen into a pawn again. Only the two
    // squares and the score are restored, so a move tried here must change no other square.
    p.at(tried.fromFile, tried.fromRank) = own;
    p.at(toFile, toRank) = savedTarget;
    // White maximises and Black minimises. The strict comparison keeps the earlier of two equal
    // moves, so bestScore must be set before the first try.
    if (n.white ? score > n.bestScore : score < n.bestScore) {
        n.bestScore = score;
        n.bestMove = tried;
    }
}

void steps(GameState& g, SearchNode& n, const Offset* offsets, int count, i16 own) {
    for (int i = 0; i < count; ++i) {
        const int r = n.pieceRank + offsets[i].rank, f = n.pieceFile + offsets[i].file;
        if (!onBoard(f, r)) continue;
        const i16 c = g.position.at(f, r);
        if (c == 0 || enemy(n, c)) tryMove(g, n, r, f, own);
    }
}

void slides(GameState& g, SearchNode& n, const Offset* dirs, int count, i16 own) {
    for (int i = 0; i < count; ++i) {
        int r = n.pieceRank, f = n.pieceFile;
        while (onBoard(f + dirs[i].file, r + dirs[i].rank) &&
               g.position.at(f + dirs[i].file, r + dirs[i].rank) == 0) {
            r += dirs[i].rank;
            f += dirs[i].file;
            tryMove(g, n, r, f, own);
        }
        // The loop stops before the blocker or the edge; one more step reaches it, and an enemy
        // piece there can be captured.
        r += dirs[i].rank;
        f += dirs[i].file;
        if (onBoard(f, r) && enemy(n, g.position.at(f, r))) tryMove(g, n, r, f, own);
    }
}

void pawn(GameState& g, SearchNode& n, i16 own) {
    const int dir = n.white ? 1 : -1;
    const int r = n.pieceRank + dir;
    if (r < 1 || r > 8) return;  // a typed-in pawn on its last rank has no move
    // Captures come before pushes. An empty diagonal square is no enemy, so en passant is never
    // tried.
    for (int df : {-1, 1}) {
        const int f = n.pieceFile + df;
        if (onBoard(f, r) && enemy(n, g.position.at(f, r))) tryMove(g, n, r, f, own);
    }
    if (g.position.at(n.pieceFile, r) != 0) return;
    tryMove(g, n, r, n.pieceFile, own);
    const int home = n.white ? 2 : 7;
    // Reached only when the square ahead is empty; from the home rank r + dir is rank 4 or 5, so
    // it needs no board check.
    if (n.pieceRank == home && g.position.at(n.pieceFile, r + dir) == 0) {
        tryMove(g, n, r + dir, n.pieceFile, own);
    }
}

}  // namespace

void generateMoves(GameState& g, SearchNode& n) {
    const i16 own = g.position.at(n.pieceFile, n.pieceRank);
    const int kind = own < 0 ? -own : own;
    if (kind == 100) return pawn(g, n, own);
    if (kind == 300) return steps(g, n, kKnight, 8, own);
    if (kind == 20000) return steps(g, n, kKing, 8, own);
    if (kind == 500) return slides(g, n, kRook, 4, own);
    const Offset* bishop = n.white ? kBishopWhite : kBishopBlack;
    if (kind == 305) return slides(g, n, bishop, 4, own);
    // Any code not matched above moves as a queen, rook lines first.
    slides(g, n, kRook, 4, own);
    slides(g, n, bishop, 4, own);
}

}  // namespace kivo::kivopos
