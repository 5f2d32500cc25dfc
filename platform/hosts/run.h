// Program entry shared by all programs: parses the command line, starts the
// SDL window or the headless host, runs the game and returns the exit code.
#pragma once
#include <string>

#include "platform/platform.h"

namespace kivo {

// The game's control flow; returns the program's exit code.
using GameMain = int (*)(Platform& p, const void* user);

// When standard output is a terminal, writes the console's rows to it (as a
// text-mode program leaves its last screen behind), without trailing blanks.
void printConsoleAtExit(const Console& c);

// Checks a --fen value before any host starts; false with error set.
using FenCheck = bool (*)(const std::string& fen, std::string& error);

// Exit codes: 0 normal end, 1 graphics could not start, 2 bad command line
// (or an output file that cannot be written, or a --fen refused by checkFen
// or given to a program without one), 3 the key script ran out, 4 the
// virtual clock passed --max-virtual-ms, 5 an output could not be written
// during the run, 128 + N ended by signal N (SIGINT, SIGTERM).
int runHosted(int argc, char** argv, const char* programName, GameMain game,
              const void* user, FenCheck checkFen = nullptr);

}  // namespace kivo
