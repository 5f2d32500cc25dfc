#include "platform/hosts/tone_synth.h"

#include <algorithm>

namespace kivo {

ToneSynth::ToneSynth(int rateHz)
    : rateHz_(std::max(rateHz, 1000)), rampSamples_(std::max(1, RampMs * rateHz_ / 1000)) {}

void ToneSynth::add(ToneEvent event) { queue_.push_back(event); }

long long ToneSynth::nowMs() const { return originMs_ + sample_ * 1000 / rateHz_; }

bool ToneSynth::idle() const { return queue_.empty() && !on_ && level_ == 0; }

void ToneSynth::resync(long long ms) {
    if (!idle()) return;
    originMs_ = ms;
    sample_ = 0;
}

// The first sample at or after the event's time.
long long ToneSynth::sampleOf(const ToneEvent& event) const {
    const long long scaled = (event.ms - originMs_) * rateHz_;
    return scaled <= 0 ? scaled / 1000 : (scaled + 999) / 1000;
}

void ToneSynth::applyDueEvents() {
    while (!queue_.empty() && sampleOf(queue_.front()) <= sample_) {
        const int hz = queue_.front().hz;
        queue_.pop_front();
        if (hz > 0) {
            on_ = true;
            hz_ = std::min(hz, rateHz_ / 2);
        } else {
            on_ = false;  // hz_ stays: the fade-out keeps the pitch
        }
    }
}

void ToneSynth::render(std::span<int16_t> out) {
    for (int16_t& s : out) {
        applyDueEvents();
        level_ = on_ ? std::min(level_ + 1, rampSamples_) : std::max(level_ - 1, 0);
        ++sample_;
        if (level_ == 0) {
            s = 0;
            phase_ = 0;  // the next tone starts on a rising edge
            continue;
        }
        // The phase counts in 1/rate of a period, so a change of pitch
        // continues the wave where it is instead of restarting it.
        const int sign = 2 * phase_ < rateHz_ ? 1 : -1;
        s = static_cast<int16_t>(sign * Amplitude * level_ / rampSamples_);
        phase_ = (phase_ + hz_) % rateHz_;
    }
}

std::vector<int16_t> synthesizeTones(std::span<const ToneEvent> events, int rateHz, size_t samples) {
    ToneSynth synth(rateHz);
    for (const ToneEvent& e : events) synth.add(e);
    std::vector<int16_t> out(samples);
    synth.render(out);
    return out;
}

}  // namespace kivo
