// The engine mode of every program: commands on standard input, answers on
// standard output, no window and no sound. The first command names the
// protocol: "uci" the UCI, "xboard" (or "protover") the XBoard protocol.
#pragma once
#include <memory>
#include <string_view>

#include "core/engine/rules.h"
#include "core/protocol/output.h"

namespace kivo::protocol {

struct Session;
class Uci;
class XBoard;

// The commands of one engine run, line by line, whatever the protocol.
class EngineMode {
public:
    EngineMode(const VariantRules& rules, Output& out);
    ~EngineMode();
    // One line of input (tooLong: only its start was kept); false once the
    // engine is to end.
    bool handle(std::string_view line, bool tooLong);
    // The input has ended.
    void finish();
    Session& session() { return *session_; }

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<Uci> uci_;
    std::unique_ptr<XBoard> xboard_;
};

// Whether the command line asks for the engine mode (--engine).
bool engineModeAsked(int argc, char** argv);
// Runs the engine mode on standard input and output; the exit code (0 at
// the end of the input or quit, 2 for a command line with other options).
int runEngine(int argc, char** argv, const VariantRules& rules);

}  // namespace kivo::protocol
