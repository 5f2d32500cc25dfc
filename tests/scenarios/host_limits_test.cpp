// Runs that would never end on their own: a KIVOPOS position without kings
// in autoplay (the ESC of the script is never read, autoplay only tests for
// keys) ends at the virtual-time limit or on a signal, with every output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

// Queens on the kings' squares: no king on the board. Autoplay, sound on,
// level 1, no clock; the ESC never arrives.
const std::string KinglessAutoplay = "{enter}e11e10000e81e80000yay1n{esc}";

TEST(HostLimits, TheVirtualTimeLimitEndsAnEndlessGameWithFour) {
    const ProgramRun r = runProgram("kivopos", KinglessAutoplay, "--seed 1 --max-virtual-ms 600000");
    EXPECT_EQ(r.exitCode, 4) << r.stderrText;
    ASSERT_EQ(r.states.size(), 1u);  // the line at exit
    EXPECT_EQ(r.last("gameOver"), "false");
    EXPECT_GT(std::stoi(r.last("halfMoveCount")), 101);
    ASSERT_FALSE(r.tones.empty());
    EXPECT_LE(r.tones.back().first, 600000);
    EXPECT_EQ(r.screenshot.width, 640);
    EXPECT_EQ(r.screenshot.height, 480);
}

TEST(HostLimits, AStopSignalEndsTheRunWithEveryOutputWritten) {
    for (const int sig : {SIGTERM, SIGINT}) {
        const fs::path dir = fs::temp_directory_path() / ("kivo_signal_" + std::to_string(::getpid()) + "_" +
                                                          std::to_string(sig));
        fs::create_directories(dir);
        const std::string exe = (fs::path(binaryDir()) / "programs" / "kivopos" / "kivopos").string();
        const std::string state = (dir / "state.txt").string(), tones = (dir / "tones.txt").string(),
                          transcript = (dir / "transcript.txt").string(), shot = (dir / "shot.png").string();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A thousand years of virtual time: only the signal ends it.
            execl(exe.c_str(), exe.c_str(), "--headless", "--seed", "1", "--max-virtual-ms", "31536000000000",
                  "--keys", KinglessAutoplay.c_str(), "--state", state.c_str(), "--tones", tones.c_str(),
                  "--transcript", transcript.c_str(), "--screenshot", shot.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Signal once the game is under way: its first moves have sounded.
        for (int i = 0; i < 1000 && (!fs::exists(tones) || fs::file_size(tones) < 1000); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        const std::string lines = readFile(state);
        EXPECT_EQ(lines.rfind("{\"program\":\"kivopos\"", 0), 0u) << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
        EXPECT_NE(readFile(transcript).find("White King's square >e1"), std::string::npos);
        EXPECT_GE(readFile(tones).size(), 1000u);
        const Picture pic = readPicture(shot);
        EXPECT_EQ(pic.width, 640);
        EXPECT_EQ(pic.height, 480);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
}

}  // namespace
}  // namespace kivo::scenario
