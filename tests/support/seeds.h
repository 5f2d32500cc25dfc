// Seeds chosen for what the generator draws next, so a test can state the
// outcome of a given draw ("a real of 0.332 gives light red") as a fixed value.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/random.h"

namespace kivo::testing {

// One draw of the generator: a real in [lo, hi), or an integer of 0..n-1 in lo..hi.
struct Draw {
    int n;  // 0 for a real
    double lo, hi;
};
inline Draw realIn(double lo, double hi) { return {0, lo, hi}; }
inline Draw intIs(int n, int value) { return {n, double(value), double(value)}; }
inline Draw anyInt(int n) { return {n, 0, double(n - 1)}; }

// Makes the first `count` of the draws on r, whatever they give.
inline void makeDraws(Rng& r, const std::vector<Draw>& draws, size_t count) {
    for (size_t i = 0; i < count && i < draws.size(); ++i) {
        if (draws[i].n == 0) randomReal(r);
        else randomInt(r, draws[i].n);
    }
}

// The first seed whose generator makes these draws in this order; `after` gets
// the generator's state once they are drawn.
inline uint32_t seedFor(const std::vector<Draw>& draws, Rng* after = nullptr) {
    for (uint32_t seed = 1; seed < 50'000'000; ++seed) {
        Rng r;
        seedRng(r, seed);
        bool fits = true;
        for (const Draw& d : draws) {
            const double v = d.n == 0 ? randomReal(r) : randomInt(r, d.n);
            fits = d.n == 0 ? v >= d.lo && v < d.hi : v >= d.lo && v <= d.hi;
            if (!fits) break;
        }
        if (fits) {
            if (after) *after = r;
            return seed;
        }
    }
    ADD_FAILURE() << "no seed makes these draws";
    return 0;
}

}  // namespace kivo::testing
