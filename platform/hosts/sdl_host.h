// The SDL host: a real window, keyboard and audio. The game runs on its own
// thread; the main thread owns the window, the events and the sound.
#pragma once
#include <functional>
#include <string>

#include "platform/host.h"

namespace kivo {

// What the run does when the window ends it while the game is still running
// (see runSdl): called on the window's thread with the exit status and how
// the run ended ("window closed", "SIGTERM"); returns the status to exit
// with. The game's thread is still running meanwhile.
using WindowEnd = std::function<int(int status, const std::string& how)>;

// The game's result; 1 (with one line on standard error) when no window can
// be opened. A game that ends with 0 on a farewell on its text console
// (holdLastScreen) keeps it in the window until a key is pressed; another
// ends at once. Closing the window, or another program destroying it or
// cutting its display connection, ends the process at once with code 0,
// SIGINT and SIGTERM with 128 + the signal; atEnd is called first.
int runSdl(Platform& p, const char* programName, const GameMain& game, const WindowEnd& atEnd = {});

}  // namespace kivo
