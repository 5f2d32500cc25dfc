// Standard chess rules on the 8x8 and the 6x6 board, for writing a game in
// PGN and for playing under a chess GUI: legal moves (the own king never
// left in check, castling neither out of nor through check, en passant right
// after a double step, promotion), SAN with disambiguation, check and mate,
// stalemate, FEN both ways, perft. The game's own move checks are loose; this
// is the yardstick its moves are measured against.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/types.h"

namespace kivo {

struct VariantRules;

namespace chess {

enum Kind : int8_t { None = 0, Pawn, Knight, Bishop, Rook, Queen, King };

// What the variant allows, on top of the piece moves every variant shares.
struct Ruleset {
    int side = 8;                 // 8 or 6
    bool doubleStep = true;       // a pawn's first move may go two ranks; brings en passant
    bool castling = true;         // king and rook from their 8x8 home squares
    bool promotesTo[King + 1]{};  // the kinds a pawn may become
    bool hasKind[King + 1]{};     // the kinds that may stand on the board
};

// The standard-rules view of a program's rules: its board side, its pawn
// step, castling only where a king moving two files takes its rook along,
// and the promotion pieces its human and its computer can choose.
Ruleset rulesetOf(const VariantRules& r);

// A board for the rules above: squares [file][rank] from 0, a kind with the
// colour as its sign (White positive).
struct Board {
    int side = 8;
    int8_t sq[8][8]{};
    bool whiteToMove = true;
    bool castle[4]{};   // White king side, White queen side, Black king side, Black queen side
    int epFile = -1;    // the file of a pawn that has just made a double step
    int halfMoves = 0;  // since the last capture or pawn move
    int fullMove = 1;
};

struct StdMove {
    int fromFile, fromRank, toFile, toRank;  // from 0
    Kind promotion = None;
    bool castling = false;
    bool enPassant = false;
};

// The game's position as a board: the program's piece codes turned into
// kinds; castling rights where king and rook stand on their home squares.
Board boardOf(const Position& p, const VariantRules& r, const Ruleset& rules, bool whiteToMove);
Kind kindOf(i16 code, const VariantRules& r);

// Why the position is not one of chess, empty when it is: a side without
// exactly one king, a pawn on the first or last rank, more pawns than files
// or more pieces than two ranks hold of a side, the side not to move in
// check ("White has 10 pawns; Black is in check with White to move"). No
// move from such a position is standard.
std::string outsideTheRules(const Board& b);
// Whether FEN readers take the position: one king a side and no pawn on the
// first or last rank (they refuse those; the other faults they take).
bool fenReadable(const Board& b);
std::vector<StdMove> legalMoves(const Board& b, const Ruleset& rules);
bool inCheck(const Board& b, bool white);
void makeMove(Board& b, const StdMove& m);
// The move in SAN, with + or # when it gives check or mate.
std::string san(const Board& b, const StdMove& m, const Ruleset& rules);
// The squares as FEN (pieces, side, castling, en passant, counters).
std::string fen(const Board& b);
std::string squareName(int file, int rank);  // from 0: "a1"

// The fields of a FEN (or of any command line): runs of bytes other than
// spaces and tabs.
std::vector<std::string_view> splitFields(std::string_view text);
// Why no game by the rules can be played from this board ("" when one can):
// not one king a side, the side not to move in check, a pawn on the first
// or last rank, or a piece the variant does not have.
std::string positionProblem(const Board& b, const Ruleset& rules);
// Reads a FEN for the ruleset's board side: the placement, the side to move,
// the castling rights (KQkq or -), the en-passant square and the two counters
// (both may be left out). A castling right whose king and rook are not on
// their home squares, and an en-passant square no double step can have left,
// are dropped. False with error naming what is wrong, positionProblem's
// reasons included.
bool readFen(std::string_view text, const Ruleset& rules, Board& out, std::string& error);
// The leaves of the tree of legal moves depth plies deep (1 for depth 0).
uint64_t perft(const Board& b, const Ruleset& rules, int depth);
// Coordinate notation: "e2e4", a promotion with its piece, "e7e8q".
std::string moveText(const StdMove& m);
// The legal move the text names in coordinate notation (a promotion needs
// its piece letter); false when it names none.
bool findMove(const Board& b, const Ruleset& rules, std::string_view text, StdMove& out);

}  // namespace chess
}  // namespace kivo
