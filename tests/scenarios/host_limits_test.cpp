// Runs that would never end on their own: a KIVOPOS position without kings
// in autoplay (the ESC of the script is never read, autoplay only tests for
// keys) ends at the virtual-time limit or on a signal, with every output.
// What bounds a run's work and memory: a signal ends it at the next step,
// a script takes a limited number of pictures, and the search's table is
// what the system can give and resident as far as it is used.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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
        // Signal once the game is under way: its first moves have sounded
        // (into the temporary file that becomes the tone log at the end).
        auto sounded = [&] {
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().rfind(".tones.txt.", 0) == 0 && e.file_size() >= 1000) return true;
            return false;
        };
        for (int i = 0; i < 1000 && !sounded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

// A scratch folder of its own, removed at the end.
struct Scratch {
    fs::path dir;
    explicit Scratch(const std::string& name)
        : dir(fs::temp_directory_path() / ("kivo_" + name + "_" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

size_t filesIn(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    return n;
}

std::string exePath(const std::string& program) {
    return (fs::path(binaryDir()) / "programs" / program / program).string();
}

TEST(HostLimits, ASignalEndsARunOfThreeThousandPicturesAtThePictureItCameIn) {
    const Scratch scratch("shots");
    const fs::path shots = scratch.dir / "shots";
    fs::create_directories(shots);
    std::string keys;
    for (int i = 0; i < 3000; ++i) keys += "{shot " + (shots / ("s" + std::to_string(10000 + i) + ".png")).string() + "}";
    keys += "{enter}";
    const fs::path keyFile = scratch.dir / "keys.txt", state = scratch.dir / "state.txt";
    std::ofstream(keyFile) << keys;
    const std::string exe = exePath("kivo");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(exe.c_str(), exe.c_str(), "--headless", "--keys-file", keyFile.c_str(), "--state", state.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 6000 && filesIn(shots) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The pictures the host had written when the signal was sent: at most
    // the one it was writing comes after it (and one that was on its way).
    const size_t before = filesIn(shots);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_GE(before, 1u);
    EXPECT_LE(filesIn(shots), before + 2) << "pictures written after the signal";
    EXPECT_EQ(readFile(state).rfind("{\"program\":\"kivo\"", 0), 0u) << "no state line at exit";
}

TEST(HostLimits, AScriptTakesAtMostTenThousandPictures) {
    std::string keys;
    for (int i = 0; i <= 10000; ++i) keys += "{shot a.png}";
    const ProgramRun r = runProgram("kivo", keys + "{enter}");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("kivo: the key script asks for more than 10000 pictures ({shot FILE})"),
              std::string::npos)
        << r.stderrText;
    const std::string help = binaryDir() + "/programs/kivo/kivo --help";
    std::FILE* out = popen(help.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    for (char buf[4096]; size_t n = std::fread(buf, 1, sizeof buf, out);) text.append(buf, n);
    pclose(out);
    EXPECT_NE(text.find("{shot FILE} (at most 10000)"), std::string::npos) << text;
}

// A limit of the address space leaves the sanitizers no room for their
// shadow memory: the sanitizer build's programs cannot run under one (its
// fallback is the search tests' petabyte table).
#if !defined(__SANITIZE_ADDRESS__)
// A run under a limit of its address space (ulimit -v, in KB): its exit
// status, what it said and its state lines.
struct LimitedRun {
    int exitCode = -1;
    std::string stderrText, state;
};
LimitedRun runLimited(const std::string& program, long limitKb, const std::string& options) {
    const Scratch scratch("limited");
    const fs::path err = scratch.dir / "err.txt", state = scratch.dir / "state.txt";
    const std::string cmd = "sh -c 'ulimit -v " + std::to_string(limitKb) + "; exec \"$0\" \"$@\"' '" +
                            exePath(program) + "' --headless --seed 3 " + options + " --state '" + state.string() +
                            "' 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    LimitedRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    r.stderrText = readFile(err);
    r.state = readFile(state);
    return r;
}

TEST(HostLimits, ATableTheSystemCannotGiveIsMadeAsLargeAsItCanBe) {
    // Autoplay at level 5 for 20 virtual seconds; the ESC is never read.
    const std::string autoplay = "--keys '{enter}a y5n{wait 20000}{esc}n'";
    struct Case {
        const char* program;
        long limitKb;
        const char* hashMb;
        const char* said;  // empty: nothing
    } cases[] = {
        {"talmiro", 1000000, "2048", "talmiro: --hash-mb 2048: the system cannot give that much; the search's table has "},
        {"kivo", 1000000, "4096", "kivo: --hash-mb 4096: the system cannot give that much; the search's table has "},
        {"zorvik", 1000000, "64", ""},
    };
    for (const Case& c : cases) {
        const LimitedRun r = runLimited(c.program, c.limitKb, autoplay + " --hash-mb " + c.hashMb);
        EXPECT_EQ(r.exitCode, 3) << c.program << ": " << r.stderrText;
        if (*c.said) {
            EXPECT_EQ(r.stderrText.rfind(c.said, 0), 0u) << r.stderrText;
            EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
        } else {
            EXPECT_EQ(r.stderrText, "");
        }
        EXPECT_EQ(r.state.rfind(std::string("{\"program\":\"") + c.program, 0), 0u) << r.state;
    }
}

#endif

TEST(HostLimits, TheLargestTableKeepsResidentOnlyWhatAShortGameUses) {
    const Scratch scratch("resident");
    const std::string exe = exePath("kivo");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(exe.c_str(), exe.c_str(), "--headless", "--seed", "3", "--hash-mb", "4096", "--keys",
              "{enter}a y5n{wait 20000}{esc}n", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    // ru_maxrss in KB: a table of 4 GB, of which the game touched a little.
    EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "KB resident at most";
}

}  // namespace
}  // namespace kivo::scenario
