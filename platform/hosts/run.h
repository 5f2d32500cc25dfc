// Program entry shared by all programs: parses the command line, starts the
// SDL window or the headless host, runs the game and returns the exit code.
#pragma once
#include "platform/host.h"

namespace kivo {

// The exit status is an ExitCode (Usage also for an output file that cannot
// be written, or a --fen refused by checkFen or given to a program without
// one), or 128 + N after signal N (SIGINT, SIGTERM).
int runHosted(int argc, char** argv, const ProgramHooks& program);

}  // namespace kivo
