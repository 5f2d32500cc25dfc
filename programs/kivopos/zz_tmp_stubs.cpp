/*
 * Weak fallbacks that do nothing or report success; an ordinary definition of the same function
 * wins at link time.
 */
#include "core/flow/flow.h"
namespace kivo {
__attribute__((weak)) void playOneGame(GameState&) {}
__attribute__((weak)) void timeOutTest(GameState&) {}
__attribute__((weak)) void showIntro(GameState&) {}
__attribute__((weak)) bool initGraphics(GameState&) { return true; }
__attribute__((weak)) void runClosingScene(GameState&) {}
}
