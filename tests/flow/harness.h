// A game state on the fake platform, with rules that tests may change (a
// scripted search, a recording move application).
#pragma once
#include <memory>
#include <vector>

#include "core/engine/state.h"
#include "tests/support/fake_platform.h"

namespace kivo::testing {

struct Harness {
    FakeHost host;
    std::unique_ptr<Platform> platform;
    VariantRules rules;
    GameState g;

    explicit Harness(const VariantRules& base) : platform(makeFakePlatform(host)), rules(base) {
        platform->console.recordTranscript = true;
        initGameState(g, rules, platform.get());
    }

    // Non-zero tone frequencies in order.
    std::vector<int> toneFrequencies() const {
        std::vector<int> v;
        for (const auto& t : host.tones)
            if (t.second != 0) v.push_back(t.second);
        return v;
    }
};

}  // namespace kivo::testing
