/*
 * Runs one UCI command per line against the session: it sets options, rebuilds or extends the
 * game, starts searches and prints the replies. Commands that change the game or the options stop
 * the running search first, so its bestmove goes out before they take effect, while isready and
 * uci are answered with the search still going. A search reports through the two handlers that go
 * passes on; the last one notes the engine's move and its index, and the next position command
 * uses that note to mark the move as the engine's own.
 */
#include "core/protocol/uci.h"

#include <algorithm>
#include <cctype>

#include "core/protocol/line_reader.h"

namespace kivo::protocol {

namespace {

// position compares the result character by character with moveText, so "E7E8Q" has to become
// "e7e8q" first.
std::string lowerMove(std::string_view w) {
    std::string m(w);
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return m;
}

// These words end a searchmoves list. A new go keyword must be added here too, or it would be
// taken for one of the listed moves.
bool isGoWord(std::string_view w) {
    for (const char* k : {"searchmoves", "ponder", "wtime", "btime", "winc", "binc", "movestogo", "depth", "nodes",
                          "mate", "movetime", "infinite", "perft"})
        if (w == k) return true;
    return false;
}

}  // namespace

bool Uci::handle(std::string_view line) {
    const std::vector<std::string_view> w = splitWords(line);
    if (w.empty()) return true;
    const std::string_view c = w[0];
    if (c == "quit") {
        s_.stopSearch();  // as Stockfish: the running search still answers
        return false;
    }
    if (c == "isready") {
        s_.out.line("readyok");
    } else if (c == "stop") {
        s_.stopSearch();
    } else if (c == "ponderhit") {
        // go ponder was started as an infinite search, without a deadline, so no new search is
        // started here.
        s_.searcher.release();
    } else if (c == "debug" || c == "register") {
        // nothing to switch, nothing to register
    } else if (c == "uci") {
        identify();
    } else if (c == "setoption") {
        s_.stopSearch();
        setOption(w);
    } else if (c == "ucinewgame") {
        s_.stopSearch();
        s_.newGame();
        // Otherwise the same move at the same index of the next game would pass for the engine's
        // own.
        ownMove_.clear();
    } else if (c == "position") {
        s_.stopSearch();
        position(w);
    } else if (c == "go") {
        s_.stopSearch();
        go(w);
    } else {
        s_.out.line("info string unknown command: " + printable(line));
    }
    return true;
}

void Uci::identify() {
    s_.out.line("id name " + s_.name);
    s_.out.line("id author Velbrand");
    // The defaults shown are the present values, so a second uci after setoption shows the changed
    // ones. The ranges must match those Session::setOption checks.
    s_.out.line("option name Level type spin default " + std::to_string(s_.options.level) + " min 1 max " +
                std::to_string(s_.rules.maxLevel));
    s_.out.line("option name Seed type spin default -1 min -1 max 2147483647");
    s_.out.line("option name Threads type spin default " + std::to_string(s_.options.threads) + " min 1 max 64");
    s_.out.line("option name Hash type spin default " + std::to_string(s_.options.hashMb) + " min 0 max 4096");
    s_.out.line("option name UCI_Variant type combo default " + s_.variant + " var " + s_.variant);
    s_.out.line("uciok");
}

// Names and values may have several words, which are joined with single spaces. The first "value"
// ends the name; a later one belongs to the value.
void Uci::setOption(const std::vector<std::string_view>& w) {
    // setoption name <id...> [value <x...>]
    std::string name, value;
    bool inValue = false;
    for (size_t i = 1; i < w.size(); ++i) {
        if (i == 1 && w[i] == "name") continue;
        if (!inValue && w[i] == "value") {
            inValue = true;
            continue;
        }
        std::string& to = inValue ? value : name;
        if (!to.empty()) to += ' ';
        to += w[i];
    }
    std::string error;
    // The size is tested before w[1] is read.
    if (name.empty() || w.size() < 3 || w[1] != "name") {
        s_.out.line("info string setoption needs: setoption name NAME [value VALUE]");
    } else if (!s_.setOption(name, value, error)) {
        s_.out.line("info string " + printable(error));
    }
}

// Keeps the game when the new list merely extends it, so the state carried from move to move
// survives; otherwise the game is set up again from the FEN and the whole list is replayed.
void Uci::position(const std::vector<std::string_view>& w) {
    // position startpos | fen FEN... [moves M...]
    size_t i = 1;
    std::string fen;
    if (i < w.size() && w[i] == "startpos") {
        fen = startFen(s_.rules);
        ++i;
    } else if (i < w.size() && w[i] == "fen") {
        for (++i; i < w.size() && w[i] != "moves"; ++i) fen += (fen.empty() ? "" : " ") + std::string(w[i]);
    } else {
        s_.out.line("info string position needs startpos or fen; the start position is used");
        s_.newGame();
        return;
    }
    std::vector<std::string> moves;
    if (i < w.size() && w[i] == "moves")
        for (++i; i < w.size(); ++i) moves.push_back(lowerMove(w[i]));

    EngineGame& e = s_.game;
    chess::Board start;
    std::string error;
    // The text is read into a board first, so that the comparison below is between two FENs
    // written by the same function and not between spellings of the GUI.
    if (!chess::readFen(fen, e.ruleset, start, error)) {
        s_.out.line("info string illegal position (" + printable(error) + "); the start position is used");
        s_.newGame();
        return;
    }
    // The same game going on keeps its state; another one starts afresh.
    size_t same = 0;
    if (chess::fen(start) == chess::fen(e.start) && e.moves.size() <= moves.size()) {
        while (same < e.moves.size() && chess::moveText(e.moves[same]) == moves[same]) ++same;
    }
    // With e2e4 e7e5 in the game, the list e2e4 e7e5 g1f3 gives same = 2 and just g1f3 is played.
    // The list e2e4 c7c5 gives same = 1, so the game starts afresh and both moves are played. A
    // list shorter than the game, as after a take-back, also starts afresh.
    if (same != e.moves.size() || chess::fen(start) != chess::fen(e.start)) {
        newGameFromFen(e, fen, error);
        same = 0;
    }
    for (size_t k = same; k < moves.size(); ++k) {
        // Index and text must both match. If the engine answered e7e5 after e2e4, ownAt_ is 1 and
        // the second move of the list is its own.
        const bool own = k == ownAt_ && moves[k] == ownMove_;
        if (!playMove(e, moves[k], own)) {
            s_.out.line("info string illegal move " + printable(moves[k]) + "; the moves from it on are ignored");
            // The moves before the illegal one stay played.
            break;
        }
    }
}

// What a go command asks for.
struct Uci::GoRequest {
    TimeControl tc;
    // 0 means not given.
    long long depth = 0, nodes = 0, mate = 0;
    bool infinite = false, perft = false;
    std::vector<Move> searchMoves;
};

// The words of a go command; a word it does not know is answered with an
// info string and passed over.
Uci::GoRequest Uci::parseGo(const std::vector<std::string_view>& w, bool white) {
    GoRequest r;
    long long v = 0;
    for (size_t i = 1; i < w.size(); ++i) {
        const std::string_view k = w[i];
        // v holds this word's number only when valued is true.
        const bool valued = i + 1 < w.size() && wholeNumber(w[i + 1], v);
        if (k == "infinite" || k == "ponder") {
            r.infinite = true;
        } else if (k == "searchmoves") {
            // Stops with i on the last listed move, so the outer loop goes on with the keyword
            // after it.
            for (; i + 1 < w.size() && !isGoWord(w[i + 1]); ++i) {
                chess::StdMove m;
                if (chess::findMove(s_.game.board, s_.game.ruleset, lowerMove(w[i + 1]), m))
                    r.searchMoves.push_back(programMove(m));
            }
        } else if (!valued) {
            s_.out.line("info string go: " + printable(k) + " is not understood here");
        } else {
            // The number is consumed with its word even when no branch below uses it, as with
            // btime when White is to move.
            ++i;
            if ((k == "wtime" || k == "btime") && (k == "wtime") == white) {
                r.tc.clock = true;
                r.tc.remainingMs = v;
            } else if ((k == "winc" || k == "binc") && (k == "winc") == white) {
                r.tc.incrementMs = std::max(0LL, v);
            } else if (k == "movestogo") {
                r.tc.movesToGo = static_cast<int>(std::clamp(v, 0LL, 1000LL));
            } else if (k == "movetime") {
                // A negative time becomes 0, because below 0 stands for no fixed time.
                r.tc.moveTimeMs = std::max(0LL, v);
            } else if (k == "depth") {
                r.depth = std::clamp(v, 1LL, static_cast<long long>(MaxSearchDepth));
            } else if (k == "nodes") {
                r.nodes = std::max(1LL, v);
            } else if (k == "mate") {
                // go doubles this into plies, so half the largest depth keeps the product in
                // range.
                r.mate = std::clamp(v, 1LL, static_cast<long long>(MaxSearchDepth / 2));
            } else if (k == "perft") {
                r.perft = true;
                // Left unclamped, so that perft can report a depth outside its range.
                r.depth = v;
            }
        }
    }
    return r;
}

void Uci::go(const std::vector<std::string_view>& w) {
    EngineGame& e = s_.game;
    const bool white = e.board.whiteToMove;
    GoRequest r = parseGo(w, white);
    if (r.perft) return perft(static_cast<int>(r.depth));
    // startSearch needs a legal move, so a finished game is answered here.
    if (legalMoves(e).empty()) {
        // mated or stalemated: nothing to search
        const bool mated = chess::inCheck(e.board, white);
        s_.out.line(mated ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
        s_.out.line("bestmove 0000");
        return;
    }
    // Mate in N takes at most 2N - 1 plies, so mate 3 searches 6 deep. A depth given as well takes
    // precedence.
    if (r.depth == 0 && r.mate > 0) r.depth = 2 * r.mate;
    s_.startSearch(
        s_.options.level, static_cast<int>(r.depth), r.infinite, r.tc, static_cast<uint64_t>(r.nodes),
        std::move(r.searchMoves), [this, white](const Iteration& it) { s_.out.line(infoLine(it, white)); },
        [this, white](const Iteration& it) {
            s_.out.line(infoLine(it, white));  // the last word before the move
            // This is the index the answer will have in the GUI's next list. The move is not
            // played here; it comes back with the next position command. Both fields are set
            // before bestmove goes out, as the GUI may reply at once.
            ownAt_ = s_.game.moves.size();
            ownMove_ = chess::moveText(it.move);
            s_.out.line("bestmove " + ownMove_);
        });
}

std::string Uci::infoLine(const Iteration& it, bool whiteToMove) const {
    // The mate count goes out as it stands, while the score is turned to the mover's view.
    std::string score = it.mate != 0 ? "mate " + std::to_string(it.mate)
                                     : "cp " + std::to_string(scoreForMover(it, whiteToMove));
    // Counting at least 1 ms avoids a division by zero; 50000 nodes in 20 ms give 2500000.
    const long long nps = static_cast<long long>(it.nodes * 1000 / static_cast<uint64_t>(std::max(1LL, it.ms)));
    return "info depth " + std::to_string(it.depth) + " score " + score + " nodes " + std::to_string(it.nodes) +
           " nps " + std::to_string(nps) + " time " + std::to_string(it.ms) + " pv " + chess::moveText(it.move);
}

// Counts on the calling thread, so no further command is handled until the total is out.
void Uci::perft(int depth) {
    const int MostPerft = std::min(6, s_.limits.maxDepth);
    if (depth < 1 || depth > MostPerft) {
        s_.out.line("info string go perft takes a depth from 1 to " + std::to_string(MostPerft));
        return;
    }
    const EngineGame& e = s_.game;
    uint64_t total = 0;
    for (const chess::StdMove& m : legalMoves(e)) {
        // Each root move is made on a fresh copy, so nothing has to be taken back and the game
        // itself stays as it is.
        chess::Board after = e.board;
        chess::makeMove(after, m);
        const uint64_t n = chess::perft(after, e.ruleset, depth - 1);
        total += n;
        s_.out.line(chess::moveText(m) + ": " + std::to_string(n));
    }
    s_.out.line("");
    s_.out.line("Nodes searched: " + std::to_string(total));
    s_.out.line("");
}

}  // namespace kivo::protocol
