// What the screen shows as colours: the 640x480 graphics screen, or the text
// console as 640x400 (80x25 cells of 8x16 pixels, the 8x8 glyph with every
// row doubled, the cell's colour on black). One renderer for every host: the
// window, the page and the PNG writer.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace kivo {

constexpr int ConsolePictureWidth = 640;
constexpr int ConsolePictureHeight = 400;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
};

void renderScreen(const Screen& s, Picture& out);
void renderConsole(const Console& c, Picture& out);
// The graphics screen when graphicsMode is set, else the console.
void renderShown(const Platform& p, Picture& out);
// The console's text cursor: two lines in the cell at (row, col), near its
// foot, in the given colour. Off-screen cells are left alone.
void drawConsoleCursor(Picture& pic, int row, int col, uint8_t colour);
// The picture as bytes R, G, B, A (opaque), row by row.
void toRgbaBytes(const Picture& pic, std::vector<uint8_t>& out);

}  // namespace kivo
