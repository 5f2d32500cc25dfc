// Runs the scenario files in tests/scenarios/runs: each names a program, the
// keys it gets and what it must leave behind. Format, one item a line:
//   run <name>                  starts a scenario
//   program <name>...           the programs it runs (each the same way)
//   options <text>              instead of --seed 1
//   keys <keys>                 key script text; {hold} is a key an hour later
//   moves <m>...                cursor moves such as e2e4 from where the last
//                               one ended; !b1b3 is refused, @e4 moves the
//                               cursor's start (the computer moved there)
//   exit <code>                 the exit code
//   states <n>                  how many --state lines
//   state <i|last> <field> <value>   a field of a state line, as written
//   square <i|last> <sq> <code>      a square's code in a state line
//   text <x> <y> <colour> <text>     the screenshot shows this text there
//   pixel <x> <y> <colour>           a pixel of the screenshot
//   at <sq> <dx> <dy> <colour>       a pixel at an offset from a square's corner
//   black <x0> <y0> <x1> <y1>        the screenshot is black in this rectangle
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenarios/run_program.h"
#include "tests/support/notation.h"

namespace kivo::scenario {
namespace {

struct Check {
    std::string kind;
    std::vector<std::string> words;
    std::string rest;  // the text after the kind's fixed words
};

struct Scenario {
    std::string name, file;
    int line = 0;
    std::vector<std::string> programs;
    std::string options = "--seed 1", keys;
    CursorScript cursor;
    std::vector<Check> checks;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.file << ":" << s.line; }

// Words of a line, and the text after the first `fixed` of them.
std::vector<std::string> splitWords(const std::string& line, size_t fixed, std::string& rest) {
    std::vector<std::string> words;
    size_t i = 0;
    while (words.size() < fixed && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    rest = i < line.size() ? line.substr(i + 1) : "";
    return words;
}

size_t fixedWords(const std::string& kind) {
    if (kind == "state") return 3;
    if (kind == "text") return 4;
    return 1000;  // all words
}

void addMoves(Scenario& s, const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w[0] == '!') {
            s.cursor.refused(w.c_str() + 1);
        } else if (w[0] == '@') {
            const Square at = testing::sq(w.substr(1));
            s.cursor.startAt(at.file, at.rank);
        } else {
            s.cursor.move(w.c_str());
        }
    }
    s.keys += s.cursor.keys;
    s.cursor.keys.clear();
}

std::vector<Scenario> readScenarios() {
    std::vector<Scenario> all;
    const fs::path dir = fs::path(KIVO_SOURCE_DIR) / "tests" / "scenarios" / "runs";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".run") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (line.empty() || line[0] == '#') continue;
            std::string rest;
            const std::string kind = splitWords(line, 1, rest)[0];
            const std::vector<std::string> words = splitWords(line, fixedWords(kind), rest);
            if (kind == "run") {
                all.push_back(Scenario{});
                all.back().name = words.at(1);
                all.back().file = file.filename().string();
                all.back().line = number;
                continue;
            }
            if (all.empty()) throw std::runtime_error(file.string() + ": an item before the first run");
            Scenario& s = all.back();
            if (kind == "program") {
                s.programs.assign(words.begin() + 1, words.end());
            } else if (kind == "options") {
                s.options = line.substr(8);
            } else if (kind == "keys") {
                std::string k = line.substr(5);
                for (size_t at; (at = k.find("{hold}")) != std::string::npos;) k.replace(at, 6, Hold);
                s.keys += k;
            } else if (kind == "moves") {
                addMoves(s, words);
            } else {
                s.checks.push_back(Check{kind, words, rest});
            }
        }
    }
    return all;
}

int boardSide(const std::string& program) { return program == "talmiro" || program == "zorvik" ? 6 : 8; }

