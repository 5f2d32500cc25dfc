// The real program run headless: intro, dialog, level question, one game per
// setting, the closing question; problems typed in and solved; typed-in
// positions that a normal game never reaches, played without a fault.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kivo {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // standard output and error
    std::string transcript;
    std::vector<std::string> states;  // one line per game, one at exit
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string binaryDir() {
    const char* env = std::getenv("KIVO_BINARY_DIR");
    return env ? env : KIVO_BINARY_DIR;
}

// Runs a program headless with the keys and any further options.
ProgramRun runProgram(const std::string& program, std::string name, const std::string& keys,
                      const std::string& options = "") {
    for (char& ch : name) {
        if (ch == ' ') ch = '_';
    }
    const fs::path dir = fs::temp_directory_path() / ("kivopos_" + name + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "keys.txt") << keys;
    const std::string cmd = binaryDir() + "/programs/" + program + "/" + program + " --headless --seed 7 " + options +
                            " --keys-file " + (dir / "keys.txt").string() +
                            " --transcript " + (dir / "transcript.txt").string() +
                            " --state " + (dir / "state.json").string() + " > " +
                            (dir / "out.txt").string() + " 2>&1";
    ProgramRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = readFile(dir / "out.txt");
    r.transcript = readFile(dir / "transcript.txt");
    std::istringstream states(readFile(dir / "state.json"));
    for (std::string line; std::getline(states, line);) r.states.push_back(line);
    fs::remove_all(dir);
    return r;
}

