// KIVOPOS's position setup dialog driven by the fuzz bytes as keys (see
// fuzz_host.h). Checked besides the host's checks: a finished dialog leaves
// only the program's square codes, the kings where their squares say (unless
// a later piece replaced one), evaluation word 0, and the start position and
// its king squares equal to what was typed in.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_host.h"
#include "programs/common/programs.h"
#include "programs/kivopos/kivopos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    static const auto platform = std::make_unique<Platform>();  // large: the pixels
    static const auto g = std::make_unique<GameState>();
    static fuzz::FuzzHost host;
    fuzz::startFuzzHost(*platform, host, data, size);
    initGameState(*g, kivoposRules(), platform.get());
    Position typed;
    try {
        kivopos::askSetupPosition(*g, typed);
    } catch (const ExitRequest&) {
        return 0;
    }
    g->position = typed;
    fuzz::checkSquaresAndClocks(*g);
    fuzz::checkKings(*g, typed);
    fuzz::checkConsole(platform->console);
    if (typed.score != 0) fuzz::violation("the typed-in position has an evaluation word");
    if (!(g->startPosition == typed) || !(g->startWhiteKing == g->whiteKingSquare) ||
        !(g->startBlackKing == g->blackKingSquare))
        fuzz::violation("the start position is not the one typed in");
    return 0;
}
