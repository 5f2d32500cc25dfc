// The engine mode through its command loop, in process: the protocols'
// answers, the search thread's life, the program's depth policy under the
// GUI's commands, and nothing but legal moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "core/protocol/engine_game.h"
#include "core/record/standard_chess.h"
#include "programs/common/programs.h"
#include "tests/protocol/engine_run.h"

namespace kivo::protocol::test {
namespace {

// The move of a "bestmove" or "move" line.
std::string moveOf(const std::string& line) {
    const size_t space = line.find(' ');
    return line.substr(space + 1, line.find(' ', space + 1) - space - 1);
}

// The legal moves of a FEN (the program's board) in coordinate notation.
std::vector<std::string> legalFrom(const VariantRules& r, const std::string& fen) {
    const chess::Ruleset rules = chess::rulesetOf(r);
    chess::Board b;
    std::string error;
    EXPECT_TRUE(chess::readFen(fen, rules, b, error)) << error;
    std::vector<std::string> out;
    for (const chess::StdMove& m : chess::legalMoves(b, rules)) out.push_back(chess::moveText(m));
    return out;
}

bool isLegal(const VariantRules& r, const std::string& fen, const std::string& move) {
    const std::vector<std::string> legal = legalFrom(r, fen);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

int deepest(const std::vector<std::string>& lines) {
    int depth = 0;
    const std::regex re("^info depth (\\d+) ");
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_search(l, m, re)) depth = std::max(depth, std::stoi(m[1]));
    return depth;
}

const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(EngineUci, IdentifiesWithTheProgramsOptionsAndAnswersIsreadyAtOnce) {
    struct Case {
        const VariantRules& rules;
        const char* name;
        const char* levels;
        const char* variant;
    } cases[] = {
        {kivoRules(), "KIVO", "max 5", "chess"},
        {kivoposRules(), "KIVOPOS", "max 5", "chess"},
        {talmiroRules(), "TALMIRO", "max 9", "losalamos"},
        {zorvikRules(), "ZORVIK", "max 9", "zorvik"},
    };
    for (const Case& c : cases) {
        EngineRun run(c.rules);
        run.send("uci\n");
        EXPECT_NE(run.expect("^id name ").find(c.name), std::string::npos);
        EXPECT_NE(run.expect("^option name Level type spin").find(c.levels), std::string::npos);
        run.expect("^option name Seed type spin");
        run.expect("^option name Threads type spin");
        run.expect("^option name Hash type spin");
        EXPECT_EQ(run.expect("^option name UCI_Variant"),
                  std::string("option name UCI_Variant type combo default ") + c.variant + " var " + c.variant);
        run.expect("^uciok$");
        // the program's variant is taken, another refused with an info string
        run.send(std::string("setoption name UCI_Variant value ") + c.variant + "\n");
        run.send("setoption name UCI_Variant value crazyhouse\n");
        const std::vector<std::string> seen = run.drainUci();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].rfind("info string UCI_Variant", 0), 0u);
    }
}