ProgramRun runKivopos(const std::string& name, const std::string& keys, const std::string& options = "") {
    return runProgram("kivopos", name, keys, options);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Answers to the closing dialog questions, the level and the clock.
std::string settings(const char* sideModeColourSound, char level) {
    return std::string(sideModeColourSound) + level + "n";
}

constexpr const char* BareKings = "e100000e800000";
// The end of a game: a cool game, the closing scene to its end, no new setting.
constexpr const char* Finish = "yn";

TEST(KivoposProgram, IntroLevelQuestionOneGameAndTheFinalQuestion) {
    // Two players; ESC at the first cursor ends the game. Then a second
    // setting on a fresh board, and no third.
    const ProgramRun r = runKivopos(
        "flow", std::string("{enter}") + "e101a1000" "e800000" "y2n" "72" "n" "{esc}" "xy" "xy" +
                    "e200000e700000" + settings("y2n", '1') + "{esc}" + "yn");
    EXPECT_EQ(r.exitCode, 0);

    EXPECT_TRUE(has(r.transcript, "\n\n              Velbrand proudly presents:\n\n"
                                  "                           KIVOPOS  version 1.0\n"));
    EXPECT_TRUE(has(r.transcript, "\n                       (Mates in one or two moves.)"
                                  "                    \n\n"
                                  "                           It is also FREEWARE.\n"));
    EXPECT_TRUE(has(r.transcript, "                               PRESS ENTER \f\n\nWhite King's square >e1"));

    EXPECT_TRUE(has(r.transcript,
                    "Do you want sound? (Y/N) >\n\n\n\nWhat level do you want?\n\n"
                    "1 = Ridiculous level\n\n"
                    "2 = Easy level             (CAN SOLVE MATE IN ONE!)\n\n"
                    "3 = Suitable level\n\n"
                    "4 = Hard level             (CAN SOLVE MATE IN TWO!!)\n\n"
                    "5 = Very hard level        (Moves take very very long time.)\n"
                    "\n\n Your Choice >\n\n Your Choice >\n\n    Game ends when time is up (Y/N) >"));

    const std::string again = "\nWOULD YOU LIKE TO PLAY KIVOPOS WITH OTHER SETTINGS (Y\\N) >";
    // "x" brings the question again; "y" a new empty board.
    EXPECT_TRUE(has(r.transcript, again + again + "\n\n\n\nWhite King's square >e2"));
    // "n" ends the program with nothing more written.
    const std::string ending = again + "\n\n";
    ASSERT_GE(r.transcript.size(), ending.size());
    EXPECT_EQ(r.transcript.substr(r.transcript.size() - ending.size()), ending);

    // A game per setting and the line at exit. The second game's board has
    // only its two kings (and the wandering king of the closing scene comes
    // later).
    ASSERT_EQ(r.states.size(), 3u);
    EXPECT_TRUE(has(r.states[0], "\"squares\":[[500,"));
    EXPECT_TRUE(has(r.states[0], "\"halfMoveCount\":101,"));
    EXPECT_TRUE(has(r.states[0], "\"searchDepth\":2,"));
    EXPECT_TRUE(has(r.states[1], "\"squares\":[[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],"
                                 "[0,0,0,0,0,0,0,0],[0,20000,0,0,0,0,-20000,0],"));
    EXPECT_TRUE(has(r.states[1], "\"level\":1,"));
}

TEST(KivoposProgram, SolvesTypedInProblemsWithTheKeyMove) {
    struct Case {
        const char* what;
        const char* position;
        char level;
        const char* record;
    } cases[] = {
        // White Kg6, Ra1 against Kh8: Ra8 mate.
        {"mate in one", "g6" "01a1000" "h8" "00000", '2', "1118"},
        // White Kf6, Ra7 against Kh8: Kg6 and Ra8 mate.
        {"mate in two", "f6" "01a7000" "h8" "00000", '4', "6676"},
    };
    for (const Case& c : cases) {
        // The computer plays White: the human has Black, sound off.
        const ProgramRun r =
            runKivopos(c.what, std::string("{enter}") + c.position + settings("ynnn", c.level) + Finish);
        EXPECT_EQ(r.exitCode, 0) << c.what;
        ASSERT_EQ(r.states.size(), 2u) << c.what;
        // One move, and the game ended after that turn.
        EXPECT_TRUE(has(r.states[0], std::string("\"gameRecord\":\"") + c.record + "\"")) << r.states[0];
        EXPECT_TRUE(has(r.states[0], "\"halfMoveCount\":101,")) << r.states[0];
        EXPECT_TRUE(has(r.states[0], "\"gameOver\":true")) << r.states[0];
    }
}

TEST(KivoposProgram, TypedInPositionsThatNoGameReachesPlayOnWithoutAFault) {
    struct Case {
        const char* what;
        const char* position;
    } cases[] = {
        // White pawns on rank 8, Black pawns on rank 1, beside the kings.
        {"pawns on the last ranks", "e3" "00002a8h8" "d6" "00002a1h1"},
        // A rook typed in over the Black king's square: Black has no king.
        {"no black king", "e1" "1d1" "1a1" "000" "e8" "01e8002a7h7"},
    };
    for (const Case& c : cases) {
        // Autoplay from White, level 2, ESC a minute into the game.
        const ProgramRun r = runKivopos(c.what, std::string("{enter}") + c.position + settings("yan", '2') +
                                             "{wait 60000}{esc}" + Finish);
        EXPECT_EQ(r.exitCode, 0) << c.what;
        ASSERT_EQ(r.states.size(), 2u) << c.what;
        EXPECT_FALSE(has(r.states[0], "\"gameRecord\":\"\"")) << c.what << ": no move was played";
    }
}

TEST(KivoposProgram, APositionFromAFenLineTakesThePlaceOfTheDialogInTheFirstSetting) {
    // A mate in two at level 4, the computer playing the side to move: the key
    // move and the game ends. Then a typed-in setting, ended at once.
    const ProgramRun r = runKivopos("fen", std::string("{enter}") + "n" + "y" + "y" + BareKings + "y2n" + "1n" +
                                               "{esc}" + Finish,
                                    "--fen '8/2K2Q2/8/k7/8/8/8/8 w KQkq - 0 1' --fen-level 4");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "moves: f7b3; lastScore: 9999\n");
    ASSERT_EQ(r.states.size(), 3u);
    EXPECT_TRUE(has(r.states[0], "\"gameRecord\":\"6723\"")) << r.states[0];
    EXPECT_TRUE(has(r.states[0], "\"lastScore\":9999,")) << r.states[0];
    EXPECT_TRUE(has(r.states[0], "\"level\":4,")) << r.states[0];
    // The intro leads straight to the clock question; the second setting asks
    // everything.
    EXPECT_TRUE(has(r.transcript, "PRESS ENTER \f\n\n    Game ends when time is up (Y/N) >")) << r.transcript;
    const size_t dialog = r.transcript.find("White King's square >");
    ASSERT_NE(dialog, std::string::npos);
    EXPECT_EQ(r.transcript.find("White King's square >", dialog + 1), std::string::npos);
    EXPECT_GT(r.transcript.find("What level do you want?"), dialog);

    // Without --fen-level the level is asked.
    const ProgramRun asked =
        runKivopos("fen level", std::string("{enter}") + "4n" + Finish, "--fen '8/2K2Q2/8/k7/8/8/8/8 w'");
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_TRUE(has(asked.transcript, "PRESS ENTER \f\n\n\n\nWhat level do you want?")) << asked.transcript;
    EXPECT_EQ(asked.output, "moves: f7b3; lastScore: 9999\n");
}

