// The platform calls of the game, passed on to the host.
#include "platform/platform.h"

namespace kivo {

bool keyWaiting(Platform& p) { return p.ops.keyWaiting(p); }
int readKey(Platform& p) { return p.ops.readKey(p); }
TimeOfDay timeOfDay(Platform& p) { return p.ops.timeOfDay(p); }
void delayMs(Platform& p, int ms) { p.ops.delayMs(p, ms); }
void toneOn(Platform& p, int freqHz) { p.ops.toneOn(p, freqHz); }
void toneOff(Platform& p) { p.ops.toneOff(p); }
bool enterGraphics(Platform& p) { return p.ops.enterGraphics(p); }
// Returning to the text mode starts it afresh: a blank console, cursor home.
void leaveGraphics(Platform& p) {
    p.ops.leaveGraphics(p);
    conClear(p.console);
}
void reportState(Platform& p, std::string_view json) { p.ops.reportState(p, json); }

// From the time of day: hundredths since midnight.
uint32_t startSeed(Platform& p) {
    if (p.hasSeed) return p.seed;
    const TimeOfDay t = timeOfDay(p);
    return ((static_cast<uint32_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

}  // namespace kivo
