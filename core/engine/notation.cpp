/*
 * Reads squares, moves and piece placements from text, and writes moves back as text. placePieces
 * cuts its text into words, hands the first letter of each to pieceCodeOf and the rest to
 * parseSquare, which parseMove uses too. The two parsers write their result only on success, while
 * placePieces changes the game word by word.
 */
#include "core/engine/notation.h"

namespace kivo {

i16 pieceCodeOf(const VariantRules& r, char letter) {
    switch (letter) {
        case 'K': return KingCode;
        case 'Q': return QueenCode;
        case 'R': return RookCode;
        case 'B': return r.bishopCode;
        case 'N': return r.knightCode;
        case 'P': return PawnCode;
        default: return 0;
    }
}

bool parseSquare(std::string_view text, int boardSide, Square& out) {
    if (text.size() != 2) return false;
    // 'e' gives file 5 and '2' rank 2; an upper-case letter gives a file below 1 and is refused.
    const int file = text[0] - 'a' + 1, rank = text[1] - '0';
    if (file < 1 || file > boardSide || rank < 1 || rank > boardSide) return false;
    out = Square{wrap16(file), wrap16(rank)};
    return true;
}

bool parseMove(std::string_view text, int boardSide, Move& out) {
    Square from, to;
    if (text.size() != 4 || !parseSquare(text.substr(0, 2), boardSide, from) ||
        !parseSquare(text.substr(2, 2), boardSide, to))
        return false;
    // Move takes rank before file: "e2e4" becomes {2, 5, 4, 5}.
    out = Move{from.rank, from.file, to.rank, to.file};
    return true;
}

std::string moveText(Move m) {
    return {static_cast<char>('a' + m.fromFile - 1), static_cast<char>('0' + m.fromRank),
            static_cast<char>('a' + m.toFile - 1), static_cast<char>('0' + m.toRank)};
}

bool placePieces(GameState& g, std::string_view placement, std::string* badWord) {
    // Cleared before any word is read, so a bad word leaves the pieces placed before it on the
    // board.
    g.position = Position{};
    while (!placement.empty()) {
        const size_t start = placement.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        placement.remove_prefix(start);
        const size_t end = placement.find(' ');
        // At the last word end is npos, and substr takes all that is left.
        const std::string_view w = placement.substr(0, end);
        placement.remove_prefix(w.size());
        const char letter = w[0];
        const bool white = letter >= 'A' && letter <= 'Z';
        const i16 code = pieceCodeOf(*g.rules, white ? letter : static_cast<char>(letter - 'a' + 'A'));
        Square s;
        if (code == 0 || !parseSquare(w.substr(1), g.rules->boardSide, s)) {
            if (badWord) *badWord = std::string(w);
            return false;
        }
        g.position.at(s.file, s.rank) = white ? code : wrap16(-code);
        if (code == KingCode) (white ? g.whiteKingSquare : g.blackKingSquare) = s;
    }
    return true;
}

}  // namespace kivo
