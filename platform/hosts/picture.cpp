#include "platform/hosts/picture.h"

#include <png.h>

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
    out.rgb.assign(static_cast<size_t>(out.width) * out.height, paletteRgb[0]);
    for (int row = 0; row < ConsoleRows; ++row)
        for (int col = 0; col < ConsoleCols; ++col) {
            const ConsoleCell& cell = c.cells[row][col];
            const uint8_t* glyph = glyphOf(cell.ch);
            const uint32_t ink = paletteRgb[cell.colour & 15];
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    if (!(glyph[gy] & (0x80 >> gx))) continue;
                    const size_t x = static_cast<size_t>(col) * 8 + gx;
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

bool writePng(const std::string& path, const Picture& pic, std::string* errorText) {
    std::vector<uint8_t> bytes(pic.rgb.size() * 3);
    for (size_t i = 0; i < pic.rgb.size(); ++i) {
        bytes[3 * i] = static_cast<uint8_t>(pic.rgb[i] >> 16);
        bytes[3 * i + 1] = static_cast<uint8_t>(pic.rgb[i] >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(pic.rgb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) return true;
    if (errorText) *errorText = image.message;
    png_image_free(&image);
    return false;
}

bool writeShownPng(const std::string& path, const Platform& p, std::string* errorText) {
    Picture pic;
    renderShown(p, pic);
    return writePng(path, pic, errorText);
}

}  // namespace kivo
