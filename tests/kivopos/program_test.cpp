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

ProgramRun runKivopos(std::string name, const std::string& keys) {
    for (char& ch : name) {
        if (ch == ' ') ch = '_';
    }
    const fs::path dir = fs::temp_directory_path() / ("kivopos_" + name + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "keys.txt") << keys;
    const std::string cmd = binaryDir() + "/programs/kivopos/kivopos --headless --seed 7" +
                            " --keys-file " + (dir / "keys.txt").string() +
                            " --transcript " + (dir / "transcript.txt").string() +
                            " --state " + (dir / "state.json").string() + " > " +
                            (dir / "out.txt").string() + " 2>&1";
    ProgramRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.transcript = readFile(dir / "transcript.txt");
    std::istringstream states(readFile(dir / "state.json"));
    for (std::string line; std::getline(states, line);) r.states.push_back(line);
    fs::remove_all(dir);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Answers to the closing dialog questions, the level and the clock.
std::string settings(const char* sideModeColourSound, char level) {
    return std::string(sideModeColourSound) + level + "n";
}

constexpr const char* kBareKings = "e100000e800000";
// The end of a game: a cool game, the closing scene to its end, no new setting.
constexpr const char* kFinish = "yn";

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
            runKivopos(c.what, std::string("{enter}") + c.position + settings("ynnn", c.level) + kFinish);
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
                                             "{wait 60000}{esc}" + kFinish);
        EXPECT_EQ(r.exitCode, 0) << c.what;
        ASSERT_EQ(r.states.size(), 2u) << c.what;
        EXPECT_FALSE(has(r.states[0], "\"gameRecord\":\"\"")) << c.what << ": no move was played";
    }
}

}  // namespace
}  // namespace kivo
