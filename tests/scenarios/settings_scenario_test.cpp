/*
 * Drives KIVO's settings dialog with scripted keys and checks it from two sides: the transcript
 * after the intro's clear must hold the expected questions, and the --state lines must hold the
 * answers. The prompt constants are joined in the order the program asks: mode, colour, sound,
 * level, clock. The key strings follow the same order after the intro's {enter}, so a question
 * added or dropped in the program shifts the meaning of the keys behind it. The last test plays on
 * past the end of the game and checks the closing text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/scenarios/run_program.h"

namespace kivo::scenario {
namespace {

std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

// What the console shows after the intro, up to the first key of the game.
const std::string Select = "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n";
const std::string Colour = "\nYour color is white? (Y/N) >";
const std::string Sound = "\n\nDo you want sound? (Y/N) >";
const std::string Level =
    "\n\n\n\nWhat level do you want?\n\n1 = Ridiculous level\n\n2 = Easy level\n\n3 = Suitable level\n\n"
    "4 = Hard level              (Moves take long time.)\n\n"
    "5 = Very hard level         (Moves take very very long time.)\n";
const std::string Choice = "\n\n Your Choice >";
const std::string NoClock = "\n\n    Game ends when time is up (Y/N) >";

// The dialog's part of the transcript: after the intro's clear.
std::string dialog(const ProgramRun& r) {
    // Cuts at the first form feed, so a later clear would stay in the result and make a comparison
    // fail.
    const size_t ff = r.transcript.find('\f');
    return ff == std::string::npos ? "<no clear>" : r.transcript.substr(ff + 1);
}

TEST(SettingsDialog, NormalGameAsBlackWithSound) {
    // After the intro: n = normal, n = not White, y = sound, 1 = level, n = no clock.
    const ProgramRun r = runProgram("kivo", "{enter}nny1n");
    EXPECT_EQ(r.exitCode, 3);  // the keys ran out at the human's first move
    EXPECT_EQ(dialog(r), Select + Colour + Sound + Level + Choice + NoClock);
    EXPECT_EQ(r.last("humanSide"), "false");
    EXPECT_EQ(r.last("soundOn"), "true");
    EXPECT_EQ(r.last("level"), "1");
    EXPECT_EQ(r.last("timeLimitOn"), "false");
    EXPECT_EQ(r.last("whiteLimit"), "500");
    // The computer opened with White, with its move beep.
    EXPECT_EQ(r.last("halfMoveCount"), "1");
    EXPECT_EQ(r.last("gameRecord").size(), 6u);  // four digits in quotes
    int beeps = 0;
    // A beep is a 300 Hz entry whose next entry is the tone going off 240 ms later. With i + 1 in
    // the bound an empty log ends the loop at once, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < r.tones.size(); ++i)
        if (r.tones[i].second == 300 && r.tones[i + 1].second == 0 &&
            r.tones[i + 1].first - r.tones[i].first == 240)
            ++beeps;
    EXPECT_EQ(beeps, 1);
}

TEST(SettingsDialog, TwoPlayersAndAutoplaySkipTheColourQuestion) {
    // 2 = two players, n = no sound, 1 = level, n = no clock. Hold keeps the script from running
    // out while the game still looks for waiting keys.
    const ProgramRun two = runProgram("kivo", "{enter}2n1n{esc}" + Hold);
    EXPECT_EQ(dialog(two), Select + Sound + Level + Choice + NoClock);
    // After one turn the keyboard's side has been switched to Black.
    EXPECT_EQ(ProgramRun::field(two.states.front(), "humanSide"), "false");
    EXPECT_EQ(two.last("soundOn"), "false");
    EXPECT_EQ(two.last("gameOver"), "true");
    for (const auto& t : two.tones) EXPECT_EQ(t.second, 0) << "a tone with sound off";

    // The capitals A and N show that answers are taken in either case.
    const ProgramRun autoplay = runProgram("kivo", "{enter}AN1n{wait 1}{esc}" + Hold);
    EXPECT_EQ(dialog(autoplay), Select + Sound + Level + Choice + NoClock);
}

TEST(SettingsDialog, LevelQuestionIgnoresWrongKeys) {
    // 0, 6, x and {enter} are refused, and each brings the choice prompt again, so 3 answers the
    // fifth prompt. The list of levels is printed just once.
    const ProgramRun r = runProgram("kivo", "{enter}2n06x{enter}3n{esc}" + Hold);
    std::string choices;
    for (int i = 0; i < 5; ++i) choices += Choice;
    EXPECT_EQ(dialog(r), Select + Sound + Level + choices + NoClock);
    EXPECT_EQ(r.last("level"), "3");
    EXPECT_EQ(r.last("lastMove"), "{\"fromRank\":3,\"fromFile\":3,\"toRank\":2,\"toFile\":4}");
}

TEST(SettingsDialog, ClockAnswers) {
    const std::string both = "\n\nBoth sides have 5 minutes (Y/N) >";
    // In the last case 1x and 99999 are refused while 12 and -3 are taken: being a whole number is
    // not enough, and a negative one passes. A repeated question follows a single line end, a new
    // one also a blank line.
    struct Case {
        const char* keys;
        const char* on;
        const char* white;
        const char* black;
        std::string transcript;
    } cases[] = {
        {"n", "false", "500", "500", NoClock},
        {"yY", "true", "5", "5", NoClock + both},
        {"yn12{enter}7{enter}", "true", "12", "7",
         NoClock + both + "\n\nHow many minutes for white >12\n\nHow many minutes for black >7\n"},
        // A line without a whole number is asked again on the next line.
        {"yn1x{enter}12{enter}99999{enter}-3{enter}", "true", "12", "-3",
         NoClock + both +
             "\n\nHow many minutes for white >1x\nHow many minutes for white >12\n\n"
             "How many minutes for black >99999\nHow many minutes for black >-3\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram("kivo", std::string("{enter}2n1") + c.keys + "{esc}" + Hold);
        // No key answers what comes after the game, so the script runs out; the farewell test adds
        // nn and gets 0.
        EXPECT_EQ(r.exitCode, 3) << c.keys;
        EXPECT_EQ(dialog(r), Select + Sound + Level + Choice + c.transcript) << c.keys;
        EXPECT_EQ(r.last("timeLimitOn"), c.on) << c.keys;
        EXPECT_EQ(r.last("whiteLimit"), c.white) << c.keys;
        EXPECT_EQ(r.last("blackLimit"), c.black) << c.keys;
    }
}

TEST(SettingsDialog, FarewellScreenAtTheEnd) {
    const ProgramRun r = runProgram("kivo", "{enter}2n1n{esc}nn" + Hold);
    EXPECT_EQ(r.exitCode, 0);
    std::string farewell = sp(34) + "FEEDBACK\n\n" + sp(2) +
                           "If you want to give me any feedback, you can send it to my address below.\n\n";
    for (const char* line : {"The KIVO family of chess programs", "KIVO, KIVOPOS, TALMIRO and ZORVIK",
                             "Feedback is welcome", "in the project's issue tracker.",
                             "There is no postal address."}) {
        // Centres the line in 80 columns, rounding down: 19 characters give (80 - 19) / 2 = 30
        // spaces.
        farewell += sp((80 - static_cast<int>(std::strlen(line))) / 2) + line + "\n";
    }
    farewell += "\n" + sp(20) + "E-mail :   (none)\n\n";
    farewell = "\f" + farewell;  // on a blank console
    // Must stop the test when it fails: the unsigned subtraction below would wrap and substr would
    // throw.
    ASSERT_GE(r.transcript.size(), farewell.size());
    EXPECT_EQ(r.transcript.substr(r.transcript.size() - farewell.size()), farewell);
}

}  // namespace
}  // namespace kivo::scenario
