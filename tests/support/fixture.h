// A game state on the fake platform, with rules that a test may change (a
// scripted search, a recording move application), and screen helpers.
#pragma once
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/display/display.h"
#include "tests/support/fake_platform.h"
#include "tests/support/notation.h"

namespace kivo::testing {

struct GameRig {
    FakeHost host;
    std::unique_ptr<Platform> platform;
    VariantRules rules;  // a copy, so a test can change a field
    GameState g;

    // The generator stays in its unseeded state unless a seed is given.
    explicit GameRig(const VariantRules& r, std::optional<uint32_t> seed = std::nullopt)
        : platform(makeFakePlatform(host)), rules(r) {
        platform->console.recordTranscript = true;
        initGameState(g, rules, platform.get());
        if (seed) seedRng(g.rng, *seed);
    }
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    Screen& screen() { return platform->screen; }
    int pixel(int x, int y) { return getPixel(screen(), x, y); }
    Point corner(Square s) const;
    // Non-zero tone frequencies in order.
    std::vector<int> toneFrequencies() const {
        std::vector<int> v;
        for (const auto& t : host.tones)
            if (t.second != 0) v.push_back(t.second);
        return v;
    }
    int tonesOn() const { return static_cast<int>(toneFrequencies().size()); }
};

// A square's top-left pixel: x 70 + 50 file, y 400 - 50 rank on the 8x8
// board and 300 - 50 rank on the 6x6 one.
inline Point cornerOf(const VariantRules& r, int file, int rank) {
    return Point{70 + 50 * file, 50 * r.boardSide - 50 * rank};
}
inline Point GameRig::corner(Square s) const { return cornerOf(rules, s.file, s.rank); }

// The display's tests seed the generator; the flow's start from its unseeded
// state.
constexpr uint32_t DisplaySeed = 12345;

// Brown (6) where file + rank is even, so a1 is brown; light grey (7) elsewhere.
inline int boardColour(int file, int rank) { return (file + rank) % 2 == 0 ? 6 : 7; }

// Pixels of colour in the rectangle x0..x1, y0..y1 (inclusive).
inline int countColour(const Screen& s, int x0, int y0, int x1, int y1, int colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += getPixel(s, x, y) == colour;
    return n;
}
inline int countColour(const Screen& s, int colour) {
    return countColour(s, 0, 0, ScreenWidth - 1, ScreenHeight - 1, colour);
}

// The 50x50 block at corner c equals the one at corner d of another screen.
inline bool sameSquare(const Screen& a, Point c, const Screen& b, Point d) {
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            if (getPixel(a, c.x + x, c.y + y) != getPixel(b, d.x + x, d.y + y)) return false;
    return true;
}

inline bool sameScreen(const Screen& a, const Screen& b) {
    return std::memcmp(a.pixels, b.pixels, sizeof a.pixels) == 0;
}

}  // namespace kivo::testing