TEST(EngineUci, SearchLifecycleAsGuisExpectIt) {
    EngineRun run(talmiroRules());
    run.send("uci\nsetoption name Threads value 2\nsetoption name Level value 9\n");
    run.expect("^uciok$");
    // stop and quit-free stops with no search running answer nothing
    run.send("stop\nstop\n");
    EXPECT_TRUE(run.drainUci().empty());

    // go infinite: the answer waits for stop; isready is answered meanwhile
    run.send("position startpos\ngo infinite\n");
    run.send("isready\n");
    run.expect("^readyok$");
    run.send("stop\n");
    const std::string best = run.expect("^bestmove ");
    std::vector<std::string> lines = run.all();
    const auto at = std::find(lines.begin(), lines.end(), best);
    ASSERT_NE(at, lines.begin());
    EXPECT_EQ((at - 1)->rfind("info depth ", 0), 0u) << "every bestmove follows a final info line";
    EXPECT_TRUE(std::find(lines.begin(), at, "readyok") != at) << "readyok came while the search ran";
    EXPECT_TRUE(isLegal(talmiroRules(), startFen(talmiroRules()), moveOf(best)));

    // a new position and go while a search runs: the first is answered,
    // then the second searches the new position
    run.markTaken();
    run.send("position startpos\ngo infinite\nposition startpos moves b2b3\ngo depth 2\n");
    const std::string first = run.expect("^bestmove ");
    const std::string second = run.expect("^bestmove ");
    EXPECT_TRUE(isLegal(talmiroRules(), startFen(talmiroRules()), moveOf(first)));
    EXPECT_TRUE(isLegal(talmiroRules(), "rnqknr/pppppp/6/1P4/P1PPPP/RNQKNR b - - 0 1", moveOf(second)));

    // stop, then at once another position and go: the new one is searched
    run.markTaken();
    run.send("position startpos moves b2b3 b5b4\ngo infinite\nstop\nposition startpos moves c2c3\ngo depth 1\n");
    run.expect("^bestmove ");
    const std::string after = run.expect("^bestmove ");
    EXPECT_TRUE(isLegal(talmiroRules(), "rnqknr/pppppp/6/2P3/PP1PPP/RNQKNR b - - 0 1", moveOf(after)));
    EXPECT_TRUE(run.drainUci().empty()) << "one answer per go";
}

// The depth of the move the program searches: the level's depth policy,
// the GUI's clock as the last-minute rule, go depth, XBoard's sd.
TEST(EngineUci, SearchesAtTheDepthTheProgramWould) {
    struct Case {
        const VariantRules& rules;
        const char* commands;
        int depth;
    } cases[] = {
        // KIVO: depth 1 for the first seven half-moves, then the level
        {kivoRules(), "setoption name Level value 5\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\ngo\n", 1},
        {kivoRules(), "setoption name Level value 5\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3\ngo\n", 5},
        {kivoRules(), "setoption name Level value 2\nposition fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq - 0 4\ngo\n", 2},
        // the 6x6 programs: the level from the first move
        {talmiroRules(), "setoption name Level value 6\nposition startpos\ngo\n", 6},
        {zorvikRules(), "setoption name Level value 4\nposition startpos moves c1d3\ngo\n", 4},
        // the last minute: 2 while 20 s or more are left of it, 1 after
        {talmiroRules(), "setoption name Level value 6\nposition startpos\ngo wtime 120000 btime 1000\n", 6},
        {talmiroRules(), "setoption name Level value 6\nposition startpos\ngo wtime 45000 btime 120000\n", 2},
        {talmiroRules(), "setoption name Level value 6\nposition startpos\ngo wtime 15000 btime 120000 winc 1000\n", 1},
        {talmiroRules(), "setoption name Level value 6\nposition startpos\ngo wtime -500 btime -500\n", 1},
        {kivoposRules(), "setoption name Level value 3\nposition startpos\ngo wtime 50000 btime 50000\n", 2},
        // go depth, go mate
        {zorvikRules(), "setoption name Level value 1\nposition startpos\ngo depth 5\n", 5},
        {kivoRules(), "position startpos\ngo mate 2\n", 4},
    };
    for (const Case& c : cases) {
        EngineRun run(c.rules);
        run.send(std::string("uci\n") + c.commands);
        run.expect("^bestmove ");
        EXPECT_EQ(deepest(run.all()), c.depth) << c.commands;
    }
}

