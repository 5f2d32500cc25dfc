// The standard-rules yardstick (legal moves, SAN) and the PGN of a game.
#include <gtest/gtest.h>

#include "core/record/pgn.h"
#include "core/record/standard_chess.h"
#include "programs/common/programs.h"
#include "tests/pgn/board_text.h"

namespace kivo {
namespace {

using namespace pgntest;

// The SAN of a move after the earlier moves, or "illegal".
std::string sanAfter(const VariantRules& r, const std::string& pieces, bool whiteToMove,
                     const std::string& earlier, const std::string& m) {
    const chess::Ruleset rules = chess::rulesetOf(r);
    chess::Board b = chess::boardOf(position(pieces, r), r, rules, whiteToMove);
    // The tested move runs through the same loop as the earlier ones, so a refused earlier move
    // also gives "illegal". Keep the earlier moves legal, or a case expecting "illegal" passes
    // before its own move is reached.
    std::istringstream in(earlier + " " + m);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::string last = "illegal";
    for (const std::string& w : words) {
        const Move m = mv(w);
        // The fifth character is small and codeOf gets the capital: e7e8q turns 'q' into 'Q'. A
        // word of four characters matches only a legal move without promotion.
        const chess::Kind promo = w.size() == 5 ? chess::kindOf(codeOf(static_cast<char>(w[4] - 'a' + 'A'), r), r)
                                                : chess::None;
        const chess::StdMove* found = nullptr;
        // found points into this vector, so it has to live until makeMove has used the move.
        const std::vector<chess::StdMove> legal = chess::legalMoves(b, rules);
        // Move counts files and ranks one higher than StdMove, hence each - 1. The promotion is
        // compared too, as a promoting pawn has several legal moves between the same two squares.
        for (const chess::StdMove& s : legal)
            if (s.fromFile == m.fromFile - 1 && s.fromRank == m.fromRank - 1 && s.toFile == m.toFile - 1 &&
                s.toRank == m.toRank - 1 && s.promotion == promo)
                found = &s;
        if (!found) return "illegal";
        // SAN comes before makeMove, since captures and rival pieces are judged on the board as it
        // stood before the move.
        last = chess::san(b, *found, rules);
        chess::makeMove(b, *found);
    }
    return last;
}

TEST(StandardChess, MovesInSanAndTheMovesStandardRulesRefuse) {
    const VariantRules& kivo = kivoRules();
    const VariantRules& talmiro = talmiroRules();
    const VariantRules& zorvik = zorvikRules();
    // In pieces a capital is White's and a small letter Black's. For the three queens on a1, a3
    // and c1, all reaching b2: a3 shares the file of a1 and c1 its rank, so file or rank alone is
    // not enough and Qa1b2 names both.
    struct Case {
        const char* what;
        const VariantRules* rules;
        const char* pieces;
        // The side that moves first in earlier, not the side of the tested move: with d7d5 before
        // e5d6 it is false, although White captures.
        bool white;
        const char* earlier;
        const char* move;
        const char* san;
    } cases[] = {
        {"file tells the knights apart", &kivo, "Ke1 Nb1 Nf3 ke8", true, "", "b1d2", "Nbd2"},
        {"rank tells the rooks apart", &kivo, "Kh1 Ra1 Ra5 kh8", true, "", "a1a3", "R1a3"},
        {"both tell three queens apart", &kivo, "Kh1 Qa1 Qa3 Qc1 kh8", true, "", "a1b2", "Qa1b2+"},
        {"a pinned knight is no rival", &kivo, "Ke1 Nc1 Ne2 ke8 re7", true, "", "c1d3", "Nd3"},
        {"pawn capture and check", &kivo, "Ke1 Pe4 pd5 kc6", true, "", "e4d5", "exd5+"},
        {"mate", &kivo, "Kg6 Ra1 kh8", true, "", "a1a8", "Ra8#"},
        {"castling king side", &kivo, "Ke1 Rh1 ke8", true, "", "e1g1", "O-O"},
        {"castling queen side past an attacked b1", &kivo, "Ke1 Ra1 ke8 rb8", true, "", "e1c1", "O-O-O"},
        {"no castling through check", &kivo, "Ke1 Rh1 ke8 rf8", true, "", "e1g1", "illegal"},
        {"no castling out of check", &kivo, "Ke1 Rh1 ke8 re7", true, "", "e1g1", "illegal"},
        {"no castling after the rook moved", &kivo, "Ke1 Rh1 ke8 pa7", true, "h1h2 a7a6 h2h1 a6a5", "e1g1",
         "illegal"},
        {"en passant right after the double step", &kivo, "Ke1 Pe5 ke8 pd7", false, "d7d5", "e5d6", "exd6"},
        {"no en passant a move later", &kivo, "Ke1 Pe5 Ph2 ke8 pd7 ph7", false, "d7d5 h2h3 h7h6", "e5d6",
         "illegal"},
        {"promotion with check", &kivo, "Ka1 Pe7 kh8", true, "", "e7e8q", "e8=Q+"},
        {"promotion to a knight", &kivo, "Ka1 Pe7 kh8", true, "", "e7e8n", "e8=N"},
        {"a pinned pawn", &kivo, "Ke1 Pd2 ke8 ba5", true, "", "d2d3", "illegal"},
        {"a king stepping into check", &kivo, "Ke1 ke8 rd7", true, "", "e1d1", "illegal"},
        {"a bishop through a piece", &kivo, "Ke1 Bf1 Pe2 ke8", true, "", "f1b5", "illegal"},
        {"TALMIRO: no double step", &talmiro, "Kd1 Pb2 kd6", true, "", "b2b4", "illegal"},
        {"TALMIRO: no promotion to a bishop", &talmiro, "Ka1 Pe5 kc3", true, "", "e5e6b", "illegal"},
        {"TALMIRO: a queen on the small board", &talmiro, "Ka1 Pe5 kc3", true, "", "e5e6q", "e6=Q"},
        {"TALMIRO: no castling", &talmiro, "Kd1 Rf1 kd6", true, "", "d1f1", "illegal"},
        {"ZORVIK: no promotion to a queen", &zorvik, "Ka1 Pe5 kc3", true, "", "e5e6q", "illegal"},
        {"ZORVIK: the king-rook exchange", &zorvik, "Kd1 Ra1 kd6", true, "", "d1a1", "illegal"},
        {"ZORVIK: knight on the 6x6 board", &zorvik, "Kd1 Nc1 kd6", true, "", "c1b3", "Nb3"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanAfter(*c.rules, c.pieces, c.white, c.earlier, c.move), c.san) << c.what;
}

TEST(StandardChess, FenOfTheStartPositions) {
    // The texts differ in length, but std::pair deduces const char* from each, which gives the
    // list a single element type.
    for (const auto& [rules, fen] :
         {std::pair{&kivoRules(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
          std::pair{&talmiroRules(), "rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1"},
          std::pair{&zorvikRules(), "rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1"}}) {
        const chess::Ruleset rs = chess::rulesetOf(*rules);
        EXPECT_EQ(chess::fen(chess::boardOf(rules->startPosition, *rules, rs, true)), fen);
    }
}

TEST(StandardChess, WhyAPositionIsNotOneOfChess) {
    const VariantRules& kivo = kivoRules();
    struct Case {
        const char* pieces;
        bool white;
        // Empty for a position that standard chess accepts; several reasons are joined by a
        // semicolon, as in the last case. The king counts as a piece: 1 king, 8 queens, 7 rooks
        // and 1 knight make 17.
        const char* why;
    } cases[] = {
        {"Ke1 Pa2 ke8 ph7", true, ""},
        {"Ke1 Kd1 ke8", true, "White has 2 kings"},
        {"Ke1 Ra8", false, "Black has no king"},
        {"Ka1 Pc8 kh8 pd1 pe1", true, "a pawn on the first or last rank (c8, d1, e1)"},
        {"Ka1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2 Pa3 kh8", true, "White has 9 pawns"},
        {"Ka1 Qa2 Qb2 Qc2 Qd2 Qe2 Qf2 Qg2 Qh2 Ra3 Rb3 Rc3 Rd3 Re3 Rf3 Rg3 Nh3 kh8", true, "White has 17 pieces"},
        {"Ka1 Ra8 kh8", true, "Black is in check with White to move"},
        {"Ka1 Ph8 kc8 rh1", false, "a pawn on the first or last rank (h8); White is in check with Black to move"},
    };
    for (const Case& c : cases) {
        const chess::Board b = chess::boardOf(position(c.pieces, kivo), kivo, chess::rulesetOf(kivo), c.white);
        EXPECT_EQ(chess::outsideTheRules(b), c.why) << c.pieces;
    }
}

// A game state from a start position, with the moves played.
GameState game(const VariantRules& r, const std::string& moves, const char* pieces = nullptr, bool white = true) {
    GameState g;
    initGameState(g, r, nullptr);
    // Has to come before the copy into position, so that both hold the same pieces when play
    // starts.
    if (pieces) g.startPosition = position(pieces, r);
    g.position = g.startPosition;
    g.gameStartWhite = white;
    g.gameNumber = 1;
    g.settings.level = 3;
    play(g, moves);
    return g;
}

std::string movetext(const std::string& pgn) {
    // The first blank line ends the tags, and + 2 steps over both newlines. Text without a blank
    // line gives an empty string.
    const size_t at = pgn.find("\n\n");
    return at == std::string::npos ? "" : pgn.substr(at + 2);
}

std::string tagValue(const std::string& pgn, const std::string& name) {
    const std::string key = "[" + name + " \"";
    const size_t at = pgn.find(key);
    if (at == std::string::npos) return "<none>";
    // The length runs from the end of the key to the closing quote. For [Round "4"] the key has 8
    // characters and the quote stands 9 after at, which leaves 1.
    return pgn.substr(at + key.size(), pgn.find("\"]", at) - at - key.size());
}

TEST(GamePgn, ResultsAndMovesPastTheRules) {
    const VariantRules& kivo = kivoRules();
    struct Case {
        const char* what;
        GameState g;
        const char* movetext;
    };
    // Takes the state by value and returns the changed copy, so a table row can set fields that
    // the moves alone do not.
    auto with = [](GameState g, auto change) {
        change(g);
        return g;
    };
    // The first move that standard rules refuse goes into a comment with all moves after it, even
    // ordinary ones such as c7c6. Moves after mate or stalemate go there too, and the result
    // stands. Without such an end the fields can decide: previousScore -9500 gives 0-1, while 8999
    // leaves *.
    Case cases[] = {
        {"ESC", game(kivo, "e2e4 e7e5"), "1. e4 e5 *\n\n"},
        {"a cheating move and the rest in a comment",
         game(kivo, "d2d4 e7e5 f1b5 c7c6 d1d3"), "1. d4 e5 {moves outside the rules: f1b5 c7c6 d1d3} *\n\n"},
        {"mate, and the game went on", game(kivo, "f2f3 e7e5 g2g4 d8h4 a2a3 h4e1"),
         "1. f3 e5 2. g4 Qh4# {moves outside the rules: a2a3 h4e1} 0-1\n\n"},
        {"a fallen flag", with(game(kivo, "e2e4"), [](GameState& g) {
             g.settings.timeLimitOn = true;
             g.clocks.blackClock.minutes = 5;
         }),
         "1. e4 1-0\n\n"},
        {"the score test: White's king lost in the line",
         with(game(kivo, "e2e4"), [](GameState& g) { g.previousScore = -9500; }), "1. e4 0-1\n\n"},
        {"the score test lowered the depth and the game went on",
         with(game(kivo, "e2e4"), [](GameState& g) { g.previousScore = 8999; }), "1. e4 *\n\n"},
        {"stalemate, and Black's king steps anyway", game(kivo, "d6c7 a8a7", "Kb6 Qd6 ka8"),
         "1. Qc7 {moves outside the rules: a8a7} 1/2-1/2\n\n"},
        {"Black begins", game(kivo, "a8a7 c6b6", "Kb5 Qc6 ka8", false), "1... Ka7 2. Qb6+ *\n\n"},
        {"a promotion past the rules keeps its piece", game(kivo, "e2e4 e7e5 e4f7 a7a6 f7g8n"),
         "1. e4 e5 {moves outside the rules: e4f7 a7a6 f7g8n} *\n\n"},
        {"two comments in a row are one", with(game(kivo, "f1b5"), [](GameState& g) {
             g.settings.timeLimitOn = true;
             // Unequal limits are written as a comment, here merged with the one on the moves.
             // Together they take 78 characters; a space and the * would make 80, past the 79
             // allowed, so the * is expected on its own line.
             g.settings.whiteLimit = 5;
             g.settings.blackLimit = 9;
         }),
         "{time limits: White 5 minutes, Black 9 minutes; moves outside the rules: f1b5}\n*\n\n"},
    };
    for (const Case& c : cases) {
        const std::string pgn = gamePgn(c.g, "????.??.??");
        EXPECT_EQ(movetext(pgn), c.movetext) << c.what;
        const std::string text = movetext(pgn);
        // The Result tag must equal the last word of the moves. The search starts at size - 3 to
        // skip the two final newlines: "1. e4 1-0" plus these has 11 characters, so it goes back
        // from index 8 to the space at 5, and the rest is "1-0" with both newlines.
        EXPECT_EQ(tagValue(pgn, "Result") + "\n\n", text.substr(text.find_last_of(" \n", text.size() - 3) + 1))
            << c.what;
    }
}

TEST(GamePgn, TagsNamePlayersClocksAndVariants) {
    GameState autoplay = game(kivoRules(), "e2e4");
    // With both sides the same, chosenHumanSide speaks for both: false gives two program players,
    // true two humans. In humanBlack, where this is not set, false makes only Black human.
    autoplay.settings.bothSidesSame = true;
    autoplay.settings.chosenHumanSide = false;
    GameState twoPlayers = autoplay;
    twoPlayers.settings.chosenHumanSide = true;
    GameState humanBlack = game(kivoRules(), "e2e4");
    humanBlack.settings.chosenHumanSide = false;
    humanBlack.settings.timeLimitOn = true;
    // Equal limits share one TimeControl in seconds: 7 * 60 = 420.
    humanBlack.settings.whiteLimit = humanBlack.settings.blackLimit = 7;
    humanBlack.gameNumber = 4;
    // Copied once the limits are set, so only Black's differs. No single TimeControl fits 7 and 9
    // minutes, so the tag becomes ? and a comment names both.
    GameState unequal = humanBlack;
    unequal.settings.blackLimit = 9;

    std::string pgn = gamePgn(autoplay, "2026.12.24");
    // Compares the whole tag section, so an added FEN or TimeControl tag would fail here too.
    EXPECT_EQ(pgn.substr(0, pgn.find("\n\n")),
              "[Event \"KIVO\"]\n[Site \"?\"]\n[Date \"2026.12.24\"]\n[Round \"1\"]\n"
              "[White \"KIVO level 3\"]\n[Black \"KIVO level 3\"]\n[Result \"*\"]");
    pgn = gamePgn(twoPlayers, "?");
    EXPECT_EQ(tagValue(pgn, "White") + "/" + tagValue(pgn, "Black"), "Human/Human");
    pgn = gamePgn(humanBlack, "?");
    EXPECT_EQ(tagValue(pgn, "White") + "/" + tagValue(pgn, "Black"), "KIVO level 3/Human");
    EXPECT_EQ(tagValue(pgn, "Round"), "4");
    EXPECT_EQ(tagValue(pgn, "TimeControl"), "420");
    EXPECT_EQ(tagValue(pgn, "FEN"), "<none>");
    pgn = gamePgn(unequal, "?");
    EXPECT_EQ(tagValue(pgn, "TimeControl"), "?");
    EXPECT_NE(pgn.find("{time limits: White 7 minutes, Black 9 minutes}"), std::string::npos);

    pgn = gamePgn(game(talmiroRules(), "b2b3"), "?");
    EXPECT_EQ(tagValue(pgn, "Variant"), "losalamos");
    EXPECT_EQ(tagValue(pgn, "SetUp"), "1");
    EXPECT_EQ(tagValue(pgn, "FEN"), "rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1");
    EXPECT_EQ(movetext(pgn), "1. b3 *\n\n");
    // ZORVIK: its rules described before the moves; the exchange is past them
    pgn = gamePgn(game(zorvikRules(), "b2b3 b5b4 d1a1"), "?");
    EXPECT_EQ(tagValue(pgn, "Variant"), "zorvik");
    EXPECT_EQ(movetext(pgn).substr(0, 8), "{zorvik:");
    // This finds the text only while it stays on one line, because a line break takes the place of
    // a space. A longer description in front could move the break into it.
    EXPECT_NE(movetext(pgn).find("1. b3 b4 {moves outside the rules: d1a1} *"), std::string::npos);
}

TEST(GamePgn, EveryMoveOfALongGameInLinesOfAtMost79) {
    // Knights out and back: 200 half-moves, far past the 63 of the game record.
    std::string moves;
    // Each round is 4 half-moves, or 2 numbered moves, so the last one holds moves 99 and 100. The
    // same position keeps returning, yet the expected result stays *.
    for (int i = 0; i < 50; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    const std::string pgn = gamePgn(game(kivoRules(), moves), "?");
    const std::string text = movetext(pgn);
    EXPECT_NE(text.find("99. Nf3 Nf6 100. Ng1 Ng8 *"), std::string::npos);
    std::istringstream lines(text);
    // getline drops the newline, so the limit of 79 counts the visible characters alone.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace kivo
