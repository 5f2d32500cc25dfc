/*
 * Checks the console text that the programs print before their first question. Each test builds
 * the expected intro from a program's own part and the shared help and credits, runs the program
 * with a short key script and compares the whole transcript. The script ends with the intro's
 * Enter, so a matching transcript holds the intro, one form feed for the clear and the unanswered
 * mode question.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

// n must not be negative: the cast would make it a huge length and the string constructor would
// throw.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The lines every intro shares after the program's own part.
std::string helpAndCredits() {
    return sp(15) + "Make your moves by the ARROW keys and ENTER.\n\n" + sp(15) +
           "If you want to quit a clear game, press ESC.\n\n"
           "You can cheat the program many ways. But if you do so, it is a MORAL WINNER !\n\n\n" +
           sp(24) + "Program by the KIVO team\n" + sp(21) + "Chess advice by the KIVO team\n" + sp(21) +
           "Music by the KIVO team\n\n" + sp(31) + "PRESS ENTER ";
}

// No line end here, since it comes only with an answer and these runs give none.
const std::string Select = "\nSelect: N = normal, A = autoplay, 2 = 2 players >";

TEST(Intro, KivoTextThenEnterClearsTheConsole) {
    const std::string intro =
        "\n\n" + sp(14) + "Velbrand proudly presents:\n\n" + sp(29) + "KIVO version 2.0\n" + sp(24) +
        "THE SHOCKING CHESS PROGRAM\n\n" + sp(5) +
        "KIVO is a chess program for those who think that common chess\n" + sp(2) +
        "programs are too tough for them. KIVO has more humanity. It doesn't\n"
        "attack all the time like public prosecutor. Still it plays better chess\n" +
        sp(3) + "than easy levels of many other programs. Because KIVO is really a\n" + sp(11) +
        "\"poor mans chess program\", it is also FREEWARE.\n\n\n" + helpAndCredits();
    // Keys other than Enter are ignored at the intro.
    const ProgramRun r = runProgram("kivo", "x {esc}{enter}");
    // Code 3: the script ran out while the program still wanted a key.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.transcript, intro + "\f" + Select);
}

TEST(Intro, SmallBoardProgramsEndPressEnterWithALineEnd) {
    struct Case {
        const char* program;
        std::string banner;
    } cases[] = {
        {"talmiro", sp(25) + "TALMIRO version 1.0"},
        {"zorvik", sp(29) + "ZORVIK version 1.0"},
    };
    for (const Case& c : cases) {
        const std::string intro = "\n\n\n\n\n\n\n" + sp(14) + "Velbrand proudly presents:\n\n\n" + c.banner +
                                  "\n\n\n" + helpAndCredits() + "\n";
        const ProgramRun r = runProgram(c.program, "{enter}");
        EXPECT_EQ(r.exitCode, 3) << c.program;
        EXPECT_EQ(r.transcript, intro + "\f" + Select) << c.program;
    }
}

}  // namespace
}  // namespace kivo::scenario
