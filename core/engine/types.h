// Piece codes, positions and moves: the data every part of the game works on.
#pragma once
#include <cstdint>

namespace kivo {

using i16 = int16_t;

// Every board value, score and counter is 16-bit and wraps: the one place
// where an int result is narrowed back (modular since C++20).
constexpr i16 wrap16(int v) { return static_cast<i16>(v); }

// Piece codes: the sign is the colour (white positive), the absolute value
// the kind and its material value. Bishop and knight codes differ between
// programs and come from VariantRules.
constexpr i16 EmptyCode = 0;
constexpr i16 PawnCode = 100;
constexpr i16 RookCode = 500;
constexpr i16 QueenCode = 900;
constexpr i16 KingCode = 20000;

constexpr int MaxBoardSide = 8;

// Scores, from White's side. Beyond +-KingLostScore a king is lost in the
// line; PastKingLost is the first score beyond it, the edge of the windows
// that tell a won king from a plain maximum. A node's best starts at
// -+NoMoveScore, so a side without a move keeps that value.
constexpr int KingLostScore = 9000;
constexpr int PastKingLost = KingLostScore + 1;
constexpr int NoMoveScore = 32700;
// Where the mate test puts a decided score when it lowers the depth instead:
// just inside the bound, so the game goes on.
constexpr int BelowKingLost = KingLostScore - 1;

// A square as file and rank, both from 1.
struct Square {
    i16 file = 0;
    i16 rank = 0;
    friend bool operator==(const Square&, const Square&) = default;
};

// A move in the game's own field order.
struct Move {
    i16 fromRank = 0;
    i16 fromFile = 0;
    i16 toRank = 0;
    i16 toFile = 0;
    friend bool operator==(const Move&, const Move&) = default;
};

// The evaluation word and the board, copied whole. The board is stored with
// the rank running fastest; at() takes file and rank from 1. On the 6x6
// boards only files and ranks 1..6 are used.
struct Position {
    i16 score = 0;
    i16 squares[MaxBoardSide][MaxBoardSide]{};

    i16& at(int file, int rank) { return squares[file - 1][rank - 1]; }
    i16 at(int file, int rank) const { return squares[file - 1][rank - 1]; }
    friend bool operator==(const Position&, const Position&) = default;
};

}  // namespace kivo
