// The tone generator as samples: a square wave at a quarter of full scale,
// switched by (ms, hertz) events as the headless host logs them (0 = off).
// Each switch on or off ramps the level over 3 ms so it does not click; a
// change of pitch keeps the level and the phase of the wave.
#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace kivo {

struct ToneEvent {
    long long ms;  // when the tone changes, on the synthesizer's clock
    int hz;        // the new pitch; 0 (or less) stops the tone
};

class ToneSynth {
public:
    static constexpr int Amplitude = 8192;  // a quarter of full scale
    static constexpr int RampMs = 3;

    explicit ToneSynth(int rateHz);

    // Queues a change; events come in time order. One whose time has passed
    // takes effect at the next sample rendered.
    void add(ToneEvent event);
    // Renders the next samples: sample k of the stream sounds at
    // originMs + k / rate seconds.
    void render(std::span<int16_t> out);
    // The clock at the next sample to be rendered.
    long long nowMs() const;
    // Nothing sounds and nothing is queued.
    bool idle() const;
    // Sets the clock of the next sample (only while idle: no sound is cut).
    void resync(long long ms);

private:
    long long sampleOf(const ToneEvent& event) const;
    void applyDueEvents();

    int rateHz_;
    int rampSamples_;
    long long originMs_ = 0;
    long long sample_ = 0;  // samples rendered since the origin
    std::deque<ToneEvent> queue_;
    int hz_ = 0;            // the pitch playing (or fading out)
    bool on_ = false;
    int level_ = 0;         // 0..rampSamples_: the ramp's position
    int phase_ = 0;         // 0..rate-1: where in its period the wave is
};

// The whole stream of a list of events, from 0 ms on.
std::vector<int16_t> synthesizeTones(std::span<const ToneEvent> events, int rateHz, size_t samples);

}  // namespace kivo
