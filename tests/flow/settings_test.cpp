/*
 * Checks the questions asked before and between games: mode, colour, sound, level, time limits and
 * the two yes-or-no prompts in graphics mode. Scripted keys are queued on the host, one question
 * function is called, and the stored settings are compared together with the exact console
 * transcript. An empty key queue afterwards shows that the function read all its input, including
 * keys it rejected. The last tests look at the graphics mode flag and the screen, because those
 * prompts are drawn and not printed.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/interaction/interaction.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo::testing {
namespace {

// The first question treats an unknown key as normal mode, and only N means no sound, so q or
// Enter turns it on. Colour is asked in normal mode alone. Otherwise it is fixed, White for two
// players and Black for autoplay, and an empty line takes the question's place.
TEST(Settings, ModeColourAndSoundQuestions) {
    struct Case {
        const char* keys;
        bool humanWhite, bothSame, sound;
        const char* transcript;
    } cases[] = {
        {"nyy", true, false, true,
         "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n\nYour color is white? (Y/N) >\n\n"
         "Do you want sound? (Y/N) >"},
        {"xNn", false, false, false,
         "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n\nYour color is white? (Y/N) >\n\n"
         "Do you want sound? (Y/N) >"},
        {"a\r", false, true, true,
         "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n\n\nDo you want sound? (Y/N) >"},
        {"AN", false, true, false,
         "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n\n\nDo you want sound? (Y/N) >"},
        {"2q", true, true, true,
         "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n\n\nDo you want sound? (Y/N) >"},
    };
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        // Starts as true, so normal mode has to clear it actively.
        h.g.settings.bothSidesSame = true;
        pushKeys(h.host.keys, c.keys);
        askModeColourSound(h.g);
        EXPECT_EQ(h.g.settings.chosenHumanSide, c.humanWhite) << c.keys;
        EXPECT_EQ(h.g.settings.bothSidesSame, c.bothSame) << c.keys;
        EXPECT_EQ(h.g.settings.soundOn, c.sound) << c.keys;
        EXPECT_EQ(h.platform->console.transcript, c.transcript) << c.keys;
        EXPECT_TRUE(h.host.keys.empty()) << c.keys;
    }
}

TEST(Settings, StartPositionIsRebuiltFromTheRulesWithScoreZero) {
    GameRig h(talmiroRules());
    // Spoils the stored start before the questions. The answers for two players and sound are
    // enough to finish them, and afterwards the position and both king squares must match the
    // rules again.
    h.g.startPosition.at(1, 1) = 0;
    h.g.startPosition.score = 77;
    h.g.startBlackKing = {1, 1};
    pushKeys(h.host.keys, "2y");
    askModeColourSound(h.g);
    EXPECT_EQ(h.g.startPosition, talmiroRules().startPosition);
    EXPECT_EQ(h.g.startPosition.score, 0);
    EXPECT_EQ(h.g.startWhiteKing, (Square{4, 1}));
    EXPECT_EQ(h.g.startBlackKing, (Square{4, 6}));
}

std::string kivoLevelScreen() {
    return "\n\n\n\nWhat level do you want?\n\n"
           "1 = Ridiculous level\n\n2 = Easy level\n\n3 = Suitable level\n\n"
           "4 = Hard level              (Moves take long time.)\n\n"
           "5 = Very hard level         (Moves take very very long time.)\n";
}

TEST(Settings, LevelQuestionRepeatsItsPromptForWrongKeys) {
    GameRig h(kivoRules());
    h.g.lastMove = Move{7, 7, 6, 6};
    // Three of the four keys are refused. Each refusal prints the prompt again without echoing the
    // key, so it appears four times, but the level list only once.
    pushKeys(h.host.keys, "06x3");
    EXPECT_EQ(askLevel(h.g), 3);
    EXPECT_EQ(h.platform->console.transcript,
              kivoLevelScreen() + "\n\n Your Choice >\n\n Your Choice >\n\n Your Choice >\n\n Your Choice >");
    // Choosing a level also replaces the last move with a fixed one, hence the different move set
    // above.
    EXPECT_EQ(h.g.lastMove, (Move{3, 3, 2, 4}));
    // The remark begins 28 characters into the line for level 4, so the padding between the two
    // texts is checked as well.
    EXPECT_EQ(h.platform->console.transcript.find("(Moves"), kivoLevelScreen().find("4 = ") + 28);
}

// The keys probe both ends of the range. The first program refuses 9, 8 and 7 and accepts 5. The
// second refuses 0 and the colon, the characters just before 1 and just after 9. The last program
// sets a different fixed move.
TEST(Settings, LevelKeysGoUpToTheProgramsHighestLevel) {
    struct Case {
        const VariantRules* rules;
        const char* keys;
        i16 level;
        Move lastMove;
    } cases[] = {
        {&kivoRules(), "9875", 5, {3, 3, 2, 4}},
        {&talmiroRules(), "0:9", 9, {3, 3, 2, 4}},
        {&zorvikRules(), "1", 1, {3, 3, 2, 4}},
        {&kivoposRules(), "2", 2, {1, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        GameRig h(*c.rules);
        pushKeys(h.host.keys, c.keys);
        EXPECT_EQ(askLevel(h.g), c.level) << c.rules->programName;
        EXPECT_EQ(h.g.lastMove, c.lastMove) << c.rules->programName;
        EXPECT_TRUE(h.host.keys.empty()) << c.rules->programName;
    }
    // These rules word the screen differently and mention levels above 5. The first 30 characters
    // are four line breaks, the 24 of the question and two more breaks.
    GameRig small(zorvikRules());
    pushKeys(small.host.keys, "4");
    askLevel(small.g);
    EXPECT_EQ(small.platform->console.transcript.substr(0, 30), "\n\n\n\nWhich level do you want?\n\n");
    EXPECT_NE(small.platform->console.transcript.find("(Moves take very very long time.)\n\n"
                                                      "6 to 9 = Even more difficult levels...\n\n\n Your Choice >"),
              std::string::npos);
}

// Without a time limit both sides get 500 minutes, which a clock that wraps at 100 cannot reach.
// Yes to the second question gives 5 each; no asks for White and then Black. Blanks around a
// number are echoed but ignored, and zero or negative minutes are accepted.
TEST(Settings, ClockAnswersAndTheirLimits) {
    const std::string first = "\n\n    Game ends when time is up (Y/N) >";
    const std::string both = "\n\nBoth sides have 5 minutes (Y/N) >";
    struct Case {
        const char* keys;
        bool on;
        i16 white, black;
        std::string transcript;
    } cases[] = {
        {"n", false, 500, 500, first},
        {"q\rN", false, 500, 500, first},  // other keys are ignored without a new prompt
        {"Yy", true, 5, 5, first + both},
        {"yxY", true, 5, 5, first + both},
        {"yn12\r3\r", true, 12, 3, first + both +
             "\n\nHow many minutes for white >12\n\nHow many minutes for black >3\n"},
        {"yn0\r-2\r", true, 0, -2, first + both +
             "\n\nHow many minutes for white >0\n\nHow many minutes for black >-2\n"},
        {"yn 7 \r32767\r", true, 7, 32767, first + both +
             "\n\nHow many minutes for white > 7 \n\nHow many minutes for black >32767\n"},
    };
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        pushKeys(h.host.keys, c.keys);
        EXPECT_EQ(askClock(h.g), c.on) << c.keys;
        EXPECT_EQ(h.g.settings.whiteLimit, c.white) << c.keys;
        EXPECT_EQ(h.g.settings.blackLimit, c.black) << c.keys;
        EXPECT_EQ(h.platform->console.transcript, c.transcript) << c.keys;
        EXPECT_TRUE(h.host.keys.empty()) << c.keys;
    }
}

// White's line is refused when empty, with a trailing letter, or just outside the range -32768 to
// 32767, until 6 is accepted. For Black a double sign and a fraction fail, and the lowest 16-bit
// value passes.
TEST(Settings, AMinutesLineWithoutAWholeSixteenBitNumberIsAskedAgain) {
    GameRig h(kivoRules());
    pushKeys(h.host.keys, "yn\r4x\r32768\r-32769\r6\r+-1\r1.5\r-32768\r");
    EXPECT_TRUE(askClock(h.g));
    EXPECT_EQ(h.g.settings.whiteLimit, 6);
    EXPECT_EQ(h.g.settings.blackLimit, -32768);
    const std::string& t = h.platform->console.transcript;
    // Starts at the first minutes prompt. A repeated prompt follows directly on the next line,
    // while the step from White to Black has an empty line between.
    const std::string tail = t.substr(t.find("How many"));
    EXPECT_EQ(tail,
              "How many minutes for white >\nHow many minutes for white >4x\n"
              "How many minutes for white >32768\nHow many minutes for white >-32769\n"
              "How many minutes for white >6\n\n"
              "How many minutes for black >+-1\nHow many minutes for black >1.5\n"
              "How many minutes for black >-32768\n");
}

TEST(Settings, GraphicsPromptsWaitForYesOrNo) {
    struct Case {
        const char* keys;
        bool yes;
    } cases[] = {{"y", true}, {"\rxN", false}, {"qY", true}, {"n", false}};
    // Enter and other letters are skipped without an answer, and both cases of Y and N count.
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        pushKeys(h.host.keys, c.keys);
        EXPECT_EQ(askPlayAnother(h.g), c.yes) << c.keys;
        EXPECT_TRUE(h.host.keys.empty());

        GameRig s(kivoRules());
        // Must be on beforehand: only then can the test see that yes leaves graphics mode and no
        // keeps it.
        s.platform->graphicsMode = true;
        pushKeys(s.host.keys, c.keys);
        EXPECT_EQ(askChangeSettings(s.g), c.yes) << c.keys;
        EXPECT_EQ(s.platform->graphicsMode, !c.yes) << "yes leaves graphics mode";
        EXPECT_EQ(s.platform->console.transcript, c.yes ? "\f" : "") << "for a blank console";
    }
}

TEST(Settings, PlayAnotherErasesTheMessageLineThenItselfAndTheStatusLine) {
    GameRig h(kivoRules());
    h.platform->graphicsMode = true;
    h.g.texts.statusText = "12. e2e4";
    // Drawn by hand at the place of the status line, with statusText holding the same words, so
    // the stored text matches what is on the screen.
    outTextXY(h.platform->screen, 0, 420, "12. e2e4");  // drawn white earlier
    h.g.texts.messageText = "Do you play chess or dice?";  // a taunt, longer than the prompt
    setColour(h.platform->screen, 3);
    // The taunt reaches further right than the prompt, so erasing only the prompt's own text would
    // leave its end visible.
    outTextXY(h.platform->screen, 180, 410, h.g.texts.messageText);
    pushKeys(h.host.keys, "n");
    askPlayAnother(h.g);
    int lit = 0;
    // These rows cover both the message line at 410 and the status line at 420. After the answer
    // no pixel may be lit in them.
    for (int y = 400; y < 440; ++y)
        for (int x = 0; x < 640; ++x) lit += h.platform->screen.pixels[y][x] != 0;
    EXPECT_EQ(lit, 0);
}

}  // namespace
}  // namespace kivo::testing
