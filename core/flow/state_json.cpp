// The --state line: the game's variables as one JSON object.
#include <string>

#include "core/flow/flow.h"

namespace kivo {

namespace {

// Builds one JSON object by appending to out, which starts with the opening brace; the caller
// appends the closing one. Every member must begin with key(), since that is where the separating
// comma comes from.
struct JsonWriter {
    std::string out = "{";
    bool first = true;

    // Writes the name unescaped, so names must be plain literals without quotes or backslashes.
    // The first call writes no comma, each later one does.
    void key(const char* k) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += k;
        out += "\":";
    }
    void num(const char* k, long v) {
        key(k);
        out += std::to_string(v);
    }
    void flag(const char* k, bool v) {
        key(k);
        out += v ? "true" : "false";
    }
    void str(const char* k, const std::string& s) {
        key(k);
        out += '"';
        for (char c : s) {
            // Unsigned, so that a byte above 0x7f does not turn negative where char is signed and
            // index hex below its start.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20 || u >= 0x7f) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
        out += '"';
    }
    // An object of named numbers: {"a":1,"b":2}
    void object(const char* k, std::initializer_list<std::pair<const char*, long>> fields) {
        key(k);
        out += '{';
        // The nested object needs its own comma flag, because key() has already cleared the outer
        // one.
        bool firstField = true;
        for (const auto& [name, v] : fields) {
            if (!firstField) out += ',';
            firstField = false;
            out += '"';
            out += name;
            out += "\":";
            out += std::to_string(v);
        }
        out += '}';
    }
};

}  // namespace

// Only reads the state, so it can serve after each game, at program exit and when an ExitRequest
// cuts the run short. Members appear in the order of the calls below.
std::string stateJson(const GameState& g) {
    const int n = g.rules->boardSide;
    JsonWriter w;
    w.key("program");
    w.out += '"';
    w.out += g.rules->programName;
    w.out += '"';
    w.key("squares");
    w.out += '[';
    // The outer array runs over files and the inner one over ranks, both shifted down by one:
    // squares[4][0] is file 5, rank 1. Values are the signed piece codes, negative for Black.
    for (int file = 1; file <= n; ++file) {
        if (file > 1) w.out += ',';
        w.out += '[';
        for (int rank = 1; rank <= n; ++rank) {
            if (rank > 1) w.out += ',';
            w.out += std::to_string(g.position.at(file, rank));
        }
        w.out += ']';
    }
    w.out += ']';
    // This score belongs to the position, while lastScore further down is what the computer's
    // latest search returned.
    w.num("score", g.position.score);
    w.flag("sideToMove", g.sideToMove);
    w.flag("humanSide", g.humanSide);
    w.num("halfMoveCount", g.halfMoveCount);
    w.num("level", g.settings.level);
    w.num("searchDepth", g.searchDepth);
    w.num("lastScore", g.lastScore);
    w.num("previousScore", g.previousScore);
    w.flag("gameOver", g.gameOver);
    w.object("lastMove", {{"fromRank", g.lastMove.fromRank},
                          {"fromFile", g.lastMove.fromFile},
                          {"toRank", g.lastMove.toRank},
                          {"toFile", g.lastMove.toFile}});
    w.object("whiteKingSquare", {{"file", g.whiteKingSquare.file}, {"rank", g.whiteKingSquare.rank}});
    w.object("blackKingSquare", {{"file", g.blackKingSquare.file}, {"rank", g.blackKingSquare.rank}});
    w.str("gameRecord", g.gameRecord);
    w.object("whiteClock", {{"minutes", g.clocks.whiteClock.minutes}, {"seconds", g.clocks.whiteClock.seconds}});
    w.object("blackClock", {{"minutes", g.clocks.blackClock.minutes}, {"seconds", g.clocks.blackClock.seconds}});
    w.flag("timeLimitOn", g.settings.timeLimitOn);
    w.num("whiteLimit", g.settings.whiteLimit);
    w.num("blackLimit", g.settings.blackLimit);
    w.flag("soundOn", g.settings.soundOn);
    w.out += '}';
    return w.out;
}

}  // namespace kivo
