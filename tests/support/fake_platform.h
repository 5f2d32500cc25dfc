// A platform for unit tests: keys from a queue, a virtual clock in
// milliseconds, tones recorded. When the queue is empty a key read throws
// ExitRequest{ExitCode::ScriptOut}, as the headless host does when its script runs out.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace kivo::testing {

struct FakeHost {
    std::deque<int> keys;        // read by readKey
    std::deque<int> waitingKeys; // seen by keyWaiting (and read first)
    long long nowMs = 12 * 3600 * 1000LL;
    std::vector<std::pair<long long, int>> tones;  // (ms, hz), 0 = off
    std::vector<std::string> states;
    bool graphicsOk = true;
};

inline FakeHost& hostOf(Platform& p) { return *static_cast<FakeHost*>(p.host); }

inline std::unique_ptr<Platform> makeFakePlatform(FakeHost& h) {
    auto p = std::make_unique<Platform>();
    p->host = &h;
    p->ops.keyWaiting = [](Platform& p) { return !hostOf(p).waitingKeys.empty(); };
    p->ops.readKey = [](Platform& p) {
        FakeHost& h = hostOf(p);
        std::deque<int>& q = h.waitingKeys.empty() ? h.keys : h.waitingKeys;
        if (q.empty()) throw ExitRequest{ExitCode::ScriptOut};
        const int k = q.front();
        q.pop_front();
        return k;
    };
    p->ops.timeOfDay = [](Platform& p) { return timeOfDayAt(hostOf(p).nowMs); };
    p->ops.delayMs = [](Platform& p, int ms) { hostOf(p).nowMs += ms; };
    p->ops.tone = [](Platform& p, int hz) { hostOf(p).tones.push_back({hostOf(p).nowMs, hz}); };
    p->ops.modeChanged = [](Platform& p) { return !p.graphicsMode || hostOf(p).graphicsOk; };
    p->ops.reportState = [](Platform& p, std::string_view j) { hostOf(p).states.emplace_back(j); };
    return p;
}

// Keys as the key script writes them: plain characters, and arrows as a zero
// byte followed by their letter.
inline void pushKeys(std::deque<int>& q, std::string_view text) {
    for (char c : text) q.push_back(static_cast<unsigned char>(c));
}
inline void pushArrow(std::deque<int>& q, char letter) {
    q.push_back(0);
    q.push_back(letter);
}

}  // namespace kivo::testing
