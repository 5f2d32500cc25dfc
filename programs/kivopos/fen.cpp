// A start position from a FEN line, in place of the typed-in dialog: the
// board and the side to move are read; castling rights, the en-passant square
// and the move counters are ignored, as the dialog has none of them. What the
// dialog could not have produced is refused with the reason.
#include <string>
#include <vector>

#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

namespace {

struct Kind {
    char letter;  // White's; Black's is the lower-case one
    i16 code;
    const char* name;  // plural
    int most;          // what the dialog takes of the kind
};

// In the order of the dialog's questions.
constexpr Kind Kinds[] = {
    {'K', 20000, "kings", 1}, {'Q', 900, "queens", 9}, {'R', 500, "rooks", 9},
    {'B', 305, "bishops", 9}, {'N', 300, "knights", 9}, {'P', 100, "pawns", 9},
};

std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// The board field into s, the pieces of each kind and side counted.
bool readBoard(std::string_view board, FenSetup& s, int (&counts)[2][6], std::string& error) {
    int rank = 8, file = 1;
    for (const char c : board) {
        if (c == '/') {
            if (file != 9) {
                return fail(error, "rank " + std::to_string(rank) + " of the FEN has " +
                                       std::to_string(file - 1) + " squares, not 8");
            }
            if (--rank < 1) return fail(error, "the FEN has more than 8 ranks");
            file = 1;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const bool white = c >= 'A' && c <= 'Z';
            const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
            int k = 0;
            while (k < 6 && Kinds[k].letter != upper) ++k;
            if (k == 6) return fail(error, std::string("unknown piece letter '") + c + "' in the FEN");
            if (file <= 8) {
                s.position.at(file, rank) = white ? Kinds[k].code : wrap16(-Kinds[k].code);
                if (k == 0) (white ? s.whiteKing : s.blackKing) = Square{wrap16(file), wrap16(rank)};
            }
            ++counts[white ? 0 : 1][k];
            ++file;
        }
        if (file > 9) {
            return fail(error, "rank " + std::to_string(rank) + " of the FEN has more than 8 squares");
        }
    }
    if (file != 9) {
        return fail(error, "rank " + std::to_string(rank) + " of the FEN has " + std::to_string(file - 1) +
                               " squares, not 8");
    }
    if (rank != 1) return fail(error, "the FEN has " + std::to_string(9 - rank) + " ranks, not 8");
    return true;
}

// Each side has its king and no more of a kind than the dialog takes.
bool checkCounts(const int (&counts)[2][6], std::string& error) {
    for (int side = 0; side < 2; ++side) {
        const char* colour = side == 0 ? "White" : "Black";
        if (counts[side][0] == 0) return fail(error, std::string("the FEN has no ") + colour + " king");
        for (int k = 0; k < 6; ++k) {
            if (counts[side][k] > Kinds[k].most) {
                return fail(error, "the FEN has " + std::to_string(counts[side][k]) + " " + colour + " " +
                                       Kinds[k].name + "; at most " + std::to_string(Kinds[k].most) +
                                       " can be set up");
            }
        }
    }
    return true;
}

}  // namespace

bool parseFen(std::string_view text, FenSetup& out, std::string& error) {
    const std::vector<std::string_view> f = fields(text);
    if (f.empty()) return fail(error, "the FEN is empty");
    if (f.size() > 6) return fail(error, "the FEN has more than six fields");
    if (f.size() < 2) return fail(error, "the FEN needs the side to move (w or b) after the board");

    FenSetup s;
    int counts[2][6] = {};
    if (!readBoard(f[0], s, counts, error) || !checkCounts(counts, error)) return false;

    if (f[1] == "w") {
        s.whiteToMove = true;
    } else if (f[1] == "b") {
        s.whiteToMove = false;
    } else {
        return fail(error, "the side to move in the FEN is \"" + std::string(f[1]) + "\", not w or b");
    }
    s.position.score = 0;  // measured from the position as given, as typed in
    out = s;
    return true;
}

void setUpFromFen(GameState& g, const FenSetup& s, ComputerSide computer) {
    g.settings.bothSidesSame = false;
    g.sideToMove = s.whiteToMove;
    switch (computer) {
        case ComputerSide::SideToMove:
            g.settings.chosenHumanSide = !s.whiteToMove;
            break;
        case ComputerSide::White:
            g.settings.chosenHumanSide = false;
            break;
        case ComputerSide::Black:
            g.settings.chosenHumanSide = true;
            break;
        case ComputerSide::Both:
            // As autoplay in the dialog: the computer makes the first move.
            g.settings.chosenHumanSide = !s.whiteToMove;
            g.settings.bothSidesSame = true;
            break;
    }
    g.settings.soundOn = true;  // the dialog's answer to any key but N
    g.whiteKingSquare = s.whiteKing;
    g.blackKingSquare = s.blackKing;
    g.startPosition = s.position;
    g.startWhiteKing = s.whiteKing;
    g.startBlackKing = s.blackKing;
}

bool checkFen(const std::string& text, std::string& error) {
    FenSetup unused;
    return parseFen(text, unused, error);
}

}  // namespace kivo::kivopos
