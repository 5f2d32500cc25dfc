/*
 * Checks the arithmetic, text, colours and limits of the two game clocks on fake hardware, with no
 * real waiting. Most tests go through the helper turn, which writes a start and end time into the
 * state and has updateClocks charge the difference to the side to move. The outcome is then read
 * from the clock fields, the clock texts or the pixels of the fake screen. The time-out test skips
 * that path and writes used minutes straight into the state, since it concerns only the comparison
 * with the limits.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/flow/flow.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo::testing {
namespace {

// The casts are needed because list initialisation rejects narrowing from int to 16 bits. They do
// not check the range, so callers must pass values that fit.
TimeOfDay at(int h, int m, int s, int hundredths = 0) {
    return TimeOfDay{static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(s),
                     static_cast<uint16_t>(hundredths)};
}

// Hundredths are dropped before subtracting: 12:00:00.99 to 12:00:01.00 counts as 1 although only
// 0.01 s passed. Past midnight a day is added: 10 - 86390 = -86380, and + 86400 gives 20. The
// result wraps at 16 bits, so 86399 comes back as 20863.
TEST(Clocks, ElapsedSecondsIgnoreHundredthsAndSpanMidnight) {
    struct Case {
        TimeOfDay start, end;
        int expected;
    } cases[] = {
        {at(12, 0, 0, 99), at(12, 0, 1, 0), 1},   // across a second boundary
        {at(12, 0, 1, 0), at(12, 0, 1, 99), 0},   // within one second
        {at(9, 59, 30), at(10, 1, 5), 95},
        {at(23, 59, 50), at(0, 0, 10), 20},       // past midnight: the real seconds
        {at(23, 0, 0), at(0, 30, 0), 5400},
        {at(0, 0, 0), at(23, 59, 59), 86399 % 65536},  // 16-bit seconds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(elapsedSeconds(c.start, c.end), c.expected)
            << c.start.hours << ":" << c.start.minutes << ":" << c.start.seconds;
    }
}

// Both fields are padded with a blank, not a zero, so a clock below 100 minutes takes five
// characters.
TEST(Clocks, TextIsTwoRightAlignedFields) {
    EXPECT_EQ(clockText({4, 7}), " 4: 7");
    EXPECT_EQ(clockText({12, 30}), "12:30");
    EXPECT_EQ(clockText({0, 0}), " 0: 0");
}

// One turn of the side to move lasting the given seconds.
void turn(GameRig& h, bool white, i16 halfMoveCount, int seconds) {
    h.g.sideToMove = white;
    h.g.halfMoveCount = halfMoveCount;
    h.g.clocks.turnStart = at(12, 0, 0);
    // Hours are not wrapped at 24, so long turns keep their length: 65476 seconds end at 30:11:16,
    // which is still 65476 after noon.
    h.g.clocks.turnEnd = at(12 + seconds / 3600, seconds / 60 % 60, seconds % 60);
    updateClocks(h.g);
}

TEST(Clocks, WhitesFirstMoveIsFreeUnlessTheProgramChargesIt) {
    GameRig kivo(kivoRules());
    // Half-move 0 is White's first move, so these 754 seconds must leave the clock at zero.
    turn(kivo, true, 0, 754);
    EXPECT_EQ(kivo.g.texts.whiteClockText, " 0: 0");
    turn(kivo, false, 1, 65);
    EXPECT_EQ(kivo.g.texts.blackClockText, " 1: 5");  // Black's first move is charged
    turn(kivo, true, 2, 59);
    // Only the two later turns count: 59 + 2 = 61 seconds, shown as 1 minute 1.
    turn(kivo, true, 4, 2);
    EXPECT_EQ(kivo.g.texts.whiteClockText, " 1: 1");

    GameRig pos(kivoposRules());
    // The same turn under these rules is charged in full: 754 = 12 * 60 + 34.
    turn(pos, true, 0, 754);
    EXPECT_EQ(pos.g.texts.whiteClockText, "12:34");
}

// Seconds carry first, then the minutes wrap: 99:59 + 1 s is 100:00 and becomes 0:00, while 99:30
// + 45 s is 100:15 and becomes 0:15.
TEST(Clocks, MinutesWrapAtOneHundred) {
    GameRig h(kivoRules());
    h.g.clocks.whiteClock = {99, 59};
    h.g.clocks.blackClock = {99, 30};
    turn(h, true, 10, 1);
    turn(h, false, 11, 45);
    EXPECT_EQ(h.g.texts.whiteClockText, " 0: 0");
    EXPECT_EQ(h.g.texts.blackClockText, " 0:15");
}

// One long turn can pass one hundred minutes several times, so a single subtraction of 100 would
// not do: 50:00 + 250:07 = 300:07 has to end as 0:07.
TEST(Clocks, MinutesStayBelowOneHundredAfterAnyTurnAndTheTextStaysInItsBox) {
    struct Case {
        ClockTime before;
        int seconds;  // one turn of Black
        const char* text;
    } cases[] = {
        {{0, 0}, 140 * 60, "40: 0"},
        {{99, 59}, 0, "99:59"},
        {{99, 59}, 65476, "91:15"},  // 99:59 + 1091:16 = 1191:15
        {{50, 0}, 250 * 60 + 7, " 0: 7"},
    };
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        h.g.clocks.blackClock = c.before;
        turn(h, false, 9, c.seconds);
        EXPECT_EQ(h.g.texts.blackClockText, c.text) << c.seconds;
        EXPECT_LE(h.g.clocks.blackClock.minutes, 99);
        // Below the board only the two boxes (x 170-270 and 370-470) hold text.
        for (int y = 440; y <= 475; ++y)
            for (int x = 0; x < 640; ++x) {
                if (h.platform->screen.pixels[y][x] != 0) {
                    EXPECT_TRUE((x > 170 && x < 270) || (x > 370 && x < 470)) << x << "," << y << " " << c.text;
                }
            }
    }
}

// The colours drawn in a clock's text area.
std::set<int> coloursAt(const Screen& s, int x0) {
    // Background pixels (0) are skipped, so a set of one colour means that text was drawn and that
    // all of it has that colour.
    std::set<int> found;
    for (int y = 450; y < 466; ++y)
        for (int x = x0; x < x0 + 80; ++x)
            if (s.pixels[y][x] != 0) found.insert(s.pixels[y][x]);
    return found;
}

// Red applies only while the used minutes equal the limit minus one: with limit 5, minute 4 is red
// but 3 and 5 are not. Limits 0 and -1 would need minute -1 or -2, which cannot occur.
TEST(Clocks, LastMinuteBeforeTheLimitIsRed) {
    struct Case {
        i16 limit;
        uint16_t minutes;
        int white, black;  // the text colours
    } cases[] = {
        {5, 3, 15, 7}, {5, 4, 12, 4}, {5, 5, 15, 7}, {1, 0, 12, 4},
        {0, 0, 15, 7}, {-1, 0, 15, 7}, {500, 99, 15, 7},
    };
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        h.g.settings.whiteLimit = h.g.settings.blackLimit = c.limit;
        h.g.clocks.whiteClock = {c.minutes, 10};
        h.g.clocks.blackClock = {c.minutes, 10};
        // A turn of zero seconds leaves the times alone but makes updateClocks draw, and both
        // clocks are expected on screen after this one White turn.
        turn(h, true, 6, 0);
        EXPECT_EQ(coloursAt(h.platform->screen, 183), std::set<int>{c.white}) << c.limit << " " << c.minutes;
        EXPECT_EQ(coloursAt(h.platform->screen, 383), std::set<int>{c.black}) << c.limit << " " << c.minutes;
    }
}

TEST(Clocks, OldTextsAreErasedBeforeTheNewOnes) {
    GameRig h(kivoRules());
    h.g.settings.blackLimit = 2;
    turn(h, false, 1, 50);   // " 0:50", grey
    turn(h, false, 3, 15);   // " 1: 5", red: nothing grey may remain
    EXPECT_EQ(coloursAt(h.platform->screen, 383), std::set<int>{4});
}

// A game is over once either side's minutes are at or above its limit. The comparison must be
// signed: as an unsigned number, -3 would be 65533 and 0 used minutes would not reach it. A limit
// of 500 is out of reach because minutes wrap at 100.
TEST(Clocks, TimeOutWhenUsedMinutesReachASignedLimit) {
    struct Case {
        i16 whiteLimit, blackLimit;
        uint16_t whiteMinutes, blackMinutes;
        bool over;
    } cases[] = {
        {5, 5, 4, 4, false}, {5, 5, 5, 0, true}, {5, 5, 0, 5, true}, {5, 5, 7, 0, true},
        {0, 5, 0, 0, true},  {5, -3, 0, 0, true}, {500, 500, 99, 99, false},
    };
    for (const Case& c : cases) {
        GameRig h(kivoRules());
        h.g.settings.whiteLimit = c.whiteLimit;
        h.g.settings.blackLimit = c.blackLimit;
        h.g.clocks.whiteClock.minutes = c.whiteMinutes;
        h.g.clocks.blackClock.minutes = c.blackMinutes;
        timeOutTest(h.g);
        EXPECT_EQ(h.g.gameOver, c.over) << c.whiteLimit << "/" << c.blackLimit << " used "
                                        << c.whiteMinutes << "/" << c.blackMinutes;
    }
}

}  // namespace
}  // namespace kivo::testing
