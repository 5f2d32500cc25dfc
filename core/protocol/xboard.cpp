/*
 * Runs one XBoard command per line, tried first in handle, then in playCommand and at last in
 * boardCommand. Side, force mode, analysis and clocks are kept here, while the board lives in the
 * session. Searches start in two places: thinkIfOnMove, whose answer is played in the game and
 * printed, and analyse, which runs without a deadline and plays nothing. Commands that change the
 * board or the sides abort the running search first, so a late answer cannot be played on the new
 * position.
 */
#include "core/protocol/xboard.h"

#include <algorithm>
#include <cctype>

#include "core/protocol/line_reader.h"

namespace kivo::protocol {

namespace {

// "5", "0:30" or "1:30": minutes, or minutes and seconds, in ms.
bool baseTime(std::string_view text, long long& ms) {
    const size_t colon = text.find(':');
    long long minutes = 0, seconds = 0;
    if (colon == std::string_view::npos) {
        if (!wholeNumber(text, minutes)) return false;
    } else if (!wholeNumber(text.substr(0, colon), minutes) || !wholeNumber(text.substr(colon + 1), seconds)) {
        return false;
    }
    // "1:30" gives 90 * 1000 = 90000 and "5" gives 300000. ms is written even when a negative part
    // makes the result false, so it counts only on true.
    ms = (minutes * 60 + seconds) * 1000;
    return minutes >= 0 && seconds >= 0;
}

// Lines the protocol ignores or this engine has no use for.
bool ignored(std::string_view c) {
    // These words are swallowed before playCommand and boardCommand are asked, so a command that
    // gets a handler there must leave this list.
    for (const char* k : {"xboard", "accepted", "rejected", "random", "draw", "hint", "bk", "hard", "easy",
                          "computer", "name", "rating", "ics", ".", "otim", "exclude", "include"})
        if (c == k) return true;
    return false;
}

// What a move looks like in coordinate notation (squares of a board up to
// 8x8, perhaps a piece letter).
bool looksLikeMove(std::string_view w) {
    auto square = [&](size_t i) { return w[i] >= 'a' && w[i] <= 'h' && w[i + 1] >= '1' && w[i + 1] <= '8'; };
    // The length test has to come first, since square reads up to w[3]. A fifth character, as in
    // b7b8q, is not checked here; playMove decides about it.
    return (w.size() == 4 || w.size() == 5) && square(0) && square(2);
}

}  // namespace

bool XBoard::handle(std::string_view line) {
    const std::vector<std::string_view> w = splitWords(line);
    if (w.empty()) return true;
    const std::string_view c = w[0];
    long long v = 0;
    if (c == "quit") {
        // Unlike UCI's quit, no move is sent for a search cut short.
        s_.abortSearch();
        return false;
    }
    if (c == "ping") {
        // answered once every command before it is done: the engine's own
        // move first; an analysis goes on
        if (thinking_) s_.searcher.wait();
        s_.out.line("pong" + std::string(w.size() > 1 ? " " + printable(w[1]) : ""));
    } else if (c == "protover") {
        features();
    } else if (ignored(c)) {
        // nothing to do
    } else if (c == "post" || c == "nopost") {
        post_ = c == "post";
    } else if (c == "?") {
        // An analysis is left running; the command concerns the engine's own move.
        if (thinking_) s_.stopSearch();
    } else if (c == "time") {
        // The GUI sends hundredths of a second: time 6000 is 60000 ms.
        if (w.size() > 1 && wholeNumber(w[1], v)) engineTimeMs_ = v * 10;
    } else if (c == "option") {
        // Takes the rest of the raw line, not the split words, so spaces inside a value are kept.
        // 6 is the length of "option".
        option(line.substr(line.find("option") + 6));
    } else if ((c == "memory" || c == "cores") && w.size() > 1) {
        std::string error;
        if (!s_.setOption(c == "memory" ? "Hash" : "Threads", w[1], error))
            s_.out.line("Error (" + printable(error) + "): " + printable(line));
    } else if (!playCommand(c) && !boardCommand(w, line)) {
        s_.out.line("Error (unknown command): " + printable(line));
    }
    return true;
}

// Who plays what, and when the engine thinks; false for another command.
bool XBoard::playCommand(std::string_view c) {
    if (c == "new") {
        // Aborted, not stopped: an answer would play its move in the game that is being replaced.
        s_.abortSearch();
        s_.newGame();
        force_ = false;
        engine_ = Side::Black;
        sdLevel_ = 0;
        // Must be cleared before analyse, which does nothing on a refused position.
        badPosition_ = false;
        if (analysing_) analyse();
    } else if (c == "force" || c == "result") {
        s_.abortSearch();
        // Force mode lasts until new, go or playother.
        force_ = true;
    } else if (c == "go" || c == "playother") {
        s_.abortSearch();
        force_ = false;
        // go gives the engine the side to move, playother the other one: with White to move, go
        // makes it White and playother Black. So after playother it has to wait for a move.
        const bool engineWhite = s_.game.board.whiteToMove == (c == "go");
        engine_ = engineWhite ? Side::White : Side::Black;
        if (c == "go") thinkIfOnMove();
    } else if (c == "white" || c == "black") {
        s_.abortSearch();
        // The command names the user's side, so the engine gets the opposite one. It does not
        // start to think here.
        engine_ = c == "white" ? Side::Black : Side::White;
    } else if (c == "analyze") {
        s_.abortSearch();
        analysing_ = true;
        analyse();
    } else if (c == "exit") {
        // Outside analysis an exit leaves the engine's own search alone.
        if (analysing_) s_.abortSearch();
        analysing_ = false;
    } else {
        return false;
    }
    return true;
}

// The board and the clocks: the variant, moves, positions, take-backs and
// the time control; false for another command.
bool XBoard::boardCommand(const std::vector<std::string_view>& w, std::string_view line) {
    const std::string_view c = w[0];
    if (c == "variant") {
        variant(w.size() > 1 ? w[1] : "");
    } else if (c == "level" || c == "st" || c == "sd") {
        timeControl(w, line);
    } else if (c == "usermove") {
        if (w.size() < 2) {
            s_.out.line("Error (too few parameters): usermove");
        } else {
            userMove(w[1]);
        }
    } else if (looksLikeMove(c) && w.size() == 1) {
        userMove(c);
    } else if (c == "setboard") {
        s_.abortSearch();
        std::string error;
        const std::string fen(line.substr(line.find("setboard") + 8));
        // A refused setboard blocks moves and searches until a setboard is accepted or new
        // arrives.
        badPosition_ = !newGameFromFen(s_.game, fen, error);
        if (badPosition_) s_.out.line("tellusererror Illegal position");
        if (analysing_) analyse();
    } else if (c == "undo" || c == "remove") {
        s_.abortSearch();
        const int back = c == "undo" ? 1 : 2;
        // Checked before the loop, so remove takes back two moves or none.
        if (static_cast<int>(s_.game.moves.size()) < back) {
            s_.out.line("Error (command not legal now): " + std::string(c));
        } else {
            // The engine does not start to think after a take-back; it waits for a move or go.
            for (int i = 0; i < back; ++i) takeBack(s_.game);
        }
        if (analysing_) analyse();
    } else {
        return false;
    }
    return true;
}

void XBoard::features() {
    const std::string variants = s_.rules.boardSide == 8 ? "normal" : s_.variant;
    // done=0 asks the GUI to wait for the rest of the features, and done=1 at the end releases it.
    s_.out.line("feature done=0");
    s_.out.line("feature myname=\"" + s_.name + "\" ping=1 setboard=1 playother=1 usermove=1 time=1 draw=0 "
                "sigint=0 sigterm=0 reuse=1 analyze=1 colors=0 name=0 nps=0 memory=1 smp=1 variants=\"" +
                variants + "\"");
    s_.out.line("feature option=\"Level -spin " + std::to_string(s_.options.level) + " 1 " +
                std::to_string(s_.rules.maxLevel) + "\"");
    s_.out.line("feature option=\"Seed -spin -1 -1 2147483647\"");
    s_.out.line("feature done=1");
}

std::string XBoard::setupCommand() const {
    // the pieces the GUI is to use, in its order of kinds (P N B R Q, the
    // fairy pieces, K), a dot for one the variant does not have
    const chess::Ruleset& r = s_.game.ruleset;
    std::string white;
    // The index into " PNBRQ" needs the kinds Pawn to Queen to be 1 to 5, in this order. A variant
    // without bishops gives PN.RQKpn.rqk.
    for (int k : {chess::Pawn, chess::Knight, chess::Bishop, chess::Rook, chess::Queen})
        white += r.hasKind[k] ? " PNBRQ"[k] : '.';
    white += 'K';
    std::string black = white;
    for (char& ch : black) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string size = std::to_string(s_.rules.boardSide);
    return "setup (" + white + black + ") " + size + "x" + size + "+0_fairy " + startFen(s_.rules);
}

void XBoard::variant(std::string_view name) {
    s_.abortSearch();
    // The 8x8 game goes by the protocol's name "normal", another board size by the session's
    // variant name.
    const bool ours = s_.rules.boardSide == 8 ? name == "normal" : name == s_.variant;
    if (!ours) {
        s_.out.line("Error (unsupported variant): " + printable(name));
        return;
    }
    if (s_.rules.boardSide != 8) s_.out.line(setupCommand());
    // Sets up the start position but keeps the engine's side and force mode as they were.
    s_.newGame();
}

void XBoard::timeControl(const std::vector<std::string_view>& w, std::string_view line) {
    long long a = 0, b = 0, c = 0;
    // sd picks a level, not a depth: the searches below pass depth 0 and let this level decide. It
    // holds until new.
    if (w[0] == "sd" && w.size() == 2 && wholeNumber(w[1], a)) {
        // the level whose depth that is
        sdLevel_ = static_cast<int>(std::clamp<long long>(a, 1, s_.rules.maxLevel));
    } else if (w[0] == "st" && w.size() == 2 && wholeNumber(w[1], a)) {
        moveTimeMs_ = std::max(0LL, a) * 1000;
        clockControl_ = false;
    } else if (w[0] == "level" && w.size() == 4 && wholeNumber(w[1], a) && baseTime(w[2], b) &&
               (wholeNumber(w[3], c) || w[3].find('.') != std::string_view::npos)) {
        // level 40 5 12 means 40 moves in 300000 ms with 12000 ms added per move.
        movesPerSession_ = static_cast<int>(std::max(0LL, a));
        incrementMs_ = std::max(0LL, c) * 1000;
        // The base time stands in for the clock until the first time command.
        engineTimeMs_ = b;
        clockControl_ = true;
        // A fixed time left from st would win over the clock in moveDeadlineMs.
        moveTimeMs_ = -1;
    } else {
        s_.out.line("Error (bad parameters): " + printable(line));
    }
}

TimeControl XBoard::timeForMove() const {
    TimeControl tc;
    tc.moveTimeMs = moveTimeMs_;
    if (clockControl_) {
        tc.clock = true;
        tc.remainingMs = engineTimeMs_;
        tc.incrementMs = incrementMs_;
        if (movesPerSession_ > 0) {
            // fullMove counts from 1. With 40 moves per session, move 39 gives played = 38 and 2
            // to go, and move 41 starts the next session with 40 to go.
            const int played = (s_.game.board.fullMove - 1) % movesPerSession_;
            tc.movesToGo = movesPerSession_ - played;
        }
    }
    return tc;
}

bool XBoard::engineOnMove() const {
    return !force_ && engine_ == (s_.game.board.whiteToMove ? Side::White : Side::Black);
}

void XBoard::userMove(std::string_view text) {
    s_.abortSearch();
    std::string move(text);
    for (char& ch : move) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // After a refused setboard the move is not even tried, as the board is not the one the GUI
    // shows.
    if (badPosition_ || !playMove(s_.game, move, false)) {
        s_.out.line("Illegal move: " + printable(text));
        return;
    }
    if (analysing_) {
        analyse();
        return;
    }
    thinkIfOnMove();
}

void XBoard::thinkIfOnMove() {
    if (badPosition_ || analysing_ || !engineOnMove()) return;
    // A finished game gets its result line in place of a search, which would need a legal move.
    const std::string end = gameEnd(s_.game);
    if (!end.empty()) {
        s_.out.line(end);
        return;
    }
    const bool white = s_.game.board.whiteToMove;
    // Set before the search starts, because the completion handler clears it and may run early.
    thinking_ = true;
    s_.startSearch(
        sdLevel_ > 0 ? sdLevel_ : s_.options.level, 0, false, timeForMove(), 0, {},
        [this, white](const Iteration& it) {
            // post_ is read at each iteration, so post and nopost also act on a running search.
            if (post_) s_.out.line(thinkingLine(it, white));
        },
        [this](const Iteration& it) {
            // Played before it is announced, so the user's reply meets a board that has the
            // engine's move on it.
            playMove(s_.game, it.move, true);
            s_.out.line("move " + chess::moveText(it.move));
            const std::string end = gameEnd(s_.game);
            if (!end.empty()) s_.out.line(end);
            // Cleared after the lines are out, so a ping that arrives meanwhile still waits for
            // them.
            thinking_ = false;
        });
}

void XBoard::analyse() {
    s_.abortSearch();
    // Keeps ping from waiting for a search without an end, and "?" from stopping it.
    thinking_ = false;
    if (badPosition_ || legalMoves(s_.game).empty()) return;
    const bool white = s_.game.board.whiteToMove;
    // The lines go out whatever post_ says, and the empty last handler plays no move.
    s_.startSearch(
        sdLevel_ > 0 ? sdLevel_ : s_.options.level, 0, true, TimeControl{}, 0, {},
        [this, white](const Iteration& it) { s_.out.line(thinkingLine(it, white)); },
        [](const Iteration&) {});
}

std::string XBoard::thinkingLine(const Iteration& it, bool whiteToMove) const {
    // a mate in N is 100000 + N, being mated in N -100000 - N
    const int score =
        it.mate > 0 ? 100000 + it.mate : it.mate < 0 ? -100000 + it.mate : scoreForMover(it, whiteToMove);
    // Time goes out in hundredths of a second: 1234 ms is 123.
    return std::to_string(it.depth) + " " + std::to_string(score) + " " + std::to_string(it.ms / 10) + " " +
           std::to_string(it.nodes) + " " + chess::moveText(it.move);
}

void XBoard::option(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Splits at the first '=', so the value may hold others. Spaces around it are not removed:
    // "Level = 5" looks for an option named "Level " and is refused.
    const size_t eq = text.find('=');
    std::string error;
    if (eq == std::string_view::npos || !s_.setOption(text.substr(0, eq), text.substr(eq + 1), error))
        s_.out.line("Error (bad option): " + printable(text));
}

}  // namespace kivo::protocol
