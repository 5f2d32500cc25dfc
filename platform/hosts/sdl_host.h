// The SDL host: a real window, keyboard and audio. The game runs on its own
// thread; the main thread owns the window, the events and the sound.
#pragma once
#include "platform/host.h"

namespace kivo {

// The game's result; 1 (with one line on standard error) when no window can
// be opened. A game that ends with 0 on a farewell on its text console
// (holdLastScreen) keeps it in the window until a key is pressed; another
// ends at once. Closing the window, or another program destroying it or
// cutting its display connection, ends the process at once with code 0.
int runSdl(Platform& p, const char* programName, const GameMain& game);

}  // namespace kivo
