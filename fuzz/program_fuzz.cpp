// A whole program driven by the fuzz bytes as keys (see fuzz_host.h), with
// its search held to depth 2 and at most MaxSearches computer moves a run;
// the host shows the moves without their animation and leaves the closing
// scene out (fuzz_host.cpp).
// Checked besides the host's checks: every search leaves the position and its
// evaluation word as they were, and the kings sit on their king squares
// before and after every search and turn.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/engine/engine.h"
#include "core/engine/search_fast.h"
#include "core/flow/flow.h"
#include "fuzz/fuzz_host.h"
#include "platform/host.h"
#include "programs/common/programs.h"

#ifndef KIVO_FUZZ_RULES
#error "KIVO_FUZZ_RULES names the program's descriptor, e.g. kivoRules"
#endif

namespace kivo::fuzz {
namespace {

constexpr int MaxSearches = 40;
constexpr i16 MaxDepth = 2;

const VariantRules& original() { return KIVO_FUZZ_RULES(); }

int searches = 0;

i16 checkedSearch(GameState& g, bool whiteToMove, Move& out, i16 ply) {
    if (++searches > MaxSearches) throw ExitRequest{ExitCode::ScriptOut};
    if (g.searchDepth > MaxDepth) g.searchDepth = MaxDepth;
    checkSquaresAndClocks(g);
    checkKings(g, g.position);
    const Position before = g.position;
    const VariantRules& r = original();
    const i16 score = r.searchBestMove ? r.searchBestMove(g, whiteToMove, out, ply)
                                       : searchBestMoveFast(g, whiteToMove, out, ply);
    if (!(g.position == before)) violation("a search changed the position or its evaluation word");
    return score;
}

void checkedTurn(GameState& g) {
    checkKings(g, g.position);
    const VariantRules& r = original();
    if (r.playTurn) {
        r.playTurn(g);
    } else {
        playTurnStandard(g);
    }
    checkSquaresAndClocks(g);
    checkKings(g, g.position);
}

FuzzHost host;

int checkedProgram(GameState& g) {
    host.game = &g;
    const VariantRules& r = original();
    return r.runProgram ? r.runProgram(g) : runProgram(g);
}

const VariantRules& checkedRules() {
    static const VariantRules rules = [] {
        VariantRules r = original();
        r.searchBestMove = &checkedSearch;
        r.playTurn = &checkedTurn;
        r.runProgram = &checkedProgram;
        return r;
    }();
    return rules;
}

}  // namespace
}  // namespace kivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    static const auto platform = std::make_unique<Platform>();  // large: the pixels
    fuzz::searches = 0;
    fuzz::startFuzzHost(*platform, fuzz::host, data, size);
    try {
        runGame(*platform, fuzz::checkedRules());
    } catch (const ExitRequest&) {
    }
    fuzz::host.game = nullptr;
    return 0;
}
