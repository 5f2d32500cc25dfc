#include "platform/hosts/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kivo {
namespace {

constexpr int Rate = 48000;  // 48 samples a millisecond
constexpr int Ramp = 144;    // 3 ms
constexpr int Full = 8192;

// Renders the events in pieces of the given size, as the audio callback does.
std::vector<int16_t> renderInPieces(const std::vector<ToneEvent>& events, size_t samples, size_t piece) {
    ToneSynth synth(Rate);
    for (const ToneEvent& e : events) synth.add(e);
    std::vector<int16_t> out(samples);
    for (size_t at = 0; at < samples; at += piece)
        synth.render(std::span<int16_t>(out).subspan(at, std::min(piece, samples - at)));
    return out;
}

struct Span {
    long first = -1, last = -1;  // the first and last sample that is not silent
};

Span soundingSpan(const std::vector<int16_t>& s) {
    Span r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) continue;
        if (r.first < 0) r.first = static_cast<long>(i);
        r.last = static_cast<long>(i);
    }
    return r;
}

struct TimingCase {
    const char* name;
    std::vector<ToneEvent> events;
    Span expected;
};

// A tone sounds from its first sample and fades out over 3 ms after "off";
// the same whether the stream is rendered at once, in audio buffers of 512
// samples or sample by sample.
TEST(ToneSynth, TonesSoundExactlyForTheirLengthInAnyBuffering) {
    const std::vector<TimingCase> cases = {
        {"tone of 50 ms", {{0, 440}, {50, 0}}, {0, 2400 + Ramp - 2}},
        {"shorter than one audio buffer", {{0, 440}, {5, 0}}, {0, 240 + Ramp - 2}},
        {"starts and stops inside one buffer", {{2, 440}, {6, 0}}, {96, 288 + Ramp - 2}},
        {"shorter than the ramp", {{0, 440}, {1, 0}}, {0, 48 + 48 - 2}},
        {"a second tone after silence", {{0, 440}, {2, 0}, {100, 880}, {101, 0}}, {0, 4848 + 48 - 2}},
        {"a change of pitch does not stop it", {{0, 440}, {4, 660}, {8, 0}}, {0, 384 + Ramp - 2}},
        {"off twice", {{0, 440}, {5, 0}, {6, 0}}, {0, 240 + Ramp - 2}},
        {"never on", {{10, 0}}, {-1, -1}},
    };
    for (const TimingCase& c : cases) {
        const std::vector<int16_t> whole = renderInPieces(c.events, 9600, 9600);
        const Span got = soundingSpan(whole);
        EXPECT_EQ(got.first, c.expected.first) << c.name;
        EXPECT_EQ(got.last, c.expected.last) << c.name;
        for (size_t piece : {512, 1, 37})
            EXPECT_EQ(renderInPieces(c.events, 9600, piece), whole) << c.name << " in pieces of " << piece;
    }
}

TEST(ToneSynth, SquareWaveAtAQuarterOfFullScale) {
    const std::vector<ToneEvent> events = {{0, 1000}, {100, 0}};
    const std::vector<int16_t> s = synthesizeTones(events, Rate, 4800);
    // After the ramp only the two levels; 1000 Hz: 24 samples up, 24 down.
    for (int i = Ramp; i < 4800; ++i) ASSERT_EQ(s[i], (i % 48) < 24 ? Full : -Full) << "sample " << i;
    EXPECT_EQ(synthesizeTones(events, Rate, 4800), s) << "the same events give the same samples";
}

TEST(ToneSynth, LevelRampsUpAndDownOverThreeMilliseconds) {
    const std::vector<int16_t> s = synthesizeTones(std::vector<ToneEvent>{{0, 100}, {50, 0}}, Rate, 4800);
    for (int j = 0; j < Ramp; ++j) ASSERT_EQ(std::abs(s[j]), Full * (j + 1) / Ramp) << "attack sample " << j;
    EXPECT_EQ(std::abs(s[2399]), Full);
    for (int j = 0; j < Ramp; ++j) ASSERT_EQ(std::abs(s[2400 + j]), Full * (Ramp - 1 - j) / Ramp) << "release " << j;
}

TEST(ToneSynth, PhaseRunsOnAcrossAChangeOfPitch) {
    // 500 Hz: 48 samples up, 48 down. At 1 ms (sample 48) the wave has just
    // turned down; at 1000 Hz it finishes that half (24 samples) and rises.
    const std::vector<int16_t> s = synthesizeTones(std::vector<ToneEvent>{{0, 500}, {1, 1000}}, Rate, 480);
    for (int i = 0; i < 48; ++i) ASSERT_GT(s[i], 0) << i;
    for (int i = 48; i < 72; ++i) ASSERT_LT(s[i], 0) << i;
    for (int i = 72; i < 96; ++i) ASSERT_GT(s[i], 0) << i;
    for (int i = 96; i < 120; ++i) ASSERT_LT(s[i], 0) << i;
    // The level does not dip at the change.
    EXPECT_EQ(std::abs(s[48]), Full * 49 / Ramp);
}

TEST(ToneSynth, SilentAfterOffAndIdleOnlyThen) {
    ToneSynth synth(Rate);
    EXPECT_TRUE(synth.idle());
    synth.add({0, 440});
    synth.add({10, 0});
    EXPECT_FALSE(synth.idle()) << "queued events";
    std::vector<int16_t> buffer(480 + 10);  // just past "off", inside the fade
    synth.render(buffer);
    EXPECT_FALSE(synth.idle()) << "fading out";
    synth.resync(5000);
    EXPECT_EQ(synth.nowMs(), 10) << "no resync while sounding";
    std::vector<int16_t> rest(48000);
    synth.render(rest);
    EXPECT_TRUE(std::all_of(rest.begin() + Ramp, rest.end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(synth.idle());
    EXPECT_EQ(synth.nowMs(), 1010);
}

TEST(ToneSynth, EventsThatArriveLateSoundAtOnceAndResyncMovesTheClock) {
    ToneSynth synth(Rate);
    std::vector<int16_t> buffer(480);
    synth.render(buffer);  // 0..10 ms of silence
    synth.resync(1000);
    EXPECT_EQ(synth.nowMs(), 1000);
    synth.add({990, 440});  // already past: starts with the next sample
    synth.add({1005, 0});
    synth.render(buffer);
    EXPECT_NE(buffer[0], 0);
    EXPECT_EQ(soundingSpan(buffer).last, 240 + Ramp - 2) << "off at 1005 ms, then the fade";
}

}  // namespace
}  // namespace kivo
