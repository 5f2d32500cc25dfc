// The bench's fixed positions of KIVO, TALMIRO and ZORVIK, and the
// signature of the fast search over them: the moves it applies on every
// position to a small depth, a number that changes exactly when the search
// tree changes.
#pragma once
#include <cstdint>
#include <vector>

#include "core/engine/state.h"

namespace kivo {

struct BenchPosition {
    const char* name;
    const char* placement;  // pieces on an empty board ("Ke1 ke8 Pa2 ..."), or null: the start position
    i16 halfMoveCount;      // of a placed position, before its moves
    const char* moves;      // real moves from there ("e2e4 e7e5 ..."), White first unless blackFirst
    bool blackFirst;
    i16 maxDepth;           // searched at 1..maxDepth; negative: at that depth only
};

struct BenchSet {
    const VariantRules& (*rules)();
    std::vector<BenchPosition> positions;
    i16 fastOnlyDepth = 0;  // also searched here by the fast search alone (0: none)
};

const std::vector<BenchSet>& benchSets();

// The position with its moves played for real, the side to move after them;
// false with the bad word named on a placement or move that does not parse.
bool setUpBenchPosition(GameState& g, const VariantRules& rules, const BenchPosition& bp, std::string* bad);

// The moves the fast search applies (single-threaded, a fresh 1 MB table,
// the generator seeded with 1) on every bench position at depths 1 to
// SignatureDepth, summed.
constexpr int SignatureDepth = 4;
uint64_t benchSignature();

}  // namespace kivo
