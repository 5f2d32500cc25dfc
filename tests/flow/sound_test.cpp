/*
 * Checks the sounds by what reaches the host: each tone change is logged with the clock's time,
 * and playing a sound moves that clock on. The tests note the time, call one sound function, shift
 * the log to start at 0 and compare it whole, so one wrong pitch, length or additional entry
 * fails. The longer tunes are described as notes and turned into the expected log by a helper.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "core/sound/sound.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo::testing {
namespace {

using ToneLog = std::vector<std::pair<long long, int>>;

// The tone log relative to its start, as (ms, hz) with 0 = off.
ToneLog relative(const GameRig& h, long long startMs) {
    ToneLog v = h.host.tones;
    // Only the times shift, the pitches stay; a tone logged at start + 30 becomes 30.
    for (auto& t : v) t.first -= startMs;
    return v;
}

TEST(Sound, ClickAndMoveBeepFollowTheProgramsLengths) {
    struct Case {
        const VariantRules* rules;
        void (*play)(GameState&);
        ToneLog expected;
    } cases[] = {
        {&kivoRules(), &clickTone, {{0, 233}, {30, 0}}},
        {&kivoposRules(), &clickTone, {{0, 233}, {90, 0}}},
        {&kivoRules(), &moveBeep, {{0, 300}, {240, 0}}},
        {&kivoposRules(), &moveBeep, {{0, 300}, {140, 0}}},
    };
    for (const Case& c : cases) {
        // The whole log is compared, so every case needs a rig of its own; tones from an earlier
        // case would count as additional entries.
        GameRig h(*c.rules);
        const long long start = h.host.nowMs;
        c.play(h.g);
        EXPECT_EQ(relative(h, start), c.expected) << c.rules->programName;
    }
}

TEST(Sound, FanfareRisesThenRepeatsItsEndingAfterAPause) {
    GameRig h(kivoRules());
    h.g.settings.soundOn = true;
    const long long start = h.host.nowMs;
    playFanfare(h.g);
    // The first four notes follow each other without an off entry between them. The sound stops at
    // 900, and after 100 ms the pair 1328, 1579 returns, its last note held 600 ms instead of 300.
    const ToneLog expected = {{0, 789},    {200, 1054}, {400, 1328}, {600, 1579},
                              {900, 0},    {1000, 1328}, {1200, 1579}, {1800, 0}};
    EXPECT_EQ(relative(h, start), expected);
}

TEST(Sound, FanfareIsSilentAndTakesNoTimeWithSoundOff) {
    GameRig h(kivoRules());
    h.g.settings.soundOn = false;
    const long long start = h.host.nowMs;
    playFanfare(h.g);
    EXPECT_TRUE(h.host.tones.empty());
    // An unchanged clock shows that the waits are skipped too, not just the tones.
    EXPECT_EQ(h.host.nowMs, start);
}

// Each note: on at its start, off after its length, then its silence.
ToneLog tuneLog(const std::vector<std::array<int, 3>>& notes) {
    // For example {443, 600, 10}, {443, 448, 15} gives (0, 443), (600, 0), (610, 443), (1058, 0).
    ToneLog v;
    long long t = 0;
    for (const auto& [hz, length, silence] : notes) {
        v.push_back({t, hz});
        t += length;
        v.push_back({t, 0});
        t += silence;
    }
    return v;
}

TEST(Sound, EndTunesPlayElevenNotesWithTheirSilences) {
    const ToneLog kivo = tuneLog({{443, 600, 10}, {443, 448, 15}, {443, 145, 20}, {443, 600, 10},
                                  {527, 448, 15}, {497, 145, 20}, {497, 448, 15}, {443, 145, 20},
                                  {443, 448, 15}, {418, 145, 20}, {443, 600, 0}});
    const ToneLog kivopos = tuneLog({{443, 1200, 10}, {443, 895, 15}, {443, 290, 20}, {443, 1200, 10},
                                     {527, 895, 15}, {497, 290, 20}, {497, 895, 15}, {443, 290, 20},
                                     {443, 895, 15}, {418, 290, 20}, {443, 1200, 0}});
    struct Case {
        const VariantRules* rules;
        const ToneLog* expected;
        long long totalMs;
    } cases[] = {
        {&kivoRules(), &kivo, 4332}, {&talmiroRules(), &kivo, 4332}, {&kivoposRules(), &kivopos, 8500}};
    for (const Case& c : cases) {
        GameRig h(*c.rules);
        const long long start = h.host.nowMs;
        playEndTune(h.g);
        EXPECT_EQ(relative(h, start), *c.expected) << c.rules->programName;
        // The log ends at the last off entry, so a wait after it would show only in the clock. The
        // last silence is 0, which makes the total equal that entry's time.
        EXPECT_EQ(h.host.nowMs - start, c.totalMs) << c.rules->programName;
    }
}

}  // namespace
}  // namespace kivo::testing
