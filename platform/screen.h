// The 640x480, 16-colour graphics surface: a pixel array of palette indices
// and the drawing primitives the game uses. Identical in every host.
#pragma once
#include <cstdint>
#include <string_view>

namespace kivo {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

struct Screen {
    uint8_t pixels[ScreenHeight][ScreenWidth]{};  // palette index 0..15, [y][x]
    uint8_t colour = 15;       // drawing colour of lines, circles, pixels and text
    uint8_t fillColour = 15;   // solid fill colour of floodFill
    int curX = 0, curY = 0;    // current point for lineRel
    int textMagnification = 2; // 8x8 font scaled by this (1 or 2)
    // Called with the point whenever a primitive would set a pixel outside
    // the screen (or seeds a fill there); the game never does (the fuzz
    // harnesses check it). Null: nothing is called.
    void (*offScreenHook)(int x, int y) = nullptr;
};

// Every primitive clips to the screen: pixels outside it are neither read
// (getPixel gives 0) nor written.
void clearScreen(Screen& s);                       // all black, current point (0, 0)
void setColour(Screen& s, int colour);
void setFillColour(Screen& s, int colour);
void moveTo(Screen& s, int x, int y);
// A line from (x1, y1) to (x2, y2), both end points included. The current
// point does not move.
void drawLine(Screen& s, int x1, int y1, int x2, int y2);
// A line from the current point to the current point + (dx, dy), both end
// points included; the current point moves to the end.
void lineRel(Screen& s, int dx, int dy);
// Fills the 4-connected region around (x, y) with the fill colour, bounded by
// pixels of the border colour. A seed on the border colour fills nothing.
void floodFill(Screen& s, int x, int y, int borderColour);
void drawCircle(Screen& s, int cx, int cy, int radius);  // outline, current colour
int getPixel(const Screen& s, int x, int y);
void putPixel(Screen& s, int x, int y, int colour);
void setTextMagnification(Screen& s, int magnification);
// Text in the 8x8 font, placed by its top-left corner, 8 * magnification
// pixels a character, in the current colour; only the glyph's set pixels are
// drawn (the background shows through).
void outTextXY(Screen& s, int x, int y, std::string_view text);

// The 8x8 font, printable ASCII 32..126; row 0 is the top, bit 7 the left.
extern const uint8_t font8x8[95][8];
// The glyph rows of a character (a blank glyph for anything unprintable).
const uint8_t* glyphOf(char c);

// The palette indices by name.
namespace colour {
constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
              LightGrey = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
              LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
}  // namespace colour

// The standard 16-colour palette as 0xRRGGBB.
extern const uint32_t paletteRgb[16];

}  // namespace kivo