// go nodes stops the search inside the depth that reaches the count: no
// line reports more nodes than asked (the first depth always finishes; on
// eight threads the count is what they tried together), the answer is a
// legal move, and the same count gives the same answer.
TEST(EngineUci, GoNodesStopsWithinTheDepth) {
    const std::regex re("^info depth (\\d+) .* nodes (\\d+) ");
    std::string answers[4];
    for (int k = 0; k < 4; ++k) {
        std::string& answer = answers[k];
        EngineRun run(talmiroRules());
        run.send(
            std::string("uci\nsetoption name Threads value ") + (k < 2 ? "1" : "8") +
            "\nsetoption name Level value 9\nsetoption name Seed value 7\nposition startpos\ngo nodes 20000\n");
        answer = run.expect("^bestmove ");
        uint64_t most = 0;
        int depth = 0;
        std::smatch m;
        for (const std::string& l : run.all())
            if (std::regex_search(l, m, re)) {
                depth = std::max(depth, std::stoi(m[1]));
                most = std::max<uint64_t>(most, std::stoull(m[2]));
            }
        EXPECT_GE(depth, 2);
        EXPECT_LT(depth, 9);
        EXPECT_LE(most, 20000u);
    }
    for (const std::string& answer : answers) EXPECT_EQ(answer, answers[0]);
    EXPECT_NE(answers[0], "bestmove 0000");
}

// As in the game, a mate score lowers the next search by one: KIVO at level
// 5 sees itself mated (Kb8 and Rh8) at depth 5, and after its move and the
// GUI's reply searches at depth 4.
TEST(EngineUci, AMateScoreLowersTheNextSearchAsInTheGame) {
    const std::string fen = "k7/8/1K6/8/8/8/8/7R b - - 0 30";
    EngineRun run(kivoRules());
    run.send("uci\nsetoption name Level value 5\nposition fen " + fen + "\ngo\n");
    const std::string first = run.expect("^bestmove ");
    const std::vector<std::string> before = run.all();
    EXPECT_EQ(deepest(before), 5);
    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const std::string& l) { return l.find(" score mate ") != std::string::npos; }));

    const chess::Ruleset rules = chess::rulesetOf(kivoRules());
    chess::Board b;
    std::string error;
    ASSERT_TRUE(chess::readFen(fen, rules, b, error)) << error;
    chess::StdMove m;
    ASSERT_TRUE(chess::findMove(b, rules, moveOf(first), m)) << first;
    chess::makeMove(b, m);
    const std::vector<chess::StdMove> replies = chess::legalMoves(b, rules);
    ASSERT_FALSE(replies.empty()) << first;
    run.send("position fen " + fen + " moves " + moveOf(first) + " " + chess::moveText(replies[0]) + "\ngo\n");
    run.expect("^bestmove ");
    const std::vector<std::string> after = run.all();
    EXPECT_EQ(deepest(std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end())), 4);
}

