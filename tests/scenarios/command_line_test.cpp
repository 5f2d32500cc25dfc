// Each program's own command line: --help lists the options that program
// takes, --version names the program's version and the one its intro shows,
// and a refused command line is one line naming the fault and a pointer to
// --help, exit 2, as GNU tools do.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

// The exit code stays -1 unless the command ended normally, a value that neither of the expected
// codes, 0 and 2, can match.
struct Output {
    int exitCode = -1;
    std::string out, err;
};

// Runs programs/<name>/<name> with the arguments (shell words) and no display.
Output runCommand(const std::string& name, const std::string& args) {
    // The process id keeps test processes running side by side apart, the counter the calls within
    // one process, so no run reads another's output.
    static int counter = 0;
    const fs::path dir =
        fs::temp_directory_path() / ("kivo_command_line_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(dir);
    const fs::path exe = fs::path(binaryDir()) / "programs" / name / name;
    // The arguments go in unquoted for the shell to split, so a value with a space brings its own
    // quotes: --fen '8/8/8/8/8/8/8 w' arrives as two words. The paths are quoted here.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY '" + exe.string() + "' " + args + " >'" +
                            (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    Output o;
    // std::system returns a wait status, not the exit code, which has to be taken out of it.
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = readFile(dir / "out.txt");
    o.err = readFile(dir / "err.txt");
    // Only after both files have been read: they lie in this folder.
    fs::remove_all(dir);
    return o;
}

// The newline that ends a text adds no empty line: "a\nb\n" gives two lines and an empty text
// none, so the size can serve as a count of messages.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The options the usage names at the start of its lines.
std::vector<std::string> listedOptions(const std::string& usage) {
    // From "  --seed N" the name runs from index 2 to the space at 8, giving "--seed". Where no
    // space follows, the length is huge and substr stops at the line's end. Options named further
    // along a line are not counted.
    std::vector<std::string> names;
    for (const std::string& line : linesOf(usage))
        if (line.rfind("  --", 0) == 0) names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

TEST(CommandLine, HelpListsOnlyTheProgramsOwnOptions) {
    // In the order of the usage, since the vectors are compared element by element: a new common
    // option has to be put in at its place here too.
    const std::vector<std::string> common = {
        "--headless", "--keys", "--keys-file", "--seed", "--clock", "--max-virtual-ms", "--screenshot",
        "--transcript", "--tones", "--state", "--threads", "--hash-mb", "--pgn", "--record", "--replay"};
    for (const char* program : {"kivo", "kivopos", "talmiro", "zorvik"}) {
        const Output o = runCommand(program, "--help");
        EXPECT_EQ(o.exitCode, 0) << program;
        EXPECT_EQ(o.err, "") << program;
        EXPECT_EQ(o.out.rfind(std::string("usage: ") + program + " [OPTION...]", 0), 0u) << o.out;
        std::vector<std::string> want = common;
        const bool startPosition = std::string(program) == "kivopos";
        // The start position's options stand between the common ones and the closing three, which
        // makes 21 names for kivopos and 18 for the others.
        if (startPosition) want.insert(want.end(), {"--fen", "--fen-level", "--computer"});
        want.insert(want.end(), {"--engine", "--help", "--version"});
        EXPECT_EQ(listedOptions(o.out), want) << program;
        // Nor does the rule of what needs --headless name the others' options.
        EXPECT_EQ(o.out.find("--fen") != std::string::npos, startPosition) << o.out;
        EXPECT_EQ(o.out.find("(kivopos)"), std::string::npos) << o.out;
    }
}

TEST(CommandLine, VersionNamesTheProgramAndTheVersionItsIntroShows) {
    // The first version comes from the build, so raising it needs no edit here; the intro's
    // versions are written out in the rows.
    const std::string version = KIVO_VERSION;
    struct Case {
        const char* program;
        std::string line;
    } cases[] = {
        {"kivo", "kivo " + version + " (KIVO version 2.0)"},
        {"kivopos", "kivopos " + version + " (KIVOPOS version 1.0)"},
        {"talmiro", "talmiro " + version + " (TALMIRO version 1.0)"},
        {"zorvik", "zorvik " + version + " (ZORVIK version 1.0)"},
    };
    for (const Case& c : cases) {
        const Output o = runCommand(c.program, "--version");
        EXPECT_EQ(o.exitCode, 0) << c.program;
        // The whole output is compared, so a second line or a missing newline fails.
        EXPECT_EQ(o.out, c.line + "\n");
        EXPECT_EQ(o.err, "") << c.program;
    }
}

// The --fen given to kivo has its eight ranks, so the refusal is about the program and not the
// value; kivopos, which takes the option, gets seven ranks and reports those.
TEST(CommandLine, ARefusedCommandLineIsOneLineAndWhereToLook) {
    struct Case {
        const char* program;
        const char* args;
        const char* fault;
    } cases[] = {
        {"kivo", "--frobnicate", "kivo: unknown option --frobnicate"},
        {"talmiro", "--seed", "talmiro: --seed needs a value"},
        {"zorvik", "--seed=-1", "zorvik: --seed needs a whole number from 0 to 4294967295, not \"-1\""},
        {"kivo", "--screenshot end.png", "kivo: --screenshot needs --headless"},
        {"kivo", "--fen '8/8/8/8/8/8/8/8 w'", "kivo: --fen is not an option of this program"},
        {"zorvik", "--fen-level 2", "zorvik: --fen-level is not an option of this program"},
        {"kivopos", "--fen-level 2", "kivopos: --fen-level needs --fen"},
        {"kivopos", "--fen '8/8/8/8/8/8/8 w'", "kivopos: --fen: the FEN has 7 ranks, not 8"},
    };
    for (const Case& c : cases) {
        const Output o = runCommand(c.program, c.args);
        EXPECT_EQ(o.exitCode, 2) << c.args;
        // Equality over all of stderr: the fault, the pointer to --help and nothing more.
        EXPECT_EQ(o.err, std::string(c.fault) + "\nTry '" + c.program + " --help'.\n") << c.args;
        EXPECT_EQ(o.out, "") << c.args;
    }
    // A file that cannot be read is no fault of the typing: its line alone.
    const Output missing = runCommand("kivo", "--headless --keys-file no-such-folder/keys.txt");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(linesOf(missing.err).size(), 1u) << missing.err;
    // Only the beginning is compared; the reason after the colon is left open.
    EXPECT_EQ(missing.err.rfind("kivo: cannot read the key script no-such-folder/keys.txt: ", 0), 0u) << missing.err;
}

}  // namespace
}  // namespace kivo::scenario
