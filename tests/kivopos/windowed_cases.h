// Random positions and settings on which KIVOPOS's windowed search must give
// the full-width search's move and score: the mate-and-stalemate positions,
// boards with a few pieces a side, positions a few random moves from the
// start; random half-move counts, evaluation words, move histories and
// thread counts.
#pragma once
#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"
#include "tests/kivopos/king_safety.h"
#include "tests/kivopos/random_positions.h"

namespace kivo::testing {

struct WindowedCase {
    kivopos::FenSetup setup;
    std::string fen;
    i16 depth = 1, halfMoves = 100, word = 0;
    int threads = 1;
    Move history[6];
};

// Kings and a few pieces a side anywhere (pawns off the first and last ranks).
inline std::string fewPiecesFen(std::mt19937& rng, int most, bool white) {
    std::string board(64, '.');
    auto place = [&](char c) {
        for (;;) {
            const int sq = static_cast<int>(rng() % 64);
            const int rank = sq / 8;
            if (board[sq] != '.' || ((c == 'P' || c == 'p') && (rank == 0 || rank == 7))) continue;
            board[sq] = c;
            return;
        }
    };
    place('K');
    place('k');
    const char kinds[] = "QRRBBNNPPPP";
    for (int side = 0; side < 2; ++side) {
        for (int i = 1 + static_cast<int>(rng() % most); i > 0; --i) {
            const char k = kinds[rng() % 11];
            place(side ? static_cast<char>(k - 'A' + 'a') : k);
        }
    }
    std::string fen;
    for (int r = 0; r < 8; ++r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = board[r * 8 + f];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += std::to_string(empty);
        if (r < 7) fen += '/';
    }
    return fen + (white ? " w" : " b");
}

// The start position and a few random moves that leave the mover's king safe.
inline bool openingSetup(std::mt19937& rng, kivopos::FenSetup& s, std::string& fen) {
    std::string error;
    if (!kivopos::parseFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", s, error)) return false;
    bool white = true;
    for (int n = 2 + static_cast<int>(rng() % 14); n > 0; --n) {
        std::vector<std::array<int, 4>> moves;
        anyMove(s.position, white, [&](int ff, int fr, int tf, int tr) {
            if (kingSafeAfter(s.position, white, ff, fr, tf, tr)) moves.push_back({ff, fr, tf, tr});
            return false;
        });
        if (moves.empty()) break;
        const auto& m = moves[rng() % moves.size()];
        s.position = played(s.position, m[0], m[1], m[2], m[3]);
        white = !white;
    }
    int f, r;
    if (!kingSquare(s.position, true, f, r)) return false;
    s.whiteKing = {static_cast<i16>(f), static_cast<i16>(r)};
    if (!kingSquare(s.position, false, f, r)) return false;
    s.blackKing = {static_cast<i16>(f), static_cast<i16>(r)};
    s.whiteToMove = white;
    s.position.score = 0;
    fen = "(opening)";
    return true;
}

// deepPieces: at most this many pieces a side besides the king at depth 5.
// openingsOnly: a position a few random moves from the start, at any depth.
inline WindowedCase randomCase(std::mt19937& rng, i16 depth, int maxThreads, int deepPieces = 3,
                               bool openingsOnly = false) {
    WindowedCase c;
    c.depth = depth;
    const bool white = rng() % 4 != 0;
    for (;;) {
        const int kind = openingsOnly ? 2 : static_cast<int>(rng() % 3);
        std::string error;
        if (kind == 2 && (depth <= 4 || openingsOnly)) {
            if (openingSetup(rng, c.setup, c.fen)) break;
            continue;
        }
        c.fen = kind == 0 ? randomFen(rng, white) : fewPiecesFen(rng, depth <= 4 ? 7 : deepPieces, white);
        if (kivopos::parseFen(c.fen, c.setup, error)) break;
    }
    c.halfMoves = static_cast<i16>(rng() % 300);
    if (rng() % 3 == 0) c.word = static_cast<i16>(static_cast<int>(rng() % 17999) - 8999);
    for (Move& m : c.history) {
        if (rng() % 2) m = Move{static_cast<i16>(1 + rng() % 8), static_cast<i16>(1 + rng() % 8),
                                static_cast<i16>(1 + rng() % 8), static_cast<i16>(1 + rng() % 8)};
    }
    c.threads = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxThreads));
    return c;
}

// The search's answer and whether it put the board back.
struct Answer {
    i16 score = 0;
    Move move;
    bool boardKept = true;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// A game at the case's board and depth, ready to search.
inline void setUpCase(GameState& g, const WindowedCase& c) {
    initGameState(g, kivoposRules(), nullptr);
    g.position = c.setup.position;
    g.whiteKingSquare = c.setup.whiteKing;
    g.blackKingSquare = c.setup.blackKing;
    g.searchDepth = g.settings.level = c.depth;
}

inline Answer searchCase(const WindowedCase& c, bool windowed) {
    GameState g;
    setUpCase(g, c);
    g.halfMoveCount = c.halfMoves;
    g.position.score = c.word;
    std::copy(std::begin(c.history), std::end(c.history), g.kivopos.computerMoveHistory);
    g.settings.search.threads = windowed ? c.threads : 1;
    const Position before = g.position;
    Move best{};
    const i16 score = windowed ? kivopos::searchBestMove(g, c.setup.whiteToMove, best, 0)
                               : kivopos::searchBestMoveFullWidth(g, c.setup.whiteToMove, best, 0);
    return {score, best, g.position == before};
}

}  // namespace kivo::testing
