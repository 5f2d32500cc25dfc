// The XBoard front end (protocol version 2): commands as the engine
// interface text describes them, and where it leaves a choice, answers as
// GNU Chess gives them.
#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/session.h"

namespace kivo::protocol {

class XBoard {
public:
    explicit XBoard(Session& s) : s_(s) {}
    bool handle(std::string_view line);
    void finish() { s_.abortSearch(); }

private:
    enum class Side { None, White, Black };
    bool playCommand(std::string_view c);
    bool boardCommand(const std::vector<std::string_view>& w, std::string_view line);
    void features();
    void variant(std::string_view name);
    void timeControl(const std::vector<std::string_view>& w, std::string_view line);
    void userMove(std::string_view move);
    void option(std::string_view text);
    // Starts the engine's move when it is on move and not in force mode.
    void thinkIfOnMove();
    void analyse();
    bool engineOnMove() const;
    TimeControl timeForMove() const;
    std::string setupCommand() const;
    // A line of thinking output: ply, score, centiseconds, nodes, the move.
    std::string thinkingLine(const Iteration& it, bool whiteToMove) const;

    Session& s_;
    bool force_ = false;
    Side engine_ = Side::Black;
    bool analysing_ = false;
    std::atomic<bool> thinking_{false};  // the search is the engine's own move
    bool badPosition_ = false;     // since a refused setboard: every move is refused
    std::atomic<bool> post_{false};
    int sdLevel_ = 0;              // 0: the Level option
    // time control: level MPS BASE INC, or st
    int movesPerSession_ = 0;
    long long incrementMs_ = 0, moveTimeMs_ = -1;
    bool clockControl_ = false;
    long long engineTimeMs_ = 0;
};

}  // namespace kivo::protocol
