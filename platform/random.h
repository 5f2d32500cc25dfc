// The game's pseudo-random generator: one small generator of our own with a
// fixed algorithm, so a seeded run replays exactly.
#pragma once
#include <cstdint>

namespace kivo {

struct Rng {
    uint64_t state = 0x853c49e6748fea9bULL;
};

void seedRng(Rng& r, uint32_t seed);
int randomInt(Rng& r, int n);   // uniform in 0..n-1; n must be at least 1
double randomReal(Rng& r);      // uniform in [0, 1)

}  // namespace kivo
