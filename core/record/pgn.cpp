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

PgnGame::PgnGame(const GameState& g)
    : rules_(rulesetOf(*g.rules)), start_(boardOf(g.startPosition, *g.rules, rules_, g.gameStartWhite)),
      board_(start_) {
    const VariantRules& r = *g.rules;
    if (r.pgnVariantNote) addComment(words_, r.pgnVariantNote);
    if (g.settings.timeLimitOn && g.settings.whiteLimit != g.settings.blackLimit)
        addComment(words_, "time limits: White " + std::to_string(g.settings.whiteLimit) + " minutes, Black " +
                               std::to_string(g.settings.blackLimit) + " minutes");
    // A start position that chess does not allow (typed in): every move goes
    // into the comment, and the comment says why. A FEN that readers refuse
    // stays out of the tags and is given there too.
    startFault_ = outsideTheRules(start_);
    fenTag_ = (r.boardSide != 8 || !r.hasFixedStartPosition) && (startFault_.empty() || fenReadable(start_));
    if (!startFault_.empty())
        addComment(words_, "the start position" + (fenTag_ ? std::string() : " " + fen(start_)) +
                               " is outside the rules of chess: " + startFault_);
    inRules_ = startFault_.empty();
    if (inRules_) checkEnd();
}

// A mate or stalemate by standard rules ends what the rules can say.
void PgnGame::checkEnd() {
    if (!legalMoves(board_, rules_).empty()) return;
    standardEnd_ = !inCheck(board_, board_.whiteToMove) ? "1/2-1/2" : board_.whiteToMove ? "0-1" : "1-0";
    inRules_ = false;
}

void PgnGame::update(const GameState& g) {
    const VariantRules& r = *g.rules;
    for (; taken_ < g.playedMoves.size(); ++taken_) {
        const PlayedMove& pm = g.playedMoves[taken_];
        const Position& before = taken_ == 0 ? g.startPosition : g.playedMoves[taken_ - 1].after;
        if (inRules_) {
            const std::vector<StdMove> legal = legalMoves(board_, rules_);
            if (const StdMove* m = matching(legal, pm, kindOf(pm.placed(), r))) {
                // a move number stays on the line of its move
                std::string word;
                if (board_.whiteToMove || first_)
                    word = std::to_string(board_.fullMove) + (board_.whiteToMove ? ". " : "... ");
                words_.push_back(word + san(board_, *m, rules_));
                makeMove(board_, *m);
                first_ = false;
                checkEnd();
                continue;
            }
            inRules_ = false;
        }
        outside_.push_back(coordinates(before, r, pm));
    }
}

std::string PgnGame::text(const GameState& g, std::string_view date, GameText kind) const {
    const VariantRules& r = *g.rules;
    const bool finished = kind == GameText::Finished;
    std::vector<std::string> words = words_;
    if (!outside_.empty()) {
        std::string text = "moves outside the rules:";
        for (const std::string& c : outside_) text += ' ' + c;
        addComment(words, text);
    }
    const std::string result = !finished                                   ? "*"
                               : !standardEnd_.empty()                       ? standardEnd_
                               : !outside_.empty() || !startFault_.empty() ? "*"
                                                                             : programResult(g);
    if (finished) words.push_back(result);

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
        out += tag("TimeControl", g.settings.whiteLimit == g.settings.blackLimit
                                      ? std::to_string(g.settings.whiteLimit * 60)
                                      : "?");
    if (fenTag_) {
        out += tag("SetUp", "1");
        out += tag("FEN", fen(start_));
    }
    out += '\n';
    if (!words.empty()) out += wrapWords(words, 79);  // PGN lines of at most 79 characters
    if (finished) out += '\n';
    return out;
}

std::string gamePgn(const GameState& g, std::string_view date) {
    PgnGame game(g);
    game.update(g);
    return game.text(g, date, GameText::Finished);
}

void keepGame(GameState& g, PgnGame& game, GameText kind) {
    Platform* p = g.platform;
    if (!p || !p->run.keepGame) return;
    game.update(g);
    if (kind == GameText::SoFar && !game.hasMoves()) return;
    p->run.keepGame(*p, game.text(g, p->run.gameDate, kind), kind);
}

}  // namespace kivo
