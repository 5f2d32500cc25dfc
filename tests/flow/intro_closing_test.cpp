/*
 * Checks the text intro and the closing scene in which the black king wanders over the board
 * before the squares are swept. The intro tests read rows, colours and the cursor back from the
 * fake console. For the scene, the move application is replaced by recordWalk, which logs each
 * step in the global walk and then performs the standard move, so board and screen change as in
 * play. Closing empties that log when constructed, so a test must read it before building another.
 * Waits pass in fake time and can be summed exactly; one test replaces the delay function to
 * compare the screen between waits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/display/display.h"
#include "core/engine/engine.h"
#include "core/flow/flow.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo::testing {
namespace {

// The text of a console row without its trailing blanks, and its colours.
std::string rowText(const Console& c, int row) {
    std::string s;
    for (const ConsoleCell& cell : c.cells[row]) s += cell.ch;
    // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
    // text.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}
// Takes the colour of the first character that is not a blank, so the row must contain one; on a
// blank row the index would be out of range.
int rowColour(const Console& c, int row) {
    const std::string text = rowText(c, row);
    return c.cells[row][text.find_first_not_of(' ')].colour;
}

// The cursor column 43 is the 31 leading blanks plus the 12 characters of "PRESS ENTER ". Where
// the line is ended after the prompt, the column is 0.
TEST(Intro, ColoursChangeWhereTheLinesSay) {
    struct Case {
        const VariantRules* rules;
        int presenterRow, bannerRow, pressEnterRow;
        int cursorRow, cursorCol;  // after "PRESS ENTER "
    } cases[] = {
        {&kivoRules(), 2, 4, 24, 24, 43},      // the intro scrolls: 26 lines
        {&talmiroRules(), 7, 10, 24, 24, 0},   // "PRESS ENTER " ends its line
    };
    for (const Case& c : cases) {
        GameRig h(*c.rules);
        writeConsoleLines(h.platform->console, c.rules->intro);
        const Console& con = h.platform->console;
        int presenter = -1, banner = -1, press = -1;
        for (int row = 0; row < ConsoleRows; ++row) {
            const std::string t = rowText(con, row);
            if (t.find("Velbrand proudly presents:") != std::string::npos) presenter = row;
            if (t.find("version") != std::string::npos) banner = row;
            if (t.find("PRESS ENTER") != std::string::npos) press = row;
        }
        const char* name = c.rules->programName;
        // Stops here if the line was not found, since -1 would index outside the console's rows
        // just below.
        ASSERT_GE(presenter, 0) << name;
        EXPECT_EQ(rowColour(con, presenter), 7) << name;
        EXPECT_EQ(rowColour(con, banner), 2) << name;
        EXPECT_EQ(rowColour(con, press - 2), 2) << name;  // the last credit line
        EXPECT_EQ(rowColour(con, press), 7) << name;
        EXPECT_EQ(rowText(con, press), std::string(31, ' ') + "PRESS ENTER") << name;
        // Compares the distance between the two lines, not their absolute rows: 4 - 2 = 2 for the
        // first program and 10 - 7 = 3 for the second.
        EXPECT_EQ(banner - presenter, c.bannerRow - c.presenterRow) << name;
        EXPECT_EQ(con.row, c.cursorRow) << name;
        EXPECT_EQ(con.col, c.cursorCol) << name;
    }
}

TEST(Intro, WaitsForEnterThenClears) {
    GameRig h(kivoRules());
    // The letter, the blank and ESC must be read and ignored; only the final Enter ends the wait.
    pushKeys(h.host.keys, "a \x1b\r");
    showIntro(h.g);
    EXPECT_TRUE(h.host.keys.empty());
    // A form feed in the transcript stands for clearing the console, and it must be the last thing
    // written.
    EXPECT_EQ(h.platform->console.transcript.back(), '\f');
    EXPECT_EQ(rowText(h.platform->console, 2), "");
}

// Every move the closing scene applies, and what the board held then.
struct Walk {
    std::vector<Move> moves;
    std::vector<i16> fromCodes;
};
Walk walk;

void recordWalk(GameState& g, Position& p, Move m, i16 ply) {
    walk.moves.push_back(m);
    // Read before the move is applied, because afterwards the king has left this square.
    walk.fromCodes.push_back(p.at(m.fromFile, m.fromRank));
    // The real move is still needed: the next step starts from the board and king position that
    // this one leaves behind.
    applyMoveStandard(g, p, m, ply);
}

struct Closing : GameRig {
    // Prepares a finished game with the black king on file 5, rank 8. Tests that need another
    // square, seed or board set it after construction and before the scene.
    explicit Closing(const VariantRules& r, bool sound = true) : GameRig(r) {
        walk = Walk{};
        rules.applyMove = &recordWalk;
        g.gameOver = true;
        g.settings.soundOn = sound;
        g.blackKingSquare = {5, 8};
    }
};

// The 196 waits fall from 195 ms to 0 and add up to 195 * 196 / 2 = 19110. In the third case they
// run from 393 to 3, which gives 38808. The sweep then adds one wait per square, 10 or 20 ms each,
// so an 8 by 8 board takes 640 ms or 1280 ms more.
TEST(ClosingScene, TheKingWalksSingleStepsOnTheBoardWithFallingWaits) {
    struct Case {
        const VariantRules* rules;
        Square blackKing, start;
        long long totalMs;
    } cases[] = {
        {&kivoRules(), {1, 1}, {1, 1}, 19110 + 64 * 10},
        {&talmiroRules(), {6, 6}, {6, 6}, 19110 + 36 * 10},
        {&kivoposRules(), {1, 1}, {7, 8}, 38808 + 64 * 20},  // always from g8, 395 - 2 * step
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            Closing h(*c.rules);
            seedRng(h.g.rng, seed);
            h.g.blackKingSquare = c.blackKing;
            const long long startMs = h.host.nowMs;
            runClosingScene(h.g);
            const int n = c.rules->boardSide;
            const char* name = c.rules->programName;
            // Must hold before going on, as the checks below index the log and take its last
            // entry.
            ASSERT_EQ(walk.moves.size(), 196u) << name;
            EXPECT_EQ(h.host.nowMs - startMs, c.totalMs) << name;
            // Follows the king: each step has to begin where the one before ended. The third case
            // starts from g8 although the king was put on {1, 1}.
            Square at = c.start;
            for (size_t i = 0; i < walk.moves.size(); ++i) {
                const Move& m = walk.moves[i];
                EXPECT_EQ((Square{m.fromFile, m.fromRank}), at) << name << " step " << i;
                // The king's code must be on the square it leaves, so the walk happens on the
                // board and not just in the log.
                EXPECT_EQ(walk.fromCodes[i], -20000) << name << " step " << i;
                const int df = std::abs(m.toFile - m.fromFile), dr = std::abs(m.toRank - m.fromRank);
                // The larger of the two distances being 1 allows straight and diagonal steps but
                // rules out standing still.
                EXPECT_TRUE(std::max(df, dr) == 1) << name << " step " << i;
                EXPECT_TRUE(m.toFile >= 1 && m.toFile <= n && m.toRank >= 1 && m.toRank <= n)
                    << name << " step " << i;
                at = {m.toFile, m.toRank};
            }
            EXPECT_EQ(h.g.lastMove, walk.moves.back()) << name;
            // Seven low notes, repeated in order, one a step.
            std::vector<int> notes = h.toneFrequencies();
            // Captures on the way add tones of 300 Hz and more, while the walk's own notes stay
            // between 80 and 119. Filtering leaves one note per step.
            std::erase_if(notes, [](int hz) { return hz >= 300; });  // capture sparkles
            ASSERT_EQ(notes.size(), 196u) << name;
            for (size_t i = 0; i < notes.size(); ++i) {
                EXPECT_TRUE(notes[i] >= 80 && notes[i] <= 119) << name;
                // From the eighth note on, each must equal the one seven places earlier, so note 7
                // repeats note 0.
                if (i >= 7) {
                    EXPECT_EQ(notes[i], notes[i - 7]) << name;
                }
            }
        }
    }
}

TEST(ClosingScene, DrawsTheSevenNotesThenTheFileThenTheRankOfEachStep) {
    for (uint32_t seed : {4u, 5u, 6u}) {
        Closing h(kivoRules());
        seedRng(h.g.rng, seed);
        h.g.blackKingSquare = {4, 4};
        h.g.position = Position{};  // nothing to capture on the first step
        // A copy of the generator replays the expected draws in order, leaving the scene's own
        // generator untouched.
        Rng r = h.g.rng;
        std::vector<int> notes;
        for (int i = 0; i < 7; ++i) notes.push_back(80 + randomInt(r, 40));
        int df = 0, dr = 0;
        // Both numbers are drawn again when they give no movement. From {4, 4} no single step
        // leaves the board, so that is the only reason for a redraw here.
        do {
            df = randomInt(r, 3) - 1;
            dr = randomInt(r, 3) - 1;
        } while (df == 0 && dr == 0);
        // With Enter already waiting, the scene stops after one step and its draws can be compared
        // with one round of the loop above.
        pushKeys(h.host.waitingKeys, "\r");
        runClosingScene(h.g);
        ASSERT_EQ(walk.moves.size(), 1u);
        EXPECT_EQ(walk.moves[0], (Move{4, 4, static_cast<i16>(4 + dr), static_cast<i16>(4 + df)})) << seed;
        EXPECT_EQ(h.toneFrequencies(), std::vector<int>{notes[0]}) << seed;
        // Equality also shows that nothing after the step takes another random number.
        EXPECT_EQ(h.g.rng.state, r.state) << seed;
    }
}

TEST(ClosingScene, SilentWithSoundOffButTimedAlike) {
    Closing h(kivoRules(), false);
    const long long startMs = h.host.nowMs;
    runClosingScene(h.g);
    EXPECT_TRUE(h.toneFrequencies().empty());
    // The waits do not depend on the tones, so the total is the same 19750 ms as with sound.
    EXPECT_EQ(h.host.nowMs - startMs, 19110 + 640);
}

// One waiting key is read per step, so Enter in second place allows two steps, and other keys are
// used up without effect. An Enter left in lastKey from the game must not count: that case still
// walks all 196 steps.
TEST(ClosingScene, EnterEndsItAfterTheStepInWhichItIsRead) {
    struct Case {
        const char* waiting;
        size_t steps;
        char lastKey = 27;  // read during the last game
    } cases[] = {{"\r", 1}, {"x\r", 2}, {"xyz", 196}, {"", 196, '\r'}};
    for (const Case& c : cases) {
        Closing h(kivoRules());
        h.g.lastKey = c.lastKey;
        pushKeys(h.host.waitingKeys, c.waiting);
        runClosingScene(h.g);
        EXPECT_EQ(walk.moves.size(), c.steps) << c.waiting;
    }
}

// At every delay, the squares whose pixels changed since the previous one.
struct Frames {
    const VariantRules* rules = nullptr;
    std::unique_ptr<Screen> previous;
    // One entry per wait, in order; an entry may be empty or hold several squares.
    std::vector<std::vector<Square>> changed;
};
Frames frames;

// Takes the place of the platform's delay, so it has to advance the fake clock itself.
void recordChangedSquares(Platform& p, int ms) {
    hostOf(p).nowMs += ms;
    const int n = frames.rules->boardSide;
    std::vector<Square> changed;
    for (int rank = 1; rank <= n; ++rank)
        for (int file = 1; file <= n; ++file) {
            const Point c = cornerOf(*frames.rules, file, rank);
            bool differs = false;
            // Squares are 50 by 50 pixels, and the search stops at the first pixel that differs.
            for (int y = c.y; y < c.y + 50 && !differs; ++y)
                for (int x = c.x; x < c.x + 50 && !differs; ++x)
                    differs = p.screen.pixels[y][x] != frames.previous->pixels[y][x];
            if (differs) changed.push_back({static_cast<i16>(file), static_cast<i16>(rank)});
        }
    // The screen is saved after each wait, so a change is reported once, in the interval in which
    // it was drawn.
    frames.changed.push_back(changed);
    *frames.previous = p.screen;
}

TEST(ClosingScene, TheSweepRunsRankByRankFromA1) {
    for (const VariantRules* rules : {&kivoRules(), &zorvikRules()}) {
        Closing h(*rules, false);
        // The comparison screen must exist before the first wait and starts as a copy of what is
        // shown before the scene.
        frames = Frames{rules, std::make_unique<Screen>(h.platform->screen), {}};
        h.platform->ops.delayMs = &recordChangedSquares;
        runClosingScene(h.g);
        // The last step's wait is 0 ms, so the last delays are the sweep's,
        // one after each square.
        const int n = rules->boardSide;
        ASSERT_GE(frames.changed.size(), static_cast<size_t>(n * n)) << rules->programName;
        // Skips the waits of the walk, leaving the final n * n entries, one per swept square.
        const size_t first = frames.changed.size() - static_cast<size_t>(n * n);
        for (int k = 0; k < n * n; ++k) {
            // File runs fastest: on a board of side 8, k = 9 gives file 9 % 8 + 1 = 2 and rank 9 /
            // 8 + 1 = 2.
            const Square expected{static_cast<i16>(k % n + 1), static_cast<i16>(k / n + 1)};
            const std::vector<Square>& got = frames.changed[first + static_cast<size_t>(k)];
            // The first interval also holds the king's last step.
            if (k > 0) {
                EXPECT_EQ(got.size(), 1u) << rules->programName << " square " << k;
            }
            EXPECT_NE(std::find(got.begin(), got.end(), expected), got.end())
                << rules->programName << " square " << k;
        }
    }
}

// Counts pixels by colour in the text rows. Many yellow ones mean the closing text is there, and
// no green one may remain from the prompt it replaces.
TEST(ClosingScene, EndsWithThatsAllFolksInPlaceOfPressEnter) {
    Closing h(kivoRules(), false);
    runClosingScene(h.g);
    const Screen& s = h.platform->screen;
    int yellow = 0, green = 0;
    for (int y = 410; y < 426; ++y)
        for (int x = 0; x < 640; ++x) {
            yellow += s.pixels[y][x] == 14;
            green += s.pixels[y][x] == 2;
        }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(green, 0);
}

}  // namespace
}  // namespace kivo::testing
