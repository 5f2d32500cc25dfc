// The game's generator: a 64-bit linear congruential step with a permuted
// 32-bit output (xorshift, then a rotation chosen by the top bits).
#include "platform/random.h"

namespace kivo {
namespace {

constexpr uint64_t Multiplier = 6364136223846793005ULL;
constexpr uint64_t Increment = 1442695040888963407ULL;

uint32_t next32(Rng& r) {
    const uint64_t old = r.state;
    r.state = old * Multiplier + Increment;
    const uint32_t mixed = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const uint32_t rot = static_cast<uint32_t>(old >> 59);
    return (mixed >> rot) | (mixed << ((32 - rot) & 31));
}

}  // namespace

void seedRng(Rng& r, uint32_t seed) {
    r.state = 0;
    next32(r);
    r.state += seed;
    next32(r);
}

// Rejection of the few values above the last whole multiple of n keeps every
// result equally likely.
int randomInt(Rng& r, int n) {
    if (n <= 1) return 0;
    const uint32_t range = static_cast<uint32_t>(n);
    const uint32_t limit = static_cast<uint32_t>(-range) % range;  // 2^32 mod n
    for (;;) {
        const uint32_t v = next32(r);
        if (v >= limit) return static_cast<int>(v % range);
    }
}

double randomReal(Rng& r) {
    const uint64_t high = next32(r) >> 5;  // 27 bits
    const uint64_t low = next32(r) >> 6;   // 26 bits
    return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);  // / 2^53
}

}  // namespace kivo
