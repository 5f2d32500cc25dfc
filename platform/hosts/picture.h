// What the screen shows as colours: the 640x480 graphics screen, or the text
// console as 640x400 (80x25 cells of 8x16 pixels, the 8x8 glyph with every
// row doubled, the cell's colour on black). Shared by the PNG writer and the
// window.
#pragma once
#include <cstdint>
#include <string>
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

// Writes an 8-bit RGB PNG; false (and errorText set) when it cannot.
bool writePng(const std::string& path, const Picture& pic, std::string* errorText = nullptr);
bool writeShownPng(const std::string& path, const Platform& p, std::string* errorText = nullptr);

}  // namespace kivo
