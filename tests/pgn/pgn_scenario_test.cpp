// Games the programs play headless, written with --pgn and read back by real
// readers: Debian's pgn-extract for the 8x8 games (legal, and the same moves
// when it writes them again), chess.js for typed-in start positions, an npm
// PGN parser for the 6x6 games' tags and move counts, and Fairy-Stockfish
// for the legality of TALMIRO's moves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

const std::string Source = KIVO_SOURCE_DIR;

struct KeptGames {
    ProgramRun run;
    std::string pgn;
    fs::path file;
};

// The files of the kept games, removed when the tests end.
struct GameFiles {
    fs::path dir = fs::temp_directory_path() / ("kivo_pgn_" + std::to_string(::getpid()));
    GameFiles() { fs::create_directories(dir); }
    ~GameFiles() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

// Runs the program with --pgn into a file of its own, kept for the readers.
KeptGames keep(const std::string& program, const std::string& keys, const std::string& seed = "1",
               const std::string& options = "") {
    static int counter = 0;
    static const GameFiles files;
    const fs::path& dir = files.dir;
    KeptGames k;
    k.file = dir / (program + std::to_string(counter++) + ".pgn");
    fs::remove(k.file);
    k.run = runProgram(program, keys, "--seed " + seed + " --pgn '" + k.file.string() + "' " + options);
    k.pgn = readFile(k.file);
    return k;
}

// The moves of every game in a PGN text: no tags, comments, numbers or results.
std::vector<std::string> sanMoves(const std::string& pgn) {
    std::string text;
    std::istringstream lines(pgn);
    for (std::string line; std::getline(lines, line);)
        if (line.empty() || line[0] != '[') text += line + ' ';
    std::string bare;
    int depth = 0;
    for (char c : text) {
        if (c == '{') ++depth;
        bare += depth > 0 ? ' ' : c;
        if (c == '}') --depth;
    }
    std::vector<std::string> moves;
    std::istringstream words(bare);
    for (std::string w; words >> w;) {
        const bool number = w.find_first_not_of("0123456789.") == std::string::npos;
        if (!number && w != "*" && w != "1-0" && w != "0-1" && w != "1/2-1/2") moves.push_back(w);
    }
    return moves;
}

int run(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// pgn-extract accepts every game (a failed move is reported on standard
// error and the game left out) and writes the same moves again.
::testing::AssertionResult acceptedByPgnExtract(const KeptGames& k, size_t games) {
    const fs::path out = k.file.string() + ".out", err = k.file.string() + ".err";
    const int code = run("/usr/games/pgn-extract -s '" + k.file.string() + "' -o '" + out.string() + "' 2>'" +
                         err.string() + "'");
    const std::string errors = readFile(err), again = readFile(out);
    if (code != 0 || !errors.empty()) return ::testing::AssertionFailure() << "pgn-extract: " << errors << k.pgn;
    size_t count = 0;
    for (size_t at = 0; (at = again.find("[Event ", at)) != std::string::npos; ++at) ++count;
    if (count != games) return ::testing::AssertionFailure() << count << " games written again\n" << again;
    if (sanMoves(again) != sanMoves(k.pgn))
        return ::testing::AssertionFailure() << "other moves written again:\n" << again << "\nfrom\n" << k.pgn;
    return ::testing::AssertionSuccess();
}

// One line per game from a reader in Node (tests/pgn, after npm ci there).
std::vector<std::string> readByNode(const KeptGames& k, const std::string& script) {
    const fs::path out = k.file.string() + "." + script + ".txt";
    const int code = run("node '" + Source + "/tests/pgn/" + script + "' '" + k.file.string() + "' >'" +
                         out.string() + "' 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(readFile(out));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (code != 0) lines.insert(lines.begin(), "node failed (npm ci in tests/pgn?): exit " + std::to_string(code));
    return lines;
}

// The npm parser: tags, moves, moves past the rules.
std::vector<std::string> readByNpmParser(const KeptGames& k) { return readByNode(k, "read_games.js"); }
// chess.js: "ok moves=N", or "refused: " and why.
std::vector<std::string> readByChessJs(const KeptGames& k) { return readByNode(k, "chess_js_games.js"); }

std::string movesOf(const CursorScript& s) { return s.keys; }

// The game's moves from its --state record (four digits a move) as UCI
// moves, with the piece of each promotion taken from the PGN's SAN.
std::vector<std::string> uciMoves(const std::string& state, const std::vector<std::string>& san) {
    const std::string record = ProgramRun::field(state, "gameRecord");
    std::vector<std::string> moves;
    for (size_t i = 1; i + 4 <= record.size() - 1; i += 4) {
        std::string m;
        for (size_t d = 0; d < 4; ++d) m += static_cast<char>(d % 2 == 0 ? 'a' + record[i + d] - '1' : record[i + d]);
        const size_t n = moves.size();
        if (n < san.size() && san[n].find('=') != std::string::npos)
            m += static_cast<char>(san[n][san[n].find('=') + 1] - 'A' + 'a');
        moves.push_back(m);
    }
    return moves;
}

// Fairy-Stockfish on a line of the 6x6 game without bishops: how many of the
// moves from the start are legal, and how many legal replies there are after
// those.
struct EngineVerdict {
    size_t legal = 0;
    size_t replies = 0;
};
EngineVerdict losAlamosVerdict(const std::vector<std::string>& moves, const fs::path& work) {
    std::string commands = "uci\nsetoption name UCI_Variant value losalamos\n";
    for (size_t k = 0; k <= moves.size(); ++k) {
        commands += "position startpos moves";
        for (size_t i = 0; i < k; ++i) commands += " " + moves[i];
        commands += "\ngo perft 1\n";
    }
    commands += "quit\n";
    const fs::path in = work.string() + ".uci", out = work.string() + ".engine";
    std::ofstream(in) << commands;
    run("/usr/games/fairy-stockfish <'" + in.string() + "' >'" + out.string() + "' 2>&1");
    std::vector<std::vector<std::string>> blocks(1);
    std::istringstream lines(readFile(out));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Nodes searched:", 0) == 0) blocks.emplace_back();
        else if (line.size() > 3 && line.substr(line.size() - 3) == ": 1") blocks.back().push_back(line.substr(0, line.size() - 3));
    }
    EngineVerdict v;
    for (; v.legal < moves.size() && v.legal < blocks.size(); ++v.legal) {
        const auto& legal = blocks[v.legal];
        if (std::find(legal.begin(), legal.end(), moves[v.legal]) == legal.end()) break;
    }
    v.replies = v.legal < blocks.size() ? blocks[v.legal].size() : 0;
    return v;
}

TEST(KeptGames, TwoPlayersWithCastlingEnPassantAndAPromotion) {
    CursorScript s;
    s.move("e2e4").move("d7d5").move("e4e5").move("f7f5").move("e5f6");  // en passant
    s.move("g8h6").move("f6g7").move("b8c6").move("g7h8").add("n");      // promotion to a knight
    s.move("a7a6").move("g1f3").move("a6a5").move("f1e2").move("a5a4");
    s.move("e1g1").add("{esc}");                                          // castling
    const KeptGames k = keep("kivo", "{enter}2n1n" + movesOf(s) + Hold);
    EXPECT_NE(k.pgn.find("[White \"Human\"]\n[Black \"Human\"]\n[Result \"*\"]\n\n"
                         "1. e4 d5 2. e5 f5 3. exf6 Nh6 4. fxg7 Nc6 5. gxh8=N a6 6. Nf3 a5 7. Be2 a4\n8. O-O *\n"),
              std::string::npos)
        << k.pgn;
    EXPECT_TRUE(acceptedByPgnExtract(k, 1));
}

TEST(KeptGames, TheComputerMatesFromATypedInPosition) {
    // KIVOPOS: White Kg6, Ra1 against Kh8; the computer plays White at level 2.
    const KeptGames k = keep("kivopos", "{enter}g601a1000h800000ynnn2nyn", "7");
    EXPECT_EQ(k.run.exitCode, 0);
    EXPECT_NE(k.pgn.find("[White \"KIVOPOS level 2\"]\n[Black \"Human\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n"
                         "[FEN \"7k/8/6K1/8/8/8/8/R7 w - - 0 1\"]\n\n1. Ra8# 1-0\n"),
              std::string::npos)
        << k.pgn;
    EXPECT_TRUE(acceptedByPgnExtract(k, 1));
}

TEST(KeptGames, ACheatingMoveAndTheRestInAComment) {
    // The bishop f1-b5 jumps over the pawn on e2: the loose checks let it by.
    CursorScript s;
    s.move("d2d4").move("e7e5").move("f1b5").move("c7c6").move("b5c6").move("d7c6").add("{esc}");
    // A second game in the same run: its Round is 2.
    const KeptGames k = keep("kivo", "{enter}2n1n" + movesOf(s) + "y" + CursorScript().startAt(4, 7).move("e2e4").keys +
                                         "{esc}" + Hold);
    EXPECT_NE(k.pgn.find("[Round \"1\"]"), std::string::npos);
    EXPECT_NE(k.pgn.find("\n1. d4 e5 {moves outside the rules: f1b5 c7c6 b5c6 d7c6} *\n\n[Event \"KIVO\"]"),
              std::string::npos)
        << k.pgn;
    EXPECT_NE(k.pgn.find("[Round \"2\"]"), std::string::npos);
    EXPECT_TRUE(acceptedByPgnExtract(k, 2));
}

TEST(KeptGames, AStartPositionThatChessDoesNotAllowHasEveryMoveInAComment) {
    // Autoplay at level 1 for two virtual seconds from a --fen position (or
    // a typed-in one), then ESC.
    const std::string autoplay = "{enter}n{wait 2000}{esc}yn";
    struct Case {
        const char* what;
        std::string keys;
        std::string options;
        const char* why;  // after "is outside the rules of chess: "
        bool fenTag;      // else the FEN is in the comment
    } cases[] = {
        {"pawns on the last ranks", autoplay, "--fen 'KP6/8/8/8/8/8/8/k6p w'",
         "a pawn on the first or last rank (b8, h1)", false},
        {"nine pawns", autoplay, "--fen 'k7/8/8/8/8/P7/PPPPPPPP/K7 w'", "White has 9 pawns", true},
        {"seventeen pieces", autoplay, "--fen '7k/8/8/8/RRRRRRR1/QQQQQQQ1/QQ6/K7 w'", "White has 17 pieces", true},
        {"the side not to move in check", autoplay, "--fen '7k/8/8/8/8/8/8/K6R w'",
         "Black is in check with White to move", true},
        // A rook typed in over the Black king's square.
        {"no Black king", "{enter}e11d11a1000e801e8002a7h7yan2n{wait 2000}{esc}yn", "", "Black has no king", false},
    };
    for (const Case& c : cases) {
        const KeptGames k = keep("kivopos", c.keys, "1", c.options + (c.options.empty() ? "" : " --computer both --fen-level 1"));
        EXPECT_EQ(k.run.exitCode, 0) << c.what << ": " << k.run.stderrText;
        std::string text = k.pgn;
        std::replace(text.begin(), text.end(), '\n', ' ');
        const size_t why = text.find(std::string(" is outside the rules of chess: ") + c.why + "; moves outside the rules: ");
        EXPECT_NE(why, std::string::npos) << c.what << "\n" << k.pgn;
        EXPECT_NE(k.pgn.find("[Result \"*\"]\n"), std::string::npos) << c.what;
        EXPECT_EQ(k.pgn.find("[FEN ") != std::string::npos, c.fenTag) << c.what << "\n" << k.pgn;
        EXPECT_EQ(text.find("{the start position is outside") != std::string::npos, c.fenTag) << c.what;
        EXPECT_TRUE(acceptedByPgnExtract(k, 1)) << c.what;
        EXPECT_EQ(readByChessJs(k), std::vector<std::string>{"ok moves=0"}) << c.what;
    }
}

TEST(KeptGames, TalmiroGamesReadByAnIndependentParser) {
    const std::string losalamos =
        "|Variant=losalamos|SetUp=1|FEN=rnqknr/pppppp/6/6/PPPPPP/RNQKNR w - - 0 1";
    // Two players: a promotion to a rook, then a double step from rank 5 that
    // these rules do not have.
    CursorScript s;
    s.move("a2a3").move("b5b4").move("a3b4").move("c5c4").move("b4b5").move("c4c3");
    s.move("b5a6").add("r").move("d5d3").move("e2e3").add("{esc}");
    const KeptGames two = keep("talmiro", "{enter}2n1n" + movesOf(s) + Hold);
    EXPECT_NE(two.pgn.find("1. a3 b4 2. axb4 c4 3. b5 c3 4. bxa6=R {moves outside the rules: d5d3 e2e3} *"),
              std::string::npos)
        << two.pgn;
    EXPECT_EQ(readByNpmParser(two), std::vector<std::string>{"Event=TALMIRO|Round=1|White=Human|Black=Human|Result=*" +
                                                             losalamos + "|moves=7|outside=2"});
    // The record of the game holds the same nine moves.
    EXPECT_EQ(ProgramRun::field(two.run.states.at(0), "gameRecord"), "\"121325241324353424253433251645435253\"");
    // The engine agrees: seven moves by the rules, the eighth outside them.
    EngineVerdict v = losAlamosVerdict(uciMoves(two.run.states.at(0), sanMoves(two.pgn)), two.file);
    EXPECT_EQ(v.legal, 7u);

    // Autoplay at level 2: a mate, then a game ended by ESC.
    const KeptGames autoplay =
        keep("talmiro", "{enter}a n2n{wait 60000}{esc}y{wait 60000}{esc}n" + Hold, "3");
    const std::vector<std::string> games = readByNpmParser(autoplay);
    ASSERT_EQ(games.size(), 2u) << autoplay.pgn;
    const std::string computers = "|White=TALMIRO level 2|Black=TALMIRO level 2";
    EXPECT_EQ(games[0], "Event=TALMIRO|Round=1" + computers + "|Result=1-0" + losalamos + "|moves=11|outside=0");
    EXPECT_EQ(games[1].substr(0, games[1].find("|moves=")), "Event=TALMIRO|Round=2" + computers + "|Result=*" + losalamos);
    EXPECT_NE(autoplay.pgn.find("6. bxa6=Q# 1-0"), std::string::npos) << autoplay.pgn;
    // The engine agrees: every move by the rules, and no reply to the last.
    v = losAlamosVerdict(uciMoves(autoplay.run.states.at(0), sanMoves(autoplay.pgn)), autoplay.file);
    EXPECT_EQ(v.legal, 11u);
    EXPECT_EQ(v.replies, 0u);
    // The second game: all of its moves by the rules too.
    const std::vector<std::string> second = uciMoves(autoplay.run.states.at(1), {});
    EXPECT_NE(games[1].find("|moves=" + std::to_string(second.size()) + "|outside=0"), std::string::npos) << games[1];
    EXPECT_EQ(losAlamosVerdict(second, autoplay.file).legal, second.size());
}

TEST(KeptGames, ALongZorvikGameKeepsEveryMove) {
    // Autoplay at level 3 for 90 s: 95 half-moves, past the 63 of the game record.
    const KeptGames k = keep("zorvik", "{enter}a n3n{wait 90000}{esc}n" + Hold, "5");
    const std::vector<std::string> games = readByNpmParser(k);
    ASSERT_EQ(games.size(), 1u) << k.pgn;
    EXPECT_EQ(ProgramRun::field(k.run.states.at(0), "halfMoveCount"), "95");
    EXPECT_NE(games[0].find("|Variant=zorvik|SetUp=1|FEN=rbnkbr/pppppp/6/6/PPPPPP/RBNKBR w - - 0 1|moves=95|outside=0"),
              std::string::npos)
        << games[0];
    EXPECT_NE(k.pgn.find("{zorvik: chess on a 6x6 board without queens"), std::string::npos);
}

// How a run ended, and what its game file holds.
struct Ending {
    const char* how;
    const char* program;
    std::string keys;
    std::string options;  // "FULL" names a device that fails every write
    int signal;           // sent once the game is under way; 0: none
    int exitCode;
    size_t games;
    const char* cutOff;   // the last game's note, or empty: it ended
    const char* text;     // in the file
};

int runEnding(const Ending& e, const fs::path& dir, const fs::path& pgn) {
    const fs::path keys = dir / "keys.txt", full = dir / "full";
    std::ofstream(keys) << e.keys;
    std::string options = e.options;
    if (const size_t at = options.find("FULL"); at != std::string::npos) {
        if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return -2;  // what /dev/full is
        options.replace(at, 4, full.string());
    }
    const std::string exe = binaryDir() + "/programs/" + e.program + "/" + e.program;
    const std::string cmd = "exec '" + exe + "' --headless --seed 1 --keys-file '" + keys.string() + "' --pgn '" +
                            pgn.string() + "' --tones '" + (dir / "tones.txt").string() + "' " + options +
                            " >/dev/null 2>'" + (dir / "err.txt").string() + "'";
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (e.signal) {
        // Under way: its first moves have sounded (into the tone log's
        // temporary file).
        auto sounded = [&] {
            for (const auto& f : fs::directory_iterator(dir))
                if (f.path().filename().string().rfind(".tones.txt.", 0) == 0 && f.file_size() >= 1000) return true;
            return false;
        };
        for (int i = 0; i < 3000 && !sounded(); ++i) ::usleep(10000);
        kill(pid, e.signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

TEST(KeptGames, EveryWayARunEndsKeepsItsGamesOnce) {
    const std::string e4 = "{enter}2n1n{right}{enter}{up}{up}{enter}";  // two players, 1. e4
    // KIVOPOS: queens on the kings' squares, autoplay at level 1: a game
    // without end.
    const std::string endless = "{enter}e11e10000e81e80000yay1n{esc}";
    const Ending endings[] = {
        {"the game ended, then the script ran out at the key test", "kivo", e4 + "{esc}", "", 0, 3, 1, "",
         "\n1. e4 *\n\n"},
        {"the script ran out in the game", "kivo", e4, "", 0, 3, 1, "the key script ran out", "\n1. e4\n{game cut off"},
        {"the virtual clock passed its limit", "kivo", "{enter}a y1n{wait 3600000}{esc}", "--max-virtual-ms 30000", 0,
         4, 1, "the virtual clock passed --max-virtual-ms", "[White \"KIVO level 1\"]"},
        {"SIGTERM", "kivopos", endless, "--max-virtual-ms 31536000000000", SIGTERM, 143, 1, "SIGTERM",
         "moves outside the rules: "},
        {"SIGINT", "kivopos", endless, "--max-virtual-ms 31536000000000", SIGINT, 130, 1, "SIGINT",
         "[Black \"KIVOPOS level 1\"]"},
        {"another output failed", "kivo", e4, "--state FULL", 0, 5, 1, "the key script ran out", "1. e4"},
        {"no move was made", "kivo", "{enter}2n1n", "", 0, 3, 0, "", ""},
        {"the second game was cut off", "kivo", e4 + "{esc}y" + CursorScript().startAt(5, 4).move("d2d4").keys, "", 0,
         3, 2, "the key script ran out", "\n1. e4 *\n\n"},
        {"every game ended", "kivo", e4 + "{esc}nn{enter}", "", 0, 0, 1, "", "\n1. e4 *\n\n"},
    };
    static const GameFiles files;
    int n = 0;
    for (const Ending& e : endings) {
        const fs::path dir = files.dir / ("ending" + std::to_string(n++));
        fs::create_directories(dir);
        KeptGames k;
        k.file = dir / "games.pgn";
        EXPECT_EQ(runEnding(e, dir, k.file), e.exitCode) << e.how << ": " << readFile(dir / "err.txt");
        k.pgn = readFile(k.file);
        if (e.games == 0) {
            EXPECT_FALSE(fs::exists(k.file)) << e.how << ": " << k.pgn;
            continue;
        }
        EXPECT_EQ(count(k.pgn, "[Event "), e.games) << e.how << ":\n" << k.pgn;
        EXPECT_NE(k.pgn.find(e.text), std::string::npos) << e.how << ":\n" << k.pgn;
        const std::string note = std::string("game cut off: ") + e.cutOff + "} *\n\n";
        EXPECT_EQ(count(k.pgn, "game cut off: "), *e.cutOff ? 1u : 0u) << e.how << ":\n" << k.pgn;
        if (*e.cutOff) {
            EXPECT_TRUE(k.pgn.size() >= note.size() && k.pgn.compare(k.pgn.size() - note.size(), note.size(), note) == 0)
                << e.how << ":\n" << k.pgn;
            EXPECT_EQ(count(k.pgn, "[Result \"*\"]"), count(k.pgn, "[Event ")) << k.pgn;
        }
        EXPECT_TRUE(acceptedByPgnExtract(k, e.games)) << e.how;
    }
}

TEST(KeptGames, AGameThatCannotBeWrittenEndsTheRunWithFive) {
    // No file may grow (and the signal for a file too large is ignored): the
    // game's write fails, and the run that would end with 0 ends with 5.
    const fs::path file = fs::temp_directory_path() / ("kivo_full_" + std::to_string(::getpid()) + ".pgn");
    const std::string kivo = binaryDir() + "/programs/kivo/kivo";
    const int code = run("sh -c \"trap '' XFSZ; ulimit -f 0; exec '" + kivo +
                         "' --headless --keys '{enter}2n1n{esc}nn{enter}' --pgn '" + file.string() + "'\" 2>/dev/null");
    EXPECT_EQ(code, 5);
    EXPECT_EQ(readFile(file), "");
    fs::remove(file);
}

TEST(KeptGames, AGameFileThatCannotBeOpenedIsRefusedAtTheStart) {
    const ProgramRun bad = runProgram("kivo", "{enter}", "--pgn /nonexistent-dir/games.pgn");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.stderrText.find("cannot write /nonexistent-dir/games.pgn: "), std::string::npos)
        << bad.stderrText;
}

}  // namespace
}  // namespace kivo::scenario
