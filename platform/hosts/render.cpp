/*
 * Turns the colour indexes of the graphics screen or the text console into 0xRRGGBB pixels. Each
 * render sets the picture's size and every pixel, so one Picture can serve again for either mode.
 * The cursor is drawn over a finished console picture, and the RGBA bytes are a copy, so they are
 * taken after it.
 */
#include "platform/hosts/render.h"

#include <algorithm>

namespace kivo {

void renderScreen(const Screen& s, Picture& out) {
    out.width = ScreenWidth;
    out.height = ScreenHeight;
    out.rgb.resize(static_cast<size_t>(ScreenWidth) * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            out.rgb[static_cast<size_t>(y) * ScreenWidth + x] = paletteRgb[s.pixels[y][x] & 15];
}

void renderConsole(const Console& c, Picture& out) {
    out.width = ConsolePictureWidth;
    out.height = ConsolePictureHeight;
    // The loops below write only a glyph's set bits, so the background must be filled first or a
    // reused picture would keep its old text.
    out.rgb.assign(static_cast<size_t>(out.width) * out.height, paletteRgb[0]);
    for (int row = 0; row < ConsoleRows; ++row)
        for (int col = 0; col < ConsoleCols; ++col) {
            const ConsoleCell& cell = c.cells[row][col];
            const uint8_t* glyph = glyphOf(cell.ch);
            const uint32_t ink = paletteRgb[cell.colour & 15];
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    // The top bit is the leftmost pixel: gx = 2 tests 0x20.
                    if (!(glyph[gy] & (0x80 >> gx))) continue;
                    const size_t x = static_cast<size_t>(col) * 8 + gx;
                    // Glyph row 3 in console row 1 lands on y = 22 and 23.
                    const size_t y = static_cast<size_t>(row) * 16 + gy * 2;
                    out.rgb[y * out.width + x] = ink;
                    out.rgb[(y + 1) * out.width + x] = ink;
                }
        }
}

void renderShown(const Platform& p, Picture& out) {
    if (p.graphicsMode)
        renderScreen(p.screen, out);
    else
        renderConsole(p.console, out);
}

void drawConsoleCursor(Picture& pic, int row, int col, uint8_t colour) {
    // A column past the right edge goes to the last cell: 80 becomes 79.
    col = std::min(col, ConsoleCols - 1);
    if (row < 0 || row >= ConsoleRows || col < 0 || pic.height < ConsolePictureHeight) return;
    for (int y = 13; y < 15; ++y)
        for (int x = 0; x < 8; ++x)
            pic.rgb[static_cast<size_t>(row * 16 + y) * pic.width + col * 8 + x] = paletteRgb[colour & 15];
}

void toRgbaBytes(const Picture& pic, std::vector<uint8_t>& out) {
    out.resize(pic.rgb.size() * 4);
    for (size_t i = 0; i < pic.rgb.size(); ++i) {
        const uint32_t c = pic.rgb[i];
        out[4 * i] = static_cast<uint8_t>(c >> 16);
        out[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(c);
        out[4 * i + 3] = 255;
    }
}

}  // namespace kivo
