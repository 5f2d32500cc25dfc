// The differential check of the fast search against the reference: random
// positions reached by random games from a program's start position, each
// searched by both from the same state, every result and every piece of
// state they leave compared.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/engine/state.h"

namespace kivo {

struct DiffOptions {
    const VariantRules* rules = nullptr;
    int count = 100;        // positions
    uint32_t seed = 1;
    int minDepth = 1;       // searchDepth range of the ordinary sample
    int maxDepth = 4;
    int deepEvery = 40;     // one position in this many is searched at 5 or 6 (0: none)
    int deepMax = 6;
    int jobs = 1;           // threads, each comparing its own positions
    int searchThreads = 1;  // threads of the fast search itself
};

struct DiffCase {
    GameState state;        // before the search
    bool whiteToMove = true;
};

// One random case: a random game from the start position (pseudo-legal
// moves, kings may be left en prise or taken, promotions for either side's
// human or computer), then a searchDepth, a leftover ply2MoveCount and a
// random generator state.
DiffCase makeDiffCase(const VariantRules& rules, std::mt19937& random, int depth);

// A search with the engine's signature (searchBestMoveReference and the like).
using SearchFunction = i16 (*)(GameState&, bool, Move&, i16);

// Runs the expected search (the reference unless given) and the fast one on
// copies of the case; empty when they agree, else a report of the position
// and of the difference.
std::string compareSearches(const DiffCase& c, SearchFunction expected = nullptr);

// The board and state as text, for reports.
std::string describeCase(const DiffCase& c);

struct DiffResult {
    int positions = 0;
    int mismatches = 0;
    std::vector<std::string> reports;
};

// The cases of one run are fixed by the options (not by the number of jobs).
// progress, when given, is called after each position with the count done.
DiffResult runSearchDiff(const DiffOptions& options, const std::function<void(int)>& progress = {});

}  // namespace kivo
