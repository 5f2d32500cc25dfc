// The page's host. The game's blocking control flow runs in a dedicated Web
// Worker (worker.js loads this module there); ASYNCIFY lets a key read or a
// delay await a message or a timer instead of blocking, so the worker's event
// loop keeps running. The page only draws, plays tones and sends keys:
// frames (RGBA, from the shared renderer) and tones go to it by postMessage,
// keys come back the same way.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/options.h"
#include "platform/hosts/render.h"
#include "platform/hosts/replay.h"
#include "platform/hosts/run.h"

// clang-format off
EM_JS(double, webNowMs, (), { return performance.now(); });

// Milliseconds since local midnight, from the page's own clock.
EM_JS(double, webLocalMsOfDay, (), {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// Today in the page's calendar, as YYYYMMDD (the games' Date tag).
EM_JS(int, webLocalDate, (), {
    const d = new Date();
    return (d.getFullYear() * 100 + d.getMonth() + 1) * 100 + d.getDate();
});

EM_JS(int, webKeysQueued, (), { return Module.kivoKeys.length; });
EM_JS(int, webTakeKey, (), { return Module.kivoKeys.shift(); });

// Resolves at once when a key is queued, else when the next one arrives.
EM_ASYNC_JS(int, webAwaitKey, (), { return await Module.kivoAwaitKey(); });

EM_ASYNC_JS(void, webSleepMs, (double ms), { await new Promise(resolve => setTimeout(resolve, ms)); });

// Lets the worker's queued messages (keys) in, without a timer's clamping.
EM_ASYNC_JS(void, webYield, (), { await Module.kivoYield(); });

EM_JS(void, webPostFrame, (const uint8_t* rgba, int width, int height, int graphics, int cursorRow,
                           int cursorCol, int cursorRgb, int waiting, int keysTaken), {
    const pixels = HEAPU8.slice(rgba, rgba + width * height * 4);
    postMessage({type: 'frame', width: width, height: height, graphics: graphics !== 0,
                 cursor: {row: cursorRow, col: cursorCol, rgb: cursorRgb}, waiting: waiting !== 0,
                 keysTaken: keysTaken, pixels: pixels.buffer}, [pixels.buffer]);
});

// atMs: when it sounds on the page's clock; gameMs: when the game scheduled
// it, the sum of the delays it asked for (the headless host's virtual clock).
EM_JS(void, webPostTone, (int hz, double atMs, double nowMs, double gameMs), {
    postMessage({type: 'tone', hz: hz, at: atMs, now: nowMs, gameMs: gameMs});
});

EM_JS(void, webPostText, (const char* kind, const char* text), {
    postMessage({type: UTF8ToString(kind), text: UTF8ToString(text)});
});

EM_JS(void, webPostExit, (int code), { postMessage({type: 'exit', code: code}); });
// clang-format on

namespace kivo {
namespace {

constexpr double PublishIntervalMs = 16;
// Delays follow a deadline: the game runs ahead and sleeps only when it is at
// least this far ahead (timers are clamped to a few ms), and a game that fell
// this far behind (it computed or waited) starts a fresh schedule.
constexpr double SleepAheadMs = 4;
constexpr double CatchUpLimitMs = 50;

struct WebHost {
    Picture picture;
    std::vector<uint8_t> rgba;
    double lastPublishMs = -1e9;
    double deadlineMs = 0;
    bool lastCallWasPoll = false;
    int keysTaken = 0;
    long long scheduledMs = 0;  // the delays asked for so far
    bool clockGiven = false;
    long long clockOffsetMs = 0;
};

WebHost& hostOf(Platform& p) { return *static_cast<WebHost*>(p.host); }

void publish(Platform& p, bool waitingForKey) {
    WebHost& h = hostOf(p);
    renderShown(p, h.picture);
    toRgbaBytes(h.picture, h.rgba);
    webPostFrame(h.rgba.data(), h.picture.width, h.picture.height, p.graphicsMode, p.console.row, p.console.col,
                 static_cast<int>(paletteRgb[p.console.colour & 15]), waitingForKey, h.keysTaken);
    h.lastPublishMs = webNowMs();
}

bool webKeyWaiting(Platform& p) {
    WebHost& h = hostOf(p);
    const double now = webNowMs();
    if (!h.lastCallWasPoll || now - h.lastPublishMs >= PublishIntervalMs) publish(p, false);
    h.lastCallWasPoll = true;
    if (webKeysQueued() == 0) {
        webYield();
    }
    return webKeysQueued() > 0;
}

int webReadKey(Platform& p) {
    WebHost& h = hostOf(p);
    h.lastCallWasPoll = false;
    const bool none = webKeysQueued() == 0;
    publish(p, none);
    const int key = none ? webAwaitKey() : webTakeKey();
    ++h.keysTaken;
    h.deadlineMs = webNowMs();
    return key & 255;
}

TimeOfDay webTimeOfDay(Platform& p) {
    const WebHost& h = hostOf(p);
    return timeOfDayAt(static_cast<long long>(webLocalMsOfDay()) + h.clockOffsetMs);
}

void webDelayMs(Platform& p, int ms) {
    WebHost& h = hostOf(p);
    h.lastCallWasPoll = false;
    const double now = webNowMs();
    if (now - h.deadlineMs > CatchUpLimitMs) h.deadlineMs = now;
    if (ms > 0) {
        h.deadlineMs += ms;
        h.scheduledMs += ms;
    }
    const double ahead = h.deadlineMs - now;
    // A frame at most every 16 ms while the game animates, and one before
    // any longer pause.
    if (now - h.lastPublishMs >= PublishIntervalMs || ahead >= PublishIntervalMs) publish(p, false);
    if (ahead >= SleepAheadMs) webSleepMs(ahead);
}

// A tone change sounds when the schedule says, not when the game (running
// ahead of it) gets there.
void postTone(Platform& p, int hz) {
    const WebHost& h = hostOf(p);
    const double now = webNowMs();
    const double at = std::max(now, h.deadlineMs);
    webPostTone(hz, at, now, static_cast<double>(h.scheduledMs));
}

// The new mode shows at once.
bool webModeChanged(Platform& p) {
    publish(p, false);
    return true;
}

void webReportState(Platform&, std::string_view json) { webPostText("state", std::string(json).c_str()); }

// A finished game, as the --pgn file would get it appended; the game in
// progress as the download gives it, cut off where it stands.
void webKeepGame(Platform&, std::string_view pgn, GameText text) {
    if (text == GameText::Finished) webPostText("game", std::string(pgn).c_str());
    else webPostText("game-so-far", cutOffGame(pgn, "still in progress").c_str());
}

// The next piece of the replay record, as the --record file would grow.
void webRecordPiece(void*, std::string_view text) {
    if (!text.empty()) webPostText("record", std::string(text).c_str());
}

std::string pageDate() {
    const int ymd = webLocalDate();
    return pgnDate(ymd / 10000, ymd / 100 % 100, ymd % 100);
}

}  // namespace

int runHosted(int argc, char** argv, const ProgramHooks& program) {
    const char* programName = program.name;
    auto fail = [&](const std::string& text) {
        webPostText("error", (std::string(programName) + ": " + text).c_str());
        webPostExit(exitStatus(ExitCode::Usage));
        return exitStatus(ExitCode::Usage);
    };
    std::vector<char*> args(argv, argv + argc);
    bool clockGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::string_view opt = arg.substr(0, arg.find('='));  // --name or --name=value
        if (refusedInThePage(opt))
            return fail(std::string(opt) + " is not available in the browser (only seed and clock are)");
        if (opt == "--clock") clockGiven = true;
    }
    // The parser takes --clock only with --headless; here it sets the page's clock.
    static char headlessFlag[] = "--headless";
    if (clockGiven) args.push_back(headlessFlag);
    HostOptions options;
    std::string error;
    if (!parseHostOptions(static_cast<int>(args.size()), args.data(), program, options, error)) return fail(error);
    if (options.help) return fail("the page takes ?seed=N and ?clock=HH:MM:SS");
    if (options.version) {
        webPostText("print", versionLine(program).c_str());
        webPostExit(exitStatus(ExitCode::Ok));
        return exitStatus(ExitCode::Ok);
    }

    auto platform = std::make_unique<Platform>();  // large: the pixel array
    Platform& p = *platform;
    p.run.hasSeed = options.hasSeed;
    p.run.seed = options.seed;
    WebHost h;
    if (clockGiven) h.clockOffsetMs = options.clockMs - static_cast<long long>(webLocalMsOfDay());
    h.deadlineMs = webNowMs();
    p.host = &h;
    p.ops = HostOps{.keyWaiting = webKeyWaiting,
                    .readKey = webReadKey,
                    .timeOfDay = webTimeOfDay,
                    .delayMs = webDelayMs,
                    .tone = postTone,
                    .modeChanged = webModeChanged,
                    .reportState = webReportState};
    p.run.keepGame = webKeepGame;
    p.run.gameDate = pageDate();
    // The record fixes the seed now (from the clock unless ?seed gave one),
    // as the window's --record does.
    KeyRecorder recorder;
    startRecording(p, recorder, RecordSink{webRecordPiece, nullptr});
    publish(p, false);
    int code = exitStatus(ExitCode::Ok);
    try {
        code = program.game(p);
    } catch (const ExitRequest& e) {
        code = e.code;
    }
    finishRecording(recorder);
    publish(p, false);  // what the game left on the screen
    webPostExit(code);
    return code;
}

}  // namespace kivo
