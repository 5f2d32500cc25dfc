// What every host (the window, the headless runner, the page, the fuzz and
// test platforms) and every program agree on: how the game is called, how a
// run ends, and what the text console leaves on the terminal at exit.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kivo {

// A run's exit code. A run ended by signal N exits with 128 + N instead.
enum class ExitCode {
    Ok,            // normal end
    NoGraphics,    // graphics could not start (no display)
    Usage,         // a bad command line, or an output that cannot be written
    ScriptOut,     // the key script ran out
    VirtualLimit,  // the virtual clock passed --max-virtual-ms
    WriteFailed,   // an output could not be written during the run
};

constexpr int exitStatus(ExitCode code) { return static_cast<int>(code); }
constexpr int signalStatus(int signal) { return 128 + signal; }
// The status of a run whose outputs failed (or not): WriteFailed takes the
// place of every status but a signal's.
constexpr int statusAfterOutputs(int status, bool outputFailed) {
    return outputFailed && status < signalStatus(0) ? exitStatus(ExitCode::WriteFailed) : status;
}

// Thrown through the game's control flow (from a key read or test, a delay,
// a tone, the clock) to end the run with a status.
struct ExitRequest {
    int code;
    explicit ExitRequest(ExitCode c) : code(exitStatus(c)) {}
    explicit ExitRequest(int status) : code(status) {}
};

// How a run that ended with this status cut off its game, in the PGN
// comment of the game: "the key script ran out", "SIGTERM", ...
std::string runEndText(int status);
// A game in progress (GameText::SoFar) as it is kept when the run ends
// before it: the text so far, a comment saying how the game was cut off
// ("{game cut off: window closed}", joined to a comment that ends the text
// so far) and the result "*". Empty for a game without a move.
std::string cutOffGame(std::string_view soFar, std::string_view how);

// The game's control flow; returns the program's exit status.
using GameMain = std::function<int(Platform& p)>;

// What a program hands the host that runs it.
struct ProgramHooks {
    const char* name = "";          // in messages, the usage and the window title
    const char* introVersion = "";  // the version its intro shows ("KIVO version 2.0")
    GameMain game{};
    // Checks a --fen value before any host starts: false with error set. A
    // program without it takes no start position (no --fen and companions).
    bool (*checkFen)(const std::string& fen, std::string& error) = nullptr;
    // For a host that warms the search up while it waits for a key (the
    // page): the program's own game searched from its start to the given
    // depth on that many threads, White's move and Black's reply, on a state
    // of its own (its own generator, table and counts: nothing of the
    // game's). Empty: no warm-up.
    std::function<void(int depth, int threads)> warmUp{};
};

// When standard output is a terminal, writes the console's rows to it (as a
// text-mode program leaves its last screen behind), without trailing blanks.
void printConsoleAtExit(const Console& c);

}  // namespace kivo
