// A replay file is data from elsewhere: it may hold what --record writes (its
// options line, keys and waits) and nothing that writes a file, and it plays
// the game its options line describes.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

struct Replayed {
    int exitCode = -1;
    std::string out, err, state;
    bool victimIntact = false;  // the file a hostile replay names is as it was
    bool stateWritten = false;
};

// Replays the file's text headless with --state in a scratch folder, where
// "VICTIM" in the text names a file that holds "precious".
Replayed replay(const std::string& program, std::string text) {
    static int counter = 0;
    const fs::path dir = fs::temp_directory_path() /
                         ("kivo_replayfile_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(dir);
    const fs::path victim = dir / "victim.txt", file = dir / "run.replay", state = dir / "state.txt";
    std::ofstream(victim) << "precious";
    for (size_t at; (at = text.find("VICTIM")) != std::string::npos;) text.replace(at, 6, victim.string());
    std::ofstream(file) << text;
    const std::string cmd = "cd '" + dir.string() + "' && '" + binaryDir() + "/programs/" + program + "/" + program +
                            "' --headless --replay '" + file.string() + "' --state '" + state.string() + "' >'" +
                            (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    Replayed r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir / "out.txt");
    r.err = readFile(dir / "err.txt");
    r.state = readFile(state);
    r.stateWritten = fs::exists(state);
    r.victimIntact = readFile(victim) == "precious";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return r;
}

TEST(ReplayFile, WhatRecordDoesNotWriteIsRefusedBeforeAnythingRuns) {
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"--seed 5 --clock 12:00:00\n{shot VICTIM}{enter}\n", "asks for a picture ({shot "},
        {"--seed 5 --clock 12:00:00\n{enter}nyn\n{enter}{shot victim.txt}\n", "asks for a picture ({shot victim.txt})"},
        {"--seed 5 --clock 12:00:00 --screenshot VICTIM\n{enter}\n", "--screenshot is not an option a replay file carries"},
        {"--seed 5 --seed 6\n{enter}\n", "--seed is given twice"},
        {"--seed 5 --fen '8/2K2Q2/8/k7/8/8/8/8 w - - 0 1'\n{enter}\n", "--fen is not an option of this program"},
    };
    for (const Case& c : cases) {
        const Replayed r = replay("kivo", c.text);
        EXPECT_EQ(r.exitCode, 2) << c.text;
        EXPECT_NE(r.err.find(std::string("kivo: the replay file") ), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << c.text << ": " << r.err;
        EXPECT_TRUE(r.victimIntact) << c.text;
        EXPECT_FALSE(r.stateWritten) << c.text << ": the run started";
    }
}

TEST(ReplayFile, ItsOptionsLineGivesTheStartPosition) {
    // As the window's --record writes a --fen run: Enter at the intro, no
    // clock, the cool-game answer, no other setting.
    const Replayed r = replay("kivopos",
                              "--seed 1 --clock 12:00:00 --fen '8/2K2Q2/8/k7/8/8/8/8 w - - 0 1' --fen-level 4\n"
                              "{wait 900}{enter}n\n# state {}\nyn\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "moves: f7b3; lastScore: 9999\n");
    EXPECT_NE(ProgramRun::field(r.state, "gameRecord"), "<missing gameRecord>") << r.state;
    // A start position the program refuses is refused in the file too.
    const Replayed bad = replay("kivopos", "--seed 1 --fen '8/8/8/8/8/8/8 w'\n{enter}\n");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("kivopos: the replay file's options line: --fen: the FEN has 7 ranks, not 8"),
              std::string::npos)
        << bad.err;
}

}  // namespace
}  // namespace kivo::scenario
