#include "core/record/pgn.h"

#include <vector>

#include "core/record/standard_chess.h"
#include "platform/text.h"

namespace kivo {
namespace {

using namespace chess;

// The move in coordinate form: from, to, and the piece a pawn became.
std::string coordinates(const Position& before, const VariantRules& r, const PlayedMove& pm) {
    const Move m = pm.move;
    std::string s = squareName(m.fromFile - 1, m.fromRank - 1) + squareName(m.toFile - 1, m.toRank - 1);
    const Kind placed = kindOf(pm.placed(), r);
    if (kindOf(before.at(m.fromFile, m.fromRank), r) == Pawn && placed != Pawn && placed != None)
        s += "?pnbrqk"[placed];
    return s;
}

const StdMove* matching(const std::vector<StdMove>& legal, const PlayedMove& pm, Kind placed) {
    for (const StdMove& s : legal) {
        if (s.fromFile == pm.move.fromFile - 1 && s.fromRank == pm.move.fromRank - 1 &&
            s.toFile == pm.move.toFile - 1 && s.toRank == pm.move.toRank - 1 &&
            (s.promotion == None || s.promotion == placed))
            return &s;
    }
    return nullptr;
}

// How the program ended the game: a fallen flag, the score test's verdict
// (a king lost in the line), or ESC.
const char* programResult(const GameState& g) {
    if (g.settings.timeLimitOn) {
        if (long{g.clocks.whiteClock.minutes} >= long{g.settings.whiteLimit}) return "0-1";
        if (long{g.clocks.blackClock.minutes} >= long{g.settings.blackLimit}) return "1-0";
    }
    if (g.previousScore > KingLostScore) return "1-0";
    if (g.previousScore < -KingLostScore) return "0-1";
    return "*";
}

std::string upper(const char* s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

std::string tag(const char* name, const std::string& value) {
    std::string v;
    for (char c : value) {
        if (c == '"' || c == '\\') v += '\\';
        v += c;
    }
    return std::string("[") + name + " \"" + v + "\"]\n";
}

// A comment right after another one joins it ("{a; b}"): some readers
// (chess.js) take no two comments in a row.
void addComment(std::vector<std::string>& words, const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!words.empty() && words.back().back() == '}') {
        words.back().back() = ';';
    } else {
        parts.front() = "{" + parts.front();
    }
    parts.back() += "}";
    words.insert(words.end(), parts.begin(), parts.end());
}

}  // namespace

std::string gamePgn(const GameState& g, std::string_view date) {
    const VariantRules& r = *g.rules;
    const Ruleset rules = rulesetOf(r);
    const Board start = boardOf(g.startPosition, r, rules, g.gameStartWhite);
    Board board = start;
    const Position* before = &g.startPosition;  // the board before the move at hand

    std::vector<std::string> words;
    if (r.pgnVariantNote) addComment(words, r.pgnVariantNote);
    const bool timeControlEqual = g.settings.whiteLimit == g.settings.blackLimit;
    if (g.settings.timeLimitOn && !timeControlEqual)
        addComment(words, "time limits: White " + std::to_string(g.settings.whiteLimit) + " minutes, Black " +
                              std::to_string(g.settings.blackLimit) + " minutes");

    // A start position that chess does not allow (typed in): every move goes
    // into the comment, and the comment says why. A FEN that readers refuse
    // stays out of the tags and is given there too.
    const std::string startFault = outsideTheRules(start);
    const bool fenTag = (r.boardSide != 8 || !r.hasFixedStartPosition) && (startFault.empty() || fenReadable(start));
    if (!startFault.empty())
        addComment(words, "the start position" + (fenTag ? std::string() : " " + fen(start)) +
                              " is outside the rules of chess: " + startFault);

    std::string standardEnd;  // mate or stalemate by standard rules
    bool inRules = startFault.empty();
    auto checkEnd = [&] {
        if (!legalMoves(board, rules).empty()) return;
        standardEnd = !inCheck(board, board.whiteToMove) ? "1/2-1/2" : board.whiteToMove ? "0-1" : "1-0";
        inRules = false;
    };
    if (inRules) checkEnd();
    std::vector<std::string> outside;
    bool first = true;
    for (const PlayedMove& pm : g.playedMoves) {
        if (inRules) {
            const std::vector<StdMove> legal = legalMoves(board, rules);
            const StdMove* m = matching(legal, pm, kindOf(pm.placed(), r));
            if (m) {
                // a move number stays on the line of its move
                std::string word;
                if (board.whiteToMove || first)
                    word = std::to_string(board.fullMove) + (board.whiteToMove ? ". " : "... ");
                words.push_back(word + san(board, *m, rules));
                makeMove(board, *m);
                first = false;
                before = &pm.after;
                checkEnd();
                continue;
            }
            inRules = false;
        }
        outside.push_back(coordinates(*before, r, pm));
        before = &pm.after;
    }
    if (!outside.empty()) {
        std::string text = "moves outside the rules:";
        for (const std::string& c : outside) text += ' ' + c;
        addComment(words, text);
    }
    const std::string result = !standardEnd.empty()                       ? standardEnd
                               : !outside.empty() || !startFault.empty() ? "*"
                                                                          : programResult(g);
    words.push_back(result);

    const std::string program = upper(r.programName);
    auto player = [&](bool white) {
        // Both sides are the keyboard's in the two-player mode and the
        // computer's in autoplay; otherwise the keyboard plays chosenHumanSide.
        const bool human = g.settings.bothSidesSame ? g.settings.chosenHumanSide == g.gameStartWhite
                                                    : g.settings.chosenHumanSide == white;
        return human ? std::string("Human") : program + " level " + std::to_string(g.settings.level);
    };
    std::string out;
    out += tag("Event", program);
    out += tag("Site", "?");
    out += tag("Date", std::string(date));
    out += tag("Round", std::to_string(g.gameNumber));
    out += tag("White", player(true));
    out += tag("Black", player(false));
    out += tag("Result", result);
    if (r.pgnVariant) out += tag("Variant", r.pgnVariant);
    if (g.settings.timeLimitOn)
        out += tag("TimeControl", timeControlEqual ? std::to_string(g.settings.whiteLimit * 60) : "?");
    if (fenTag) {
        out += tag("SetUp", "1");
        out += tag("FEN", fen(start));
    }
    out += '\n';
    out += wrapWords(words, 79);  // PGN lines of at most 79 characters
    out += '\n';
    return out;
}

void keepGame(GameState& g) {
    Platform* p = g.platform;
    if (!p || !p->run.keepGame) return;
    p->run.keepGame(*p, gamePgn(g, p->run.gameDate));
}

}  // namespace kivo
