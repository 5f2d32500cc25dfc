// The UCI front end: commands as the UCI text describes them, and where it
// leaves a choice, answers as Stockfish gives them.
#pragma once
#include <string>
#include <string_view>

#include "core/protocol/session.h"

namespace kivo::protocol {

class Uci {
public:
    explicit Uci(Session& s) : s_(s) {}
    // One line of input; false after quit.
    bool handle(std::string_view line);
    // The input has ended: as quit, a running search is answered first.
    void finish() { s_.stopSearch(); }

private:
    void identify();
    void setOption(const std::vector<std::string_view>& w);
    void position(const std::vector<std::string_view>& w);
    struct GoRequest;
    GoRequest parseGo(const std::vector<std::string_view>& w, bool white);
    void go(const std::vector<std::string_view>& w);
    void perft(int depth);
    std::string infoLine(const Iteration& it, bool whiteToMove) const;

    Session& s_;
    // The move the engine answered and where it stands in the game, to tell
    // the engine's own moves in the GUI's next move list.
    size_t ownAt_ = 0;
    std::string ownMove_;
};

}  // namespace kivo::protocol
