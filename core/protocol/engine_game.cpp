#include "core/protocol/engine_game.h"

#include <algorithm>
#include <cstdlib>

#include "core/engine/engine.h"

namespace kivo::protocol {

namespace {

// The piece the GUI names for the promotion it sends, for the promotion
// hook (which has no context of its own); set only around one move.
thread_local char tPromotionKey = 0;

char promotionKey(GameState&) { return tPromotionKey; }

i16 codeOf(int piece, const VariantRules& r) {
    i16 code = 0;
    switch (std::abs(piece)) {
        case chess::Pawn: code = PawnCode; break;
        case chess::Knight: code = r.knightCode; break;
        case chess::Bishop: code = r.bishopCode; break;
        case chess::Rook: code = RookCode; break;
        case chess::Queen: code = QueenCode; break;
        case chess::King: code = KingCode; break;
        default: break;
    }
    return piece < 0 ? wrap16(-code) : code;
}

Position positionOf(const chess::Board& b, const VariantRules& r) {
    Position p;
    for (int f = 0; f < b.side; ++f)
        for (int k = 0; k < b.side; ++k) p.at(f + 1, k + 1) = codeOf(b.sq[f][k], r);
    return p;
}

Square kingSquare(const chess::Board& b, bool white) {
    for (int f = 0; f < b.side; ++f)
        for (int r = 0; r < b.side; ++r)
            if (b.sq[f][r] == (white ? chess::King : -chess::King)) return Square{wrap16(f + 1), wrap16(r + 1)};
    return Square{};
}

// The game-start resets of the program's flow, from the board b.
void startFrom(EngineGame& e, const chess::Board& b, int halfMovesPlayed) {
    const VariantRules& r = *e.rules;
    GameState& g = e.g;
    e.start = b;
    e.board = b;
    e.moves.clear();
    e.ownMoves.clear();
    g.position = positionOf(b, r);
    g.position.score = startWord(g.position, r);
    g.startPosition = g.position;
    g.whiteKingSquare = g.startWhiteKing = kingSquare(b, true);
    g.blackKingSquare = g.startBlackKing = kingSquare(b, false);
    g.gameOver = false;
    g.previousScore = 0;
    g.lastScore = 0;
    // a position from the middle of a game has that game's half-moves
    // behind it (a program whose positions are typed in starts anew)
    g.halfMoveCount = wrap16(r.startHalfMoveCount + (r.hasFixedStartPosition ? halfMovesPlayed : 0));
    g.clocks.whiteClock = ClockTime{};
    g.clocks.blackClock = ClockTime{};
    g.searchDepth = r.startDepthIsLevel ? g.settings.level : i16{1};
    g.sideToMove = b.whiteToMove;
    g.humanSide = b.whiteToMove;
    g.gameRecord.clear();
    g.playedMoves.clear();
    g.gameStartWhite = b.whiteToMove;
    g.showMoveHook = nullptr;
    g.drawSquareHook = nullptr;
    g.promotionHook = &promotionKey;
    e.policyPending = g.halfMoveCount != r.startHalfMoveCount;
}

void init(EngineGame& e, const VariantRules& rules) {
    if (e.rules == &rules) return;
    initGameState(e.g, rules, nullptr);
    e.rules = &rules;
    e.ruleset = chess::rulesetOf(rules);
}

chess::Board startBoard(const VariantRules& rules, const chess::Ruleset& rs) {
    if (rules.hasFixedStartPosition) return chess::boardOf(rules.startPosition, rules, rs, true);
    chess::Board b;
    std::string error;
    chess::readFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", rs, b, error);
    return b;
}

// The GUI's time as the game's time limit of the engine's side (the side to
// move): the last-minute rule reads used minutes against a limit, so a
// last minute of the limit, its seconds used those the GUI's time lacks.
void setClock(GameState& g, const GuiClock& clock) {
    g.settings.timeLimitOn = clock.given;
    if (!clock.given) return;
    g.humanSide = !g.sideToMove;
    ClockTime used;
    i16 limit = 2;  // more than a minute left
    if (clock.remainingMs <= 60000) {
        limit = 1;
        used.seconds = static_cast<uint16_t>(std::clamp((60000 - clock.remainingMs) / 1000, 0LL, 59LL));
    }
    (g.sideToMove ? g.clocks.whiteClock : g.clocks.blackClock) = used;
    (g.sideToMove ? g.settings.whiteLimit : g.settings.blackLimit) = limit;
}

// The program's depth policy and score test after a turn, as its turn loop
// runs them (the game's end is the GUI's to decide), with the clock of the
// engine's search.
void runPolicy(EngineGame& e) {
    GameState& g = e.g;
    setClock(g, e.clock);
    if (e.rules->updateSearchDepth) {
        e.rules->updateSearchDepth(g);
    } else {
        updateSearchDepth(g);
        testMateScore(g);
    }
    g.gameOver = false;
    e.policyPending = false;
}

// The program's board made to hold what the rules say stands on each square
// (a program that promotes only to a queen, whatever the GUI named), the
// evaluation word moved by the change of material.
void followBoard(EngineGame& e) {
    Position& p = e.g.position;
    for (int f = 0; f < e.board.side; ++f) {
        for (int r = 0; r < e.board.side; ++r) {
            const i16 want = codeOf(e.board.sq[f][r], *e.rules);
            i16& have = p.at(f + 1, r + 1);
            if (have == want) continue;
            p.score = wrap16(p.score + want - have);
            have = want;
        }
    }
}

}  // namespace

i16 startWord(const Position& p, const VariantRules& rules) {
    if (!rules.hasFixedStartPosition) return 0;
    int material = 0;
    for (int f = 1; f <= rules.boardSide; ++f)
        for (int r = 1; r <= rules.boardSide; ++r)
            if (std::abs(p.at(f, r)) != KingCode) material += p.at(f, r);
    constexpr int Clear = KingLostScore - 1000;
    return static_cast<i16>(std::clamp(material, -Clear, Clear));
}

std::string startFen(const VariantRules& rules) {
    return chess::fen(startBoard(rules, chess::rulesetOf(rules)));
}

void newGame(EngineGame& e, const VariantRules& rules) {
    init(e, rules);
    startFrom(e, startBoard(rules, e.ruleset), 0);
}

bool newGameFromFen(EngineGame& e, std::string_view fen, std::string& error) {
    chess::Board b;
    if (!e.rules || !chess::readFen(fen, e.ruleset, b, error)) return false;
    startFrom(e, b, 2 * (b.fullMove - 1) + (b.whiteToMove ? 0 : 1));
    return true;
}

Move programMove(const chess::StdMove& m) {
    return Move{wrap16(m.fromRank + 1), wrap16(m.fromFile + 1), wrap16(m.toRank + 1), wrap16(m.toFile + 1)};
}

std::vector<chess::StdMove> legalMoves(const EngineGame& e) { return chess::legalMoves(e.board, e.ruleset); }

bool legalMove(const EngineGame& e, const Move& m, chess::StdMove& out) {
    const chess::Kind own = chess::kindOf(e.rules->autoPromotionCode, *e.rules);
    bool found = false;
    for (const chess::StdMove& s : legalMoves(e)) {
        if (!(programMove(s) == m)) continue;
        if (!found || s.promotion == own) out = s;
        found = true;
    }
    return found;
}

void playMove(EngineGame& e, const chess::StdMove& m, bool own) {
    GameState& g = e.g;
    if (e.policyPending) runPolicy(e);  // the end of the turn before, with the clock last known
    const bool white = e.board.whiteToMove;
    g.sideToMove = white;
    // The GUI's move is the human's (its promotion is the piece named), the
    // engine's the computer's.
    g.humanSide = own ? !white : white;
    const Move pm = programMove(m);
    tPromotionKey = m.promotion == chess::None ? 0 : " PNBRQK"[m.promotion];
    applyMove(g, g.position, pm, -1);
    tPromotionKey = 0;
    chess::makeMove(e.board, m);
    followBoard(e);
    recordMove(g, pm);
    g.lastMove = pm;
    if (own) {
        // the computer's last six moves (the position-setup program's terms)
        for (int h = 5; h > 0; --h) g.kivopos.computerMoveHistory[h] = g.kivopos.computerMoveHistory[h - 1];
        g.kivopos.computerMoveHistory[0] = pm;
    }
    e.moves.push_back(m);
    e.ownMoves.push_back(own);
    // the turn loop after a turn
    g.previousScore = g.lastScore;
    g.sideToMove = !g.sideToMove;
    g.halfMoveCount = wrap16(g.halfMoveCount + 1);
    e.policyPending = true;
}

bool playMove(EngineGame& e, std::string_view text, bool own) {
    chess::StdMove m;
    if (!chess::findMove(e.board, e.ruleset, text, m)) return false;
    playMove(e, m, own);
    return true;
}

bool takeBack(EngineGame& e) {
    if (e.moves.empty()) return false;
    const std::vector<chess::StdMove> moves(e.moves.begin(), e.moves.end() - 1);
    const std::vector<bool> own(e.ownMoves.begin(), e.ownMoves.end() - 1);
    const chess::Board start = e.start;
    startFrom(e, start, 2 * (start.fullMove - 1) + (start.whiteToMove ? 0 : 1));
    for (size_t i = 0; i < moves.size(); ++i) playMove(e, moves[i], own[i]);
    return true;
}

GameState searchState(EngineGame& e, int level, const GuiClock& clock) {
    GameState& g = e.g;
    if (g.settings.level != level) {
        // a new level starts from its own depth
        g.settings.level = static_cast<i16>(level);
        if (e.rules->startDepthIsLevel) g.searchDepth = g.settings.level;
    }
    e.clock = clock;
    EngineGame at = e;
    if (at.policyPending) runPolicy(at);
    // the GUI's time, from the first move on (a game's own clock cannot be
    // in its last minute before the first turn has ended)
    setClock(at.g, clock);
    if (clock.given) applyLastMinuteRule(at.g);
    // the engine plays the side to move
    at.g.humanSide = !at.g.sideToMove;
    return at.g;
}

std::string gameEnd(const EngineGame& e) {
    if (!legalMoves(e).empty()) return "";
    if (!chess::inCheck(e.board, e.board.whiteToMove)) return "1/2-1/2 {Stalemate}";
    return e.board.whiteToMove ? "0-1 {Black mates}" : "1-0 {White mates}";
}

}  // namespace kivo::protocol
