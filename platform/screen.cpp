// The drawing primitives on the 640x480 pixel array.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/screen.h"

namespace kivo {

const uint32_t paletteRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

bool onScreen(int x, int y) { return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight; }

uint8_t paletteIndex(int colour) { return static_cast<uint8_t>(colour & 15); }

void plot(Screen& s, int x, int y, uint8_t colour) {
    if (onScreen(x, y)) {
        s.pixels[y][x] = static_cast<uint8_t>(colour & 15);
    } else if (s.offScreenHook) {
        s.offScreenHook(x, y);
    }
}

}  // namespace

void clearScreen(Screen& s) {
    for (auto& row : s.pixels)
        for (auto& px : row) px = 0;
    s.curX = 0;
    s.curY = 0;
}

void setColour(Screen& s, int colour) { s.colour = paletteIndex(colour); }
void setFillColour(Screen& s, int colour) { s.fillColour = paletteIndex(colour); }

void moveTo(Screen& s, int x, int y) {
    s.curX = x;
    s.curY = y;
}

// Bresenham, always walked from the same end (the left one for flat lines,
// the top one for steep lines) so a line and its reverse set the same pixels.
// Every step moves to one of the 8 neighbours, so a 4-way fill cannot cross it.
void drawLine(Screen& s, int x1, int y1, int x2, int y2) {
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    if ((steep && y1 > y2) || (!steep && x1 > x2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // A flat line on the screen (most of what a board is) as one run.
    if (y1 == y2 && onScreen(x1, y1) && onScreen(x2, y2)) {
        std::fill(&s.pixels[y1][x1], &s.pixels[y1][x2] + 1, static_cast<uint8_t>(s.colour & 15));
        return;
    }
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int x = x1, y = y1;
    if (steep) {
        int err = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            plot(s, x, y, s.colour);
            if (err >= 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    } else {
        int err = 2 * dy - dx;
        for (int i = 0; i <= dx; ++i) {
            plot(s, x, y, s.colour);
            if (err >= 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    }
}

void lineRel(Screen& s, int dx, int dy) {
    const int x2 = s.curX + dx, y2 = s.curY + dy;
    drawLine(s, s.curX, s.curY, x2, y2);
    s.curX = x2;
    s.curY = y2;
}

// Scan-line fill with an explicit stack and a visited mark, so a region that
// already holds pixels of the fill colour is still filled to its border.
void floodFill(Screen& s, int x, int y, int borderColour) {
    const uint8_t border = paletteIndex(borderColour);
    if (!onScreen(x, y) && s.offScreenHook) s.offScreenHook(x, y);
    if (!onScreen(x, y) || s.pixels[y][x] == border) return;
    // Visited pixels carry this fill's number: the marks are kept from fill to
    // fill and never cleared (a board is dozens of fills).
    static thread_local std::vector<uint32_t> visited;
    static thread_local uint32_t fillNumber = 0;
    if (visited.empty() || ++fillNumber == 0) {
        visited.assign(ScreenWidth * ScreenHeight, 0);
        fillNumber = 1;
    }
    auto open = [&](int px, int py) {
        return s.pixels[py][px] != border && visited[py * ScreenWidth + px] != fillNumber;
    };
    struct Seed {
        int x, y;
    };
    // The seeds still to fill; the list's room is kept from fill to fill.
    static thread_local std::vector<Seed> stack;
    stack.assign(1, Seed{x, y});
    while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        if (!open(seed.x, seed.y)) continue;
        int left = seed.x, right = seed.x;
        while (left > 0 && open(left - 1, seed.y)) --left;
        while (right < ScreenWidth - 1 && open(right + 1, seed.y)) ++right;
        for (int px = left; px <= right; ++px) {
            visited[seed.y * ScreenWidth + px] = fillNumber;
            s.pixels[seed.y][px] = s.fillColour;
        }
        for (int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= ScreenHeight) continue;
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool o = open(px, ny);
                if (o && !inRun) stack.push_back({px, ny});
                inRun = o;
            }
        }
    }
}

// Midpoint circle: one octant computed, mirrored into all eight.
void drawCircle(Screen& s, int cx, int cy, int radius) {
    if (radius < 0) return;
    int x = radius, y = 0;
    int err = 1 - radius;
    while (x >= y) {
        const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& p : pts) plot(s, cx + p[0], cy + p[1], s.colour);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

int getPixel(const Screen& s, int x, int y) { return onScreen(x, y) ? s.pixels[y][x] : 0; }

void putPixel(Screen& s, int x, int y, int colour) { plot(s, x, y, paletteIndex(colour)); }

void setTextMagnification(Screen& s, int magnification) {
    s.textMagnification = magnification < 1 ? 1 : magnification;
}

void outTextXY(Screen& s, int x, int y, std::string_view text) {
    const int m = s.textMagnification < 1 ? 1 : s.textMagnification;
    for (char c : text) {
        const uint8_t* rows = glyphOf(c);
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx) {
                if (!(rows[gy] & (0x80 >> gx))) continue;
                for (int by = 0; by < m; ++by)
                    for (int bx = 0; bx < m; ++bx) plot(s, x + gx * m + bx, y + gy * m + by, s.colour);
            }
        x += 8 * m;
    }
}

}  // namespace kivo