// True when the picture shows exactly this text in the text's box at (x, y).
::testing::AssertionResult showsText(const Picture& pic, int x, int y, const std::string& text, int colour) {
    auto expected = std::make_unique<Screen>();
    setColour(*expected, colour);
    setTextMagnification(*expected, 2);
    outTextXY(*expected, x, y, text);
    if (pic.width != ScreenWidth || pic.height != ScreenHeight)
        return ::testing::AssertionFailure() << "no 640x480 screenshot";
    for (int py = y; py < y + 16; ++py)
        for (int px = x; px < x + 16 * static_cast<int>(text.size()); ++px)
            if (pic.at(px, py) != expected->pixels[py][px])
                return ::testing::AssertionFailure()
                       << "\"" << text << "\" differs at (" << px << ", " << py << "): " << pic.at(px, py);
    return ::testing::AssertionSuccess();
}

const std::string& stateLine(const ProgramRun& r, const std::string& which) {
    static const std::string none = "<no such state>";
    if (r.states.empty()) return none;
    const size_t i = which == "last" ? r.states.size() - 1 : std::stoul(which);
    return i < r.states.size() ? r.states[i] : none;
}

void check(const ProgramRun& r, const std::string& program, const Check& c) {
    const auto& w = c.words;
    if (c.kind == "exit") {
        EXPECT_EQ(r.exitCode, std::stoi(w.at(1))) << r.stderrText;
    } else if (c.kind == "states") {
        ASSERT_EQ(r.states.size(), std::stoul(w.at(1))) << r.stderrText;
    } else if (c.kind == "state") {
        EXPECT_EQ(ProgramRun::field(stateLine(r, w.at(1)), w.at(2)), c.rest) << w.at(2);
    } else if (c.kind == "square") {
        const int n = boardSide(program);
        const Square s = testing::sq(w.at(2));
        const std::string squares = ProgramRun::field(stateLine(r, w.at(1)), "squares");
        EXPECT_EQ(squareCode(squares, n, s.file, s.rank), std::stoi(w.at(3))) << w.at(2);
    } else if (c.kind == "text") {
        EXPECT_TRUE(showsText(r.screenshot, std::stoi(w.at(1)), std::stoi(w.at(2)), c.rest, std::stoi(w.at(3))));
    } else if (c.kind == "pixel" || c.kind == "at") {
        ASSERT_EQ(r.screenshot.width, ScreenWidth) << "no screenshot";
        int x = 0, y = 0, colour = 0;
        if (c.kind == "pixel") {
            x = std::stoi(w.at(1)), y = std::stoi(w.at(2)), colour = std::stoi(w.at(3));
        } else {
            const Square s = testing::sq(w.at(1));
            x = 70 + 50 * s.file + std::stoi(w.at(2));
            y = 50 * boardSide(program) - 50 * s.rank + std::stoi(w.at(3));
            colour = std::stoi(w.at(4));
        }
        EXPECT_EQ(r.screenshot.at(x, y), colour) << "(" << x << ", " << y << ")";
    } else if (c.kind == "black") {
        ASSERT_EQ(r.screenshot.width, ScreenWidth) << "no screenshot";
        const int x0 = std::stoi(w.at(1)), y0 = std::stoi(w.at(2)), x1 = std::stoi(w.at(3)), y1 = std::stoi(w.at(4));
        EXPECT_EQ(countColour(r.screenshot, x0, y0, x1, y1, 0), (x1 - x0 + 1) * (y1 - y0 + 1));
    } else {
        ADD_FAILURE() << "unknown item " << c.kind;
    }
}

class Run : public ::testing::TestWithParam<Scenario> {};

TEST_P(Run, LeavesWhatItsFileSays) {
    const Scenario& s = GetParam();
    ASSERT_FALSE(s.programs.empty()) << "no program";
    for (const std::string& program : s.programs) {
        SCOPED_TRACE(program + " in " + s.file + ":" + std::to_string(s.line));
        const ProgramRun r = runProgram(program, s.keys, s.options);
        for (const Check& c : s.checks) {
            SCOPED_TRACE(c.kind + " " + c.rest);
            check(r, program, c);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenario, Run, ::testing::ValuesIn(readScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& p) { return p.param.name; });

}  // namespace
}  // namespace kivo::scenario
