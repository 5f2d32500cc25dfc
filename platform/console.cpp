// The 80x25 text console.
#include "platform/console.h"

namespace kivo {
namespace {

void record(Console& c, char ch) {
    if (c.recordTranscript) c.transcript.push_back(ch);
}

void scrollUp(Console& c) {
    for (int r = 1; r < ConsoleRows; ++r)
        for (int col = 0; col < ConsoleCols; ++col) c.cells[r - 1][col] = c.cells[r][col];
    for (auto& cell : c.cells[ConsoleRows - 1]) cell = ConsoleCell{' ', c.colour};
}

void newLine(Console& c) {
    c.col = 0;
    if (++c.row >= ConsoleRows) {
        scrollUp(c);
        c.row = ConsoleRows - 1;
    }
}

}  // namespace

// The cursor may stand just past the last column after a full row; the next
// character written then goes to the start of the next row.
void conPutChar(Console& c, char ch) {
    record(c, ch);
    switch (ch) {
    case '\n':
        newLine(c);
        return;
    case '\r':
        c.col = 0;
        return;
    case '\b':  // erasing backspace, back over a wrapped row too
        if (c.col > 0) {
            --c.col;
        } else if (c.row > 0) {
            --c.row;
            c.col = ConsoleCols - 1;
        } else {
            return;
        }
        c.cells[c.row][c.col] = ConsoleCell{' ', c.colour};
        return;
    default:
        if (c.col >= ConsoleCols) newLine(c);
        c.cells[c.row][c.col] = ConsoleCell{ch, c.colour};
        ++c.col;
    }
}

void conWrite(Console& c, std::string_view text) {
    for (char ch : text) conPutChar(c, ch);
}

void conWriteLn(Console& c, std::string_view text) {
    conWrite(c, text);
    conPutChar(c, '\n');
}

void conSetColour(Console& c, int colour) { c.colour = static_cast<uint8_t>(colour & 15); }

void conClear(Console& c) {
    for (auto& row : c.cells)
        for (auto& cell : row) cell = ConsoleCell{' ', c.colour};
    c.row = 0;
    c.col = 0;
    record(c, '\f');
}

}  // namespace kivo