TEST(EngineUci, OnlyLegalMovesAndTheNullMoveWithoutOne) {
    struct Case {
        const VariantRules& rules;
        const char* fen;
        const char* answer;  // the bestmove line, or "" for any legal move
    } cases[] = {
        // the only legal move is en passant, which the program's search never
        // tries: it plays it all the same
        {kivoRules(), "7k/8/2p3p1/3pP3/4K3/r7/4n3/8 w - d6 0 2", "bestmove e5d6"},
        // mated and stalemated: the null move
        {kivoRules(), "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "bestmove 0000"},
        {kivoRules(), "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "bestmove 0000"},
        // lost positions, where the game would hold its move at a low depth
        {kivoRules(), "6k1/5ppp/8/8/8/8/r7/r3K3 w - - 0 1", "bestmove 0000"},
        {kivoRules(), "k7/8/8/8/8/8/1r6/qK6 w - - 0 1", "bestmove b1a1"},
        {talmiroRules(), "k5/6/6/6/1r4/qK4 w - - 0 1", "bestmove b1a1"},
        // castling and a promotion the GUI's rules allow
        {kivoRules(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", ""},
        {zorvikRules(), "k5/3P2/6/6/6/K5 w - - 0 1", ""},
    };
    for (const Case& c : cases) {
        EngineRun run(c.rules);
        run.send(std::string("uci\nsetoption name Level value 2\nposition fen ") + c.fen + "\ngo\n");
        const std::string best = run.expect("^bestmove ");
        if (*c.answer) {
            EXPECT_EQ(best, c.answer) << c.fen;
        } else {
            EXPECT_TRUE(isLegal(c.rules, c.fen, moveOf(best))) << c.fen << ": " << best;
        }
    }
}

TEST(EngineUci, MateScoresAndPerft) {
    EngineRun run(kivoposRules());
    // KIVOPOS at level 4 finds the key move of a mate in two
    run.send("uci\nsetoption name Level value 4\nposition fen 8/2K2Q2/8/k7/8/8/8/8 w - - 0 1\ngo\n");
    const std::string best = run.expect("^bestmove ");
    std::vector<std::string> lines = run.all();
    const auto at = std::find(lines.begin(), lines.end(), best);
    EXPECT_NE((at - 1)->find(" score mate 2 "), std::string::npos) << *(at - 1);
    EXPECT_EQ(best, "bestmove f7b3");
    // perft: one line per legal move, a blank line, the total
    run.markTaken();
    run.send("position startpos\ngo perft 3\n");
    EXPECT_EQ(run.expect("^Nodes searched"), "Nodes searched: 8902");
}

TEST(EngineXBoard, PlaysRefusesAndKeepsTheGame) {
    EngineRun run(kivoRules());
    run.send("xboard\nprotover 2\n");
    EXPECT_NE(run.expect("^feature myname").find("setboard=1"), std::string::npos);
    EXPECT_NE(run.expect("^feature option=\"Level").find("-spin 3 1 5"), std::string::npos);
    run.expect("^feature done=1$");
    run.send("new\nsd 2\npost\nusermove e2e4\n");
    run.expect("^1 -?\\d+ \\d+ \\d+ [a-h][1-8][a-h][1-8]$");  // thinking, at the opening's depth
    const std::string reply = run.expect("^move ");
    EXPECT_TRUE(isLegal(kivoRules(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", moveOf(reply)));

    run.send("usermove e2e5\nfoo bar\nping 7\n");
    EXPECT_EQ(run.expect("^Illegal move"), "Illegal move: e2e5");
    EXPECT_EQ(run.expect("^Error"), "Error (unknown command): foo bar");
    run.expect("^pong 7$");

    // force mode: moves are taken, none made; undo and remove take back
    run.send("force\nd2d4\nundo\nundo\nundo\nundo\nremove\nping 8\n");
    run.expect("^Error \\(command not legal now\\): undo$");
    run.expect("^Error \\(command not legal now\\): remove$");
    run.expect("^pong 8$");

    // a refused position refuses every move until the next one
    run.send("setboard 8/8/8/8 w - - 0 1\ne2e4\nsetboard 7k/5Q2/5K2/8/8/8/8/8 w - - 0 20\ngo\n");
    run.expect("^tellusererror Illegal position$");
    run.expect("^Illegal move: e2e4$");
    // the engine mates and says so
    EXPECT_EQ(run.expect("^move "), "move f7g7");
    EXPECT_EQ(run.expect("^1-0"), "1-0 {White mates}");
}

TEST(EngineXBoard, SixBySixVariantsAndTheResultWithoutAMove) {
    EngineRun run(talmiroRules());
    run.send("xboard\nprotover 2\n");
    EXPECT_NE(run.expect("^feature myname").find("variants=\"losalamos\""), std::string::npos);
    run.send("variant losalamos\n");
    EXPECT_EQ(run.expect("^setup "), "setup (PN.RQKpn.rqk) 6x6+0_fairy rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1");
    run.send("variant crazyhouse\n");
    run.expect("^Error \\(unsupported variant\\): crazyhouse$");
    // stalemated on move: the result line in place of a move
    run.send("new\nsetboard k5/6/1Q4/6/6/K5 b - - 0 1\ngo\n");
    EXPECT_EQ(run.expect("^(1/2|1-0|0-1)"), "1/2-1/2 {Stalemate}");

    EngineRun zorvik(zorvikRules());
    zorvik.send("xboard\nprotover 2\nvariant zorvik\n");
    EXPECT_EQ(zorvik.expect("^setup "), "setup (PNBR.Kpnbr.k) 6x6+0_fairy rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1");
}

// Malformed input of every kind, each answered as the protocol says; the
// engine still answers and plays a legal move from the start position.
TEST(EngineUci, BadInputIsAnsweredAndNothingBreaks) {
    const std::string longLine(10u << 20, 'x');
    std::string binary = "go\x01\xff\x00 \x7f";
    binary.push_back('\0');
    struct Case {
        std::string input;
        const char* answer;  // a line of the answer (regex), or "" for none
    } cases[] = {
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1\n", "^info string illegal position"},
        {"position fen 8/8/8/8 w - - 0 1\n", "^info string illegal position"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1\n", "^info string illegal position \\(White has 0 kings"},
        {"position fen kkkkkkkk/k7/8/8/8/8/8/7K w - - 0 1\n", "^info string illegal position \\(Black has 9 kings"},
        {"position fen 4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1\n", ""},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1 7\n", "^info string illegal position"},
        {"position fen 4k3/8/8/8/4R3/8/8/4K3 w - - 0 1\n", "^info string illegal position \\(the side not to move"},
        {"position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1\n", "^info string illegal position \\(a pawn on a8"},
        {"position fen\n", "^info string illegal position"},
        {"position\n", "^info string position needs startpos or fen"},
        {"position startpos moves e2e5 e7e5\n", "^info string illegal move e2e5"},
        {"position startpos moves e2e4 e2e4\n", "^info string illegal move e2e4"},
        {"position startpos moves e7e8q\n", "^info string illegal move"},
        {"go wtime -5000 btime -5000 winc -1\n", "^bestmove [a-h][1-8][a-h][1-8]$"},
        {"go movetime 0\n", "^bestmove "},
        {"go depth -3\n", "^bestmove "},
        {"go depth many\n", "^info string go: depth"},
        {"go perft 99\n", "^info string go perft takes"},
        {"setoption name Level value 99\n", "^info string Level takes"},
        {"setoption name Hash value lots\n", "^info string Hash takes"},
        {"setoption name Nonsense value 1\n", "^info string no option is called Nonsense"},
        {"setoption\n", "^info string setoption needs"},
        {"jojo debug on\n", "^info string unknown command: jojo debug on"},
        {longLine + "\n", "^info string a line longer than"},
        {binary + "\n", "^info string unknown command: go\\?"},
        {"\t  \r\n\n", ""},
    };
    for (const Case& c : cases) {
        EngineRun run(kivoRules());
        run.send("uci\n");
        run.expect("^uciok$");
        run.send(c.input);
        if (std::string(c.answer).rfind("^bestmove", 0) == 0) {
            run.expect(c.answer);
            continue;
        }
        const std::vector<std::string> seen = run.drainUci();
        if (*c.answer) {
            const std::regex re(c.answer);
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& l) { return std::regex_search(l, re); }))
                << printable(c.input) << " got " << (seen.empty() ? "nothing" : seen.front());
        } else {
            EXPECT_TRUE(seen.empty()) << printable(c.input) << " got " << seen.front();
        }
        run.send("position startpos\ngo depth 2\n");
        EXPECT_TRUE(isLegal(kivoRules(), Start, moveOf(run.expect("^bestmove "))));
    }
    // before any position, go searches the start position
    EngineRun first(kivoRules());
    first.send("uci\ngo\n");
    EXPECT_TRUE(isLegal(kivoRules(), Start, moveOf(first.expect("^bestmove "))));
}

}  // namespace
}  // namespace kivo::protocol::test