TEST(KivoposProgram, Level5PlaysTheMateInTwoOfLevel4) {
    // Kg6 and Ra8 mate (stockfish: f6g6 h8g8 a7a8). Enter at the intro, no
    // clock, the cool-game answer, no other setting.
    for (const char* level : {"4", "5"}) {
        const ProgramRun r = runKivopos(std::string("level ") + level, "{enter}nyn",
                                        std::string("--fen '7k/R7/5K2/8/8/8/8/8 w - - 0 1' --fen-level ") + level);
        EXPECT_EQ(r.exitCode, 0) << "level " << level;
        EXPECT_EQ(r.output, "moves: f6g6; lastScore: 9999\n") << "level " << level;
    }
}

TEST(KivoposProgram, WithTheLevelFromTheCommandLineTheFirstCursorStartsOnD2) {
    // The human has White; from d2 three squares left and one down is the
    // king on a1, which goes to a2. ESC at the next cursor ends the game.
    const char* fen = "--fen '7k/P7/8/8/8/8/8/K7 w' --computer black --fen-level 1";
    const ProgramRun r = runKivopos(
        "fen cursor", "{enter}n{left}{left}{left}{down}{enter}{up}{enter}{wait 5000}{esc}" + std::string(Finish), fen);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_TRUE(has(r.states[0], "\"gameRecord\":\"1112")) << r.states[0];
    // ESC at once: the cursor never moved from the level question's c1-d2.
    const ProgramRun still = runKivopos("fen cursor still", "{enter}n{esc}" + std::string(Finish), fen);
    ASSERT_EQ(still.states.size(), 2u);
    EXPECT_TRUE(has(still.states[0], "\"lastMove\":{\"fromRank\":1,\"fromFile\":3,\"toRank\":2,\"toFile\":4}"))
        << still.states[0];
}

TEST(KivoposProgram, AFenLineItCannotTakeIsRefusedWithTheReason) {
    struct Case {
        const char* program;
        const char* options;
        const char* message;
    } cases[] = {
        {"kivopos", "--fen '8/8/8/8/8/8/8 w'", "kivopos: --fen: the FEN has 7 ranks, not 8"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K6 w'", "kivopos: --fen: rank 1 of the FEN has 7 squares, not 8"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K8 w'", "kivopos: --fen: rank 1 of the FEN has more than 8 squares"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K6X w'", "kivopos: --fen: unknown piece letter 'X' in the FEN"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K6K w'", "kivopos: --fen: the FEN has 2 White kings"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/8 w'", "kivopos: --fen: the FEN has no White king"},
        {"kivopos", "--fen 'k7/pppppppp/pp6/8/8/8/8/K7 b'", "kivopos: --fen: the FEN has 10 Black pawns; at most 9"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K7'", "kivopos: --fen: the FEN needs the side to move (w or b)"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K7 white'", "kivopos: --fen: the side to move in the FEN is \"white\""},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K7 w' --fen-level 6", "kivopos: --fen-level needs a level from 1 to 5"},
        {"kivopos", "--fen 'k7/8/8/8/8/8/8/K7 w' --computer red", "kivopos: --computer needs white, black or both"},
        {"kivopos", "--computer both", "kivopos: --computer needs --fen"},
        {"kivo", "--fen 'k7/8/8/8/8/8/8/K7 w'", "kivo: --fen is not an option of this program"},
        {"talmiro", "--fen 'k7/8/8/8/8/8/8/K7 w'", "talmiro: --fen is not an option of this program"},
        {"zorvik", "--fen 'k7/8/8/8/8/8/8/K7 w'", "zorvik: --fen is not an option of this program"},
        {"kivo", "--computer both", "kivo: --computer is not an option of this program"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(c.program, std::string(c.program) + " bad fen", "{enter}", c.options);
        EXPECT_EQ(r.exitCode, 2) << c.options;
        EXPECT_TRUE(has(r.output, c.message)) << c.options << ": " << r.output;
    }
}

}  // namespace
}  // namespace kivo
