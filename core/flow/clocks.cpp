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
    const uint16_t elapsed = elapsedSeconds(g.turnStart, g.turnEnd);
    if (g.sideToMove) {
        addSeconds(g.whiteClock, elapsed);
        // White's first move is never charged.
        if (g.halfMoveCount == 0 && !g.rules->chargeWhiteFirstMove) g.whiteClock = ClockTime{};
    } else {
        addSeconds(g.blackClock, elapsed);
    }
    // The clocks show 0:00 to 99:59 and start again at 0:00; one long turn
    // (up to 65535 seconds) can pass 100 minutes several times.
    for (ClockTime* c : {&g.blackClock, &g.whiteClock}) {
        while (c->minutes > 99) c->minutes = static_cast<uint16_t>(c->minutes - 100);
    }

    drawText(g, WhiteClockLine, Black, g.whiteClockText);
    drawText(g, BlackClockLine, Black, g.blackClockText);
    g.whiteClockText = clockText(g.whiteClock);
    drawText(g, WhiteClockLine, inLastMinute(g.whiteClock, g.whiteLimit) ? LightRed : White, g.whiteClockText);
    g.blackClockText = clockText(g.blackClock);
    drawText(g, BlackClockLine, inLastMinute(g.blackClock, g.blackLimit) ? Red : LightGrey, g.blackClockText);
}

void timeOutTest(GameState& g) {
    if (long{g.whiteClock.minutes} >= long{g.whiteLimit}) {
        g.gameOver = true;
    } else if (long{g.blackClock.minutes} >= long{g.blackLimit}) {
        g.gameOver = true;
    }
}

}  // namespace kivo
