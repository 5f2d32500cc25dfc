// The platform calls of the game, passed on to the host.
#include "platform/platform.h"

#include <cstdio>

#include "platform/keys.h"

namespace kivo {
namespace {

// Forwards the game's calls through the host's function pointers and adds what hosts share: the
// graphics switch, line input, the seed and clock arithmetic. Key, time and delay pointers are
// called unchecked and must be set first; tone, modeChanged and reportState may be null.
constexpr size_t MaxLineLength = 127;

}  // namespace

bool keyWaiting(Platform& p) { return p.ops.keyWaiting(p); }
int readKey(Platform& p) { return p.ops.readKey(p); }
TimeOfDay timeOfDay(Platform& p) { return p.ops.timeOfDay(p); }
void delayMs(Platform& p, int ms) { p.ops.delayMs(p, ms); }
void tone(Platform& p, int hertz) {
    if (p.ops.tone) p.ops.tone(p, hertz);
}

bool enterGraphics(Platform& p) {
    clearScreen(p.screen);
    p.graphicsMode = true;
    // The flag is already set here because a host may draw by it inside modeChanged; a refusal
    // takes it back, but the screen stays cleared.
    if (!p.ops.modeChanged || p.ops.modeChanged(p)) return true;
    p.graphicsMode = false;
    return false;
}

// Returning to the text mode starts it afresh: a blank console, cursor home.
void leaveGraphics(Platform& p) {
    p.graphicsMode = false;
    conClear(p.console);
    if (p.ops.modeChanged) p.ops.modeChanged(p);
}

void reportState(Platform& p, std::string_view json) {
    if (p.ops.reportState) p.ops.reportState(p, json);
}

int conReadKey(Platform& p) { return readKey(p); }

std::string conReadLine(Platform& p) {
    std::string line;
    for (;;) {
        const int key = readKey(p);
        if (key == keys::Enter) {
            conPutChar(p.console, '\n');
            return line;
        }
        if (key == keys::Extended) {  // an arrow: its second byte is dropped too
            // Otherwise the Up arrow's second byte, 'H', would be typed into the line.
            readKey(p);
        } else if (key == keys::Backspace) {
            if (!line.empty()) {
                line.pop_back();
                conPutChar(p.console, '\b');
            }
        } else if (key >= 32 && key <= 126 && line.size() < MaxLineLength) {
            // Once 127 characters are held, further ones are neither kept nor echoed, so line and
            // screen stay in step.
            line.push_back(static_cast<char>(key));
            conPutChar(p.console, static_cast<char>(key));
        }
    }
}

// From the time of day: hundredths since midnight.
uint32_t startSeed(Platform& p) {
    if (p.run.hasSeed) return p.run.seed;
    const TimeOfDay t = timeOfDay(p);
    // 01:02:03.04 gives (62 * 60 + 3) * 100 + 4 = 372304.
    return ((static_cast<uint32_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

TimeOfDay timeOfDayAt(long long msSinceMidnight) {
    constexpr long long dayMs = 24LL * 3600 * 1000;
    // A C++ remainder keeps the sign, so a day is added before the second one: -1000 becomes
    // 86399000, which is 23:59:59.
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
