// The 80x25 text console: a grid of cells with a cursor and scrolling.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

constexpr int ConsoleCols = 80;
constexpr int ConsoleRows = 25;

struct ConsoleCell {
    char ch = ' ';
    uint8_t colour = 7;
};

struct Console {
    ConsoleCell cells[ConsoleRows][ConsoleCols]{};
    int row = 0, col = 0;   // cursor
    uint8_t colour = 7;     // colour of the next characters written
    bool recordTranscript = false;
    std::string transcript; // every character written; a clear adds '\f'
};

// Writes text at the cursor; a character written past column 80 goes to the
// next row, and a row past the last scrolls the console up by one.
void conWrite(Console& c, std::string_view text);
void conWriteLn(Console& c, std::string_view text = {});  // text, then a line end
void conPutChar(Console& c, char ch);                      // one character ('\n' is a line end)
void conSetColour(Console& c, int colour);
void conClear(Console& c);                                 // blank cells, cursor home

}  // namespace kivo
