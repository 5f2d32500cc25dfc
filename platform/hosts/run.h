// Program entry shared by all programs: parses the command line, starts the
// SDL window or the headless host, runs the game and returns the exit code.
#pragma once
#include <string>

#include "platform/host.h"

namespace kivo {

// Checks a --fen value before any host starts; false with error set.
using FenCheck = bool (*)(const std::string& fen, std::string& error);

// The exit status is an ExitCode (Usage also for an output file that cannot
// be written, or a --fen refused by checkFen or given to a program without
// one), or 128 + N after signal N (SIGINT, SIGTERM).
int runHosted(int argc, char** argv, const char* programName, GameMain game,
              const void* user, FenCheck checkFen = nullptr);

}  // namespace kivo
