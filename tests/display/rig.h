// A game state on the fake platform with a real screen, and pixel helpers.
#pragma once
#include <cstring>
#include <memory>
#include <string_view>

#include "core/display/display.h"
#include "tests/support/fake_platform.h"

namespace kivo::testing {

struct Rig {
    FakeHost host;
    std::unique_ptr<Platform> platform;
    VariantRules rules;  // a copy, so a test can change a field
    GameState g;

    explicit Rig(const VariantRules& r) : platform(makeFakePlatform(host)), rules(r) {
        initGameState(g, rules, platform.get());
        seedRng(g.rng, 12345);
        clearScreen(platform->screen);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    Screen& screen() { return platform->screen; }
    int pixel(int x, int y) { return getPixel(screen(), x, y); }
    Point corner(Square s) const { return squareCorner(rules, s.file, s.rank); }
    int tonesOn() const {
        int n = 0;
        for (const auto& t : host.tones) n += t.second != 0;
        return n;
    }
};

// "e2" -> file 5, rank 2
inline Square sq(std::string_view name) {
    return Square{static_cast<i16>(name[0] - 'a' + 1), static_cast<i16>(name[1] - '0')};
}
inline Move mv(std::string_view fromTo) {
    const Square f = sq(fromTo.substr(0, 2)), t = sq(fromTo.substr(2, 2));
    return Move{f.rank, f.file, t.rank, t.file};
}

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
