// Draws the programs' icons with their own board and piece drawing and writes
// them as PNGs of several sizes: OUTDIR/<size>x<size>/apps/<program>.png.
// A king on its square for kivo, a queen for talmiro, a rook for zorvik, and
// a corner of a board with a few pieces for kivopos.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/display/display.h"
#include "core/engine/rules.h"
#include "core/engine/state.h"
#include "platform/hosts/picture.h"
#include "programs/common/programs.h"

namespace {

using namespace kivo;

struct Piece {
    int file, rank;
    i16 code;
};

struct Icon {
    const char* program;
    const VariantRules& rules;
    int files, ranks;  // the board corner shown: files 1..files, ranks 1..ranks
    std::vector<Piece> pieces;
};

// The part of the screen that holds the squares, as colours.
Picture drawIcon(const Icon& icon) {
    auto platform = std::make_unique<Platform>();  // large: the pixel array
    GameState g;
    initGameState(g, icon.rules, platform.get());
    for (int rank = 1; rank <= icon.ranks; ++rank)
        for (int file = 1; file <= icon.files; ++file) drawEmptySquare(g, file, rank);
    for (const Piece& p : icon.pieces) drawPiece(g, p.file, p.rank, p.code);
    const Point topLeft = squareCorner(icon.rules, 1, icon.ranks);
    Picture pic;
    pic.width = 50 * icon.files;
    pic.height = 50 * icon.ranks;
    pic.rgb.resize(static_cast<size_t>(pic.width) * pic.height);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            pic.rgb[static_cast<size_t>(y) * pic.width + x] =
                paletteRgb[platform->screen.pixels[topLeft.y + y][topLeft.x + x] & 15];
    return pic;
}

// Resamples to size x size, each output pixel the mean of 8x8 samples.
Picture scaled(const Picture& in, int size) {
    constexpr int k = 8;
    Picture out;
    out.width = out.height = size;
    out.rgb.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    const int ix = (x * k + sx) * in.width / (size * k);
                    const int iy = (y * k + sy) * in.height / (size * k);
                    const uint32_t c = in.rgb[static_cast<size_t>(iy) * in.width + ix];
                    sum[0] += c >> 16;
                    sum[1] += (c >> 8) & 0xFF;
                    sum[2] += c & 0xFF;
                }
            const unsigned n = k * k;
            out.rgb[static_cast<size_t>(y) * size + x] =
                ((sum[0] + n / 2) / n) << 16 | ((sum[1] + n / 2) / n) << 8 | (sum[2] + n / 2) / n;
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icons OUTDIR\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const Icon icons[] = {
        {"kivo", kivoRules(), 1, 1, {{1, 1, KingCode}}},
        {"talmiro", talmiroRules(), 1, 1, {{1, 1, QueenCode}}},
        {"zorvik", zorvikRules(), 1, 1, {{1, 1, RookCode}}},
        {"kivopos", kivoposRules(), 4, 4,
         {{3, 4, static_cast<i16>(-KingCode)}, {1, 1, static_cast<i16>(-RookCode)},
          {2, 3, QueenCode}, {3, 2, KingCode}}},
    };
    for (const Icon& icon : icons) {
        const Picture full = drawIcon(icon);
        for (int size : {48, 64, 128, 256}) {
            const std::string dim = std::to_string(size) + "x" + std::to_string(size);
            const std::filesystem::path dir = outDir / dim / "apps";
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            const std::string file = (dir / (std::string(icon.program) + ".png")).string();
            std::string error;
            if (!writePng(file, scaled(full, size), &error)) {
                std::fprintf(stderr, "make-icons: cannot write %s: %s\n", file.c_str(), error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
