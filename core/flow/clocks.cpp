// The two game clocks: minutes and seconds used per side, shown below the
// board after every turn.
#include <cstdio>

#include "core/display/display.h"
#include "core/flow/flow.h"

namespace kivo {

namespace {

using namespace colour;
constexpr long SecondsPerDay = 24L * 3600;

long secondsOfDay(const TimeOfDay& t) { return t.hours * 3600L + t.minutes * 60L + t.seconds; }

void addSeconds(ClockTime& c, uint16_t s) {
    c.seconds = static_cast<uint16_t>(c.seconds + s);
    while (c.seconds > 59) {
        c.seconds = static_cast<uint16_t>(c.seconds - 60);
        c.minutes = static_cast<uint16_t>(c.minutes + 1);
    }
}

// The last minute before the limit; the limit is signed, so one below 1 never
// turns the clock red.
bool inLastMinute(const ClockTime& c, i16 limit) { return long{c.minutes} == long{limit} - 1; }

}  // namespace

uint16_t elapsedSeconds(const TimeOfDay& start, const TimeOfDay& end) {
    // Hundredths are ignored: only the whole seconds of the two readings count.
    long d = secondsOfDay(end) - secondsOfDay(start);
    if (d < 0) d += SecondsPerDay;  // the turn ran past midnight
    return static_cast<uint16_t>(d);
}

std::string clockText(const ClockTime& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2u:%2u", unsigned{c.minutes}, unsigned{c.seconds});
    return buf;
}

void updateClocks(GameState& g) {
    const uint16_t elapsed = elapsedSeconds(g.clocks.turnStart, g.clocks.turnEnd);
    if (g.sideToMove) {
        addSeconds(g.clocks.whiteClock, elapsed);
        // White's first move is never charged.
        if (g.halfMoveCount == 0 && !g.rules->chargeWhiteFirstMove) g.clocks.whiteClock = ClockTime{};
    } else {
        addSeconds(g.clocks.blackClock, elapsed);
    }
    // The clocks show 0:00 to 99:59 and start again at 0:00; one long turn
    // (up to 65535 seconds) can pass 100 minutes several times.
    for (ClockTime* c : {&g.clocks.blackClock, &g.clocks.whiteClock}) {
        while (c->minutes > 99) c->minutes = static_cast<uint16_t>(c->minutes - 100);
    }

    drawText(g, WhiteClockLine, Black, g.texts.whiteClockText);
    drawText(g, BlackClockLine, Black, g.texts.blackClockText);
    g.texts.whiteClockText = clockText(g.clocks.whiteClock);
    drawText(g, WhiteClockLine, inLastMinute(g.clocks.whiteClock, g.settings.whiteLimit) ? LightRed : White,
             g.texts.whiteClockText);
    g.texts.blackClockText = clockText(g.clocks.blackClock);
    drawText(g, BlackClockLine, inLastMinute(g.clocks.blackClock, g.settings.blackLimit) ? Red : LightGrey,
             g.texts.blackClockText);
}

void timeOutTest(GameState& g) {
    if (long{g.clocks.whiteClock.minutes} >= long{g.settings.whiteLimit}) {
        g.gameOver = true;
    } else if (long{g.clocks.blackClock.minutes} >= long{g.settings.blackLimit}) {
        g.gameOver = true;
    }
}

}  // namespace kivo
