/*
 * Starts KIVO: outside Emscripten the arguments may select the engine protocol; otherwise the
 * hosted game runs, with the same rules.
 */
#include "core/flow/flow.h"
#ifndef __EMSCRIPTEN__
#include "core/protocol/engine_mode.h"
#endif
#include "platform/hosts/run.h"
#include "programs/common/programs.h"

int main(int argc, char** argv) {
#ifndef __EMSCRIPTEN__
    if (kivo::protocol::engineModeAsked(argc, argv)) return kivo::protocol::runEngine(argc, argv, kivo::kivoRules());
#endif
    return kivo::runHosted(argc, argv, kivo::programHooks(kivo::kivoRules()));
}
