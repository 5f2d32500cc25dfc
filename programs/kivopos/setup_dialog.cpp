// The position setup dialog: the user types in the start position piece by
// piece on the text console. Only the form of each answer is checked.
#include <string>

#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

namespace {

struct PieceQuestion {
    const char* prompt;
    i16 code;
};

constexpr PieceQuestion WhitePieces[] = {
    {"How many White Queens (0-9) >", 900},  {"How many White Rooks (0-9) >", 500},
    {"How many White Bishops (0-9) >", 305}, {"How many White Knights (0-9) >", 300},
    {"How many White Pawns (0-9) >", 100},
};
constexpr PieceQuestion BlackPieces[] = {
    {"How many Black Queens (0-9) >", -900},  {"How many Black Rooks (0-9) >", -500},
    {"How many Black Bishops (0-9) >", -305}, {"How many Black Knights (0-9) >", -300},
    {"How many Black pawns (0-9) >", -100},
};

Console& console(GameState& g) { return g.platform->console; }

void lineEnds(GameState& g, int n) {
    for (int i = 0; i < n; ++i) conWriteLn(console(g));
}

// Reads one key and echoes it. Only printable keys are written: a control
// key (Enter, Backspace, the zero byte of an arrow) would move the cursor or
// put an unprintable byte on the console.
int readEchoed(GameState& g) {
    const int key = conReadKey(*g.platform);
    if (key >= 32 && key < 127) conPutChar(console(g), static_cast<char>(key));
    return key;
}

bool isNo(int key) { return key == 'N' || key == 'n'; }

// Two keys, both always read and echoed: a lower-case file letter and a rank
// digit. A wrong pair sounds the bad-square tone and returns false.
bool readSquare(GameState& g, Square& sq) {
    const int fileKey = readEchoed(g);
    const int rankKey = readEchoed(g);
    if (fileKey < 'a' || fileKey > 'h' || rankKey < '1' || rankKey > '8') {
        beepBadSquare(g);
        return false;
    }
    sq = Square{static_cast<i16>(fileKey - 96), static_cast<i16>(rankKey - 48)};
    return true;
}

Square askKing(GameState& g, Position& position, const char* prompt, i16 code) {
    Square sq;
    do {
        lineEnds(g, 2);
        conWrite(console(g), prompt);
    } while (!readSquare(g, sq));
    position.at(sq.file, sq.rank) = code;
    return sq;
}

void askPieces(GameState& g, Position& position, const PieceQuestion& q) {
    int key;
    do {
        lineEnds(g, 2);
        conWrite(console(g), q.prompt);
        key = readEchoed(g);
    } while (key < '0' || key > '9');
    const int count = key - '0';
    for (int j = 1; j <= count; ++j) {
        Square sq;
        do {
            lineEnds(g, 1);
            conWrite(console(g), "Square " + std::to_string(j) + " >");
        } while (!readSquare(g, sq));
        position.at(sq.file, sq.rank) = q.code;  // a later piece replaces an earlier one
    }
}

}  // namespace

void beepBadSquare(GameState& g) {
    tone(*g.platform, 500);
    delayMs(*g.platform, 700);
    tone(*g.platform, 0);
}

void askSetupPosition(GameState& g, Position& position) {
    g.settings.bothSidesSame = false;
    position = Position{};

    g.whiteKingSquare = askKing(g, position, "White King's square >", 20000);
    for (const PieceQuestion& q : WhitePieces) askPieces(g, position, q);
    g.blackKingSquare = askKing(g, position, "Black King's square >", -20000);
    for (const PieceQuestion& q : BlackPieces) askPieces(g, position, q);

    lineEnds(g, 1);
    conWrite(console(g), "White begins ? (Y/N) >");
    g.sideToMove = !isNo(conReadKey(*g.platform));

    lineEnds(g, 1);
    conWrite(console(g), "Select: N = normal, A = autoplay, 2 = 2 players >");
    const int mode = conReadKey(*g.platform);
    lineEnds(g, 1);
    if (mode == 'A' || mode == 'a') {
        g.settings.chosenHumanSide = !g.sideToMove;  // the computer makes the first move
        g.settings.bothSidesSame = true;
    } else if (mode == '2') {
        g.settings.chosenHumanSide = g.sideToMove;
        g.settings.bothSidesSame = true;
    } else {
        lineEnds(g, 1);
        conWrite(console(g), "Your color is white? (Y/N) >");
        g.settings.chosenHumanSide = !isNo(conReadKey(*g.platform));
    }

    lineEnds(g, 2);
    conWrite(console(g), "Do you want sound? (Y/N) >");
    g.settings.soundOn = !isNo(conReadKey(*g.platform));

    // The engine measures from the position as typed in, whatever the material.
    position.score = 0;
    g.startPosition = position;
    g.startWhiteKing = g.whiteKingSquare;
    g.startBlackKing = g.blackKingSquare;
}

}  // namespace kivo::kivopos
