// The platform calls of the game, passed on to the host.
#include "platform/platform.h"

#include <cstdio>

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

TimeOfDay timeOfDayAt(long long msSinceMidnight) {
    constexpr long long dayMs = 24LL * 3600 * 1000;
    const long long ms = (msSinceMidnight % dayMs + dayMs) % dayMs;
    TimeOfDay t;
    t.hours = static_cast<uint16_t>(ms / 3600000);
    t.minutes = static_cast<uint16_t>(ms / 60000 % 60);
    t.seconds = static_cast<uint16_t>(ms / 1000 % 60);
    t.hundredths = static_cast<uint16_t>(ms / 10 % 100);
    return t;
}

std::string pgnDate(int year, int month, int day) {
    char date[40];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", year, month, day);
    return date;
}

}  // namespace kivo
