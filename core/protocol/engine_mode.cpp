/*
 * Turns the bytes of standard input into calls on one protocol handler. runEngine reads blocks,
 * the splitter cuts them into lines, and handle passes these to the handler that the first command
 * chose. Both kinds of handler work on the same session, and false from handle or a closed output
 * ends the loop.
 */
#include "core/protocol/engine_mode.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/protocol/line_reader.h"
#include "core/protocol/session.h"
#include "core/protocol/uci.h"
#include "core/protocol/xboard.h"

namespace kivo::protocol {

EngineMode::EngineMode(const VariantRules& rules, Output& out) : session_(std::make_unique<Session>(rules, out)) {}

EngineMode::~EngineMode() { finish(); }

bool EngineMode::handle(std::string_view line, bool tooLong) {
    const std::vector<std::string_view> w = splitWords(line);
    // The choice is made once and holds for the run. The naming line is not used up here: it falls
    // through to the new handler below, which gets it as its first command.
    if (!uci_ && !xboard_ && !w.empty()) {
        if (w[0] == "uci") {
            uci_ = std::make_unique<Uci>(*session_);
        } else if (w[0] == "xboard" || w[0] == "protover") {
            xboard_ = std::make_unique<XBoard>(*session_);
        } else if (w[0] == "quit") {
            return false;
        } else {
            session_->out.line("info string the first command is uci or xboard, not " + printable(line));
            return true;
        }
    }
    if (tooLong) {
        // a line cut short is never read as a command
        if (uci_) session_->out.line("info string a line longer than " + std::to_string(MaxLineBytes) + " bytes is ignored");
        if (xboard_) session_->out.line("Error (line too long): " + printable(line));
        return true;
    }
    if (uci_) return uci_->handle(line);
    if (xboard_) return xboard_->handle(line);
    return true;
}

// Runs twice in runEngine, by the explicit call and again from the destructor, so each step must
// bear repeating.
void EngineMode::finish() {
    if (uci_) uci_->finish();
    if (xboard_) xboard_->finish();
    session_->abortSearch();
}

bool engineModeAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--engine") == 0) return true;
    return false;
}

int runEngine(int argc, char** argv, const VariantRules& rules) {
    // The option has to stand alone; for "--engine -x" and "-x --engine" alike the message names
    // -x.
    if (argc != 2) {
        std::fprintf(stderr, "%s: --engine takes no other option (%s)\n", rules.programName,
                     std::strcmp(argv[1], "--engine") == 0 ? argv[2] : argv[1]);
        return 2;
    }
    // a GUI that has gone away ends the run through the failed write
    std::signal(SIGPIPE, SIG_IGN);
    Output out([](std::string_view text) {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    });
    EngineMode engine(rules, out);
    LineSplitter splitter;
    bool going = true;
    // One block can hold several lines, so those after a quit still arrive here and are dropped.
    auto onLine = [&](std::string_view line, bool tooLong) {
        if (going) going = engine.handle(line, tooLong) && !out.closed();
    };
    char buffer[1 << 16];
    while (going) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // An interrupted read is tried again; zero bytes or another error ends the input.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        splitter.feed(std::string_view(buffer, static_cast<size_t>(n)), onLine);
    }
    if (going) splitter.finish(onLine);
    engine.finish();
    return 0;
}

}  // namespace kivo::protocol
