// The page's host. The game's blocking control flow runs in a dedicated Web
// Worker (worker.js loads this module there); ASYNCIFY lets a key read or a
// delay await a message or a timer instead of blocking, so the worker's event
// loop keeps running. The page only draws, plays tones and sends keys:
// frames (RGBA, from the shared renderer) and tones go to it by postMessage,
// keys come back the same way.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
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
// Whether the threaded program's helper workers have all loaded (a thread
// started before would never run: it reports to this worker's event loop).
EM_JS(int, webHelpersReady, (), { return Module.kivoHelpersReady() ? 1 : 0; });
EM_JS(int, webTakeKey, (), { return Module.kivoKeys.shift(); });

// Resolves at once when a key is queued, else when the next one arrives.
EM_ASYNC_JS(int, webAwaitKey, (), { return await Module.kivoAwaitKey(); });

EM_ASYNC_JS(void, webSleepMs, (double ms), { await new Promise(resolve => setTimeout(resolve, ms)); });

// Lets the worker's queued messages (keys) in, without a timer's clamping.
EM_ASYNC_JS(void, webYield, (), { await Module.kivoYield(); });

EM_JS(void, webPostFrame, (const uint8_t* rgba, int width, int height, int graphics, int cursorRow,
                           int cursorCol, int cursorRgb, int waiting, int keysTaken, double computedMs), {
    const pixels = HEAPU8.slice(rgba, rgba + width * height * 4);
    postMessage({type: 'frame', width: width, height: height, graphics: graphics !== 0,
                 cursor: {row: cursorRow, col: cursorCol, rgb: cursorRgb}, waiting: waiting !== 0,
                 keysTaken: keysTaken, computedMs: computedMs, pixels: pixels.buffer}, [pixels.buffer]);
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

// How the computer searches here: on how many threads.
EM_JS(void, webPostSearch, (int threads), { postMessage({type: 'search', threads: threads}); });
// A stretch of the warm-up ended (a key came, or its time is used up): its
// rounds, and whether there is more of it.
EM_JS(void, webPostWarmUp, (int rounds, int over), {
    postMessage({type: 'warm-up', rounds: rounds, over: over !== 0});
});
// clang-format on

namespace kivo {
namespace {

constexpr double PublishIntervalMs = 16;
// Delays follow a deadline: the game runs ahead and sleeps only when it is at
// least this far ahead (timers are clamped to a few ms), and a game that fell
// this far behind (it computed or waited) starts a fresh schedule.
constexpr double SleepAheadMs = 4;
constexpr double CatchUpLimitMs = 50;

// The search's threads: ?threads=N or the cores, at most 8, in the threaded
// program (a page with shared memory); one in the other, where no thread can
// start.
int searchThreads(const HostOptions& options) {
#ifdef __EMSCRIPTEN_PTHREADS__
    if (options.threads > 0) return options.threads;
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
#else
    (void)options;
    return 1;
#endif
}

struct WebHost {
    std::function<void(int, int)> warmUp;  // the program's (ProgramHooks::warmUp)
    double warmUpLeftMs = 0;               // of searching, before the first key or between keys
    Picture picture;
    std::vector<uint8_t> rgba;
    double lastPublishMs = -1e9;
    double deadlineMs = 0;
    bool lastCallWasPoll = false;
    int keysTaken = 0;
    long long scheduledMs = 0;  // the delays asked for so far
    bool clockGiven = false;
    long long clockOffsetMs = 0;
    // The game's longest stretch of computing (a search) away from the host
    // since the last frame, which carries it: the page's figure of how long
    // the computer thought.
    double leftHostMs = 0;
    double computedMs = 0;
};

WebHost& hostOf(Platform& p) { return *static_cast<WebHost*>(p.host); }

// Every call of the game's into the host: the stretch it computed before it.
struct InHost {
    WebHost& h;
    explicit InHost(Platform& p) : h(hostOf(p)) {
        h.computedMs = std::max(h.computedMs, webNowMs() - h.leftHostMs);
    }
    ~InHost() { h.leftHostMs = webNowMs(); }
    InHost(const InHost&) = delete;
    InHost& operator=(const InHost&) = delete;
};

void publish(Platform& p, bool waitingForKey) {
    WebHost& h = hostOf(p);
    renderShown(p, h.picture);
    toRgbaBytes(h.picture, h.rgba);
    webPostFrame(h.rgba.data(), h.picture.width, h.picture.height, p.graphicsMode, p.console.row, p.console.col,
                 static_cast<int>(paletteRgb[p.console.colour & 15]), waitingForKey, h.keysTaken, h.computedMs);
    h.computedMs = 0;
    h.lastPublishMs = webNowMs();
}

bool webKeyWaiting(Platform& p) {
    const InHost in(p);
    WebHost& h = hostOf(p);
    const double now = webNowMs();
    if (!h.lastCallWasPoll || now - h.lastPublishMs >= PublishIntervalMs) publish(p, false);
    h.lastCallWasPoll = true;
    if (webKeysQueued() == 0) {
        webYield();
    }
    return webKeysQueued() > 0;
}

// The search warmed up while the page waits for a key. The module's
// functions run on the browser's baseline code until its optimizing
// compiler, in the background, has made the hot ones again: the first
// search after the page loads would take up to three times as long as the
// same search later. So while no key is queued, the program's warm-up
// (ProgramHooks::warmUp: its own game, on a state of its own) runs round
// after round, on the game's threads once their workers are in; the depth
// grows while a round (two searches) takes less than WarmUpRoundMs, so that
// a key waits a few milliseconds at most: each round is followed by a yield
// that lets the key in, and the first queued key ends the warm-up. WarmUpMs
// of searching in all, spread over the waits until it is used up.
constexpr double WarmUpMs = 1500;
constexpr double WarmUpRoundMs = 6;
constexpr int WarmUpTopDepth = 20;

void warmUpSearch(WebHost& h, int threads) {
    int depth = 1, rounds = 0;
    while (h.warmUpLeftMs > 0 && webKeysQueued() == 0) {
        const double began = webNowMs();
        h.warmUp(depth, webHelpersReady() ? threads : 1);
        ++rounds;
        const double took = webNowMs() - began;
        if (took < WarmUpRoundMs && depth < WarmUpTopDepth) ++depth;
        else if (took > 2 * WarmUpRoundMs && depth > 1) --depth;
        h.warmUpLeftMs -= took;
        webYield();
    }
    webPostWarmUp(rounds, h.warmUpLeftMs <= 0);
}

int webReadKey(Platform& p) {
    const InHost in(p);
    WebHost& h = hostOf(p);
    h.lastCallWasPoll = false;
    bool none = webKeysQueued() == 0;
    publish(p, none);
    if (none && h.warmUpLeftMs > 0 && h.warmUp) {
        warmUpSearch(h, p.run.searchThreads);
        none = webKeysQueued() == 0;
    }
    const int key = none ? webAwaitKey() : webTakeKey();
    ++h.keysTaken;
    h.deadlineMs = webNowMs();
    return key & 255;
}

TimeOfDay webTimeOfDay(Platform& p) {
    const InHost in(p);
    const WebHost& h = hostOf(p);
    return timeOfDayAt(static_cast<long long>(webLocalMsOfDay()) + h.clockOffsetMs);
}

void webDelayMs(Platform& p, int ms) {
    const InHost in(p);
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
    const InHost in(p);
    const WebHost& h = hostOf(p);
    const double now = webNowMs();
    const double at = std::max(now, h.deadlineMs);
    webPostTone(hz, at, now, static_cast<double>(h.scheduledMs));
}

// The new mode shows at once.
bool webModeChanged(Platform& p) {
    const InHost in(p);
    publish(p, false);
    return true;
}

void webReportState(Platform& p, std::string_view json) {
    const InHost in(p);
    webPostText("state", std::string(json).c_str());
}

// A finished game, as the --pgn file would get it appended; the game in
// progress as the download gives it, cut off where it stands.
void webKeepGame(Platform& p, std::string_view pgn, GameText text) {
    const InHost in(p);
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

// The page's query as a command line: an option the page refuses is named;
// --clock, which the parser takes only with --headless, sets the page's clock.
bool readPageOptions(int argc, char** argv, const ProgramHooks& program, HostOptions& options, bool& clockGiven,
                     std::string& error) {
    std::vector<char*> args(argv, argv + argc);
    clockGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::string_view opt = arg.substr(0, arg.find('='));  // --name or --name=value
        if (refusedInThePage(opt)) {
            error = std::string(opt) + " is not available in the browser (only seed, clock, threads and hash-mb are)";
            return false;
        }
        if (opt == "--clock") clockGiven = true;
    }
    static char headlessFlag[] = "--headless";
    if (clockGiven) args.push_back(headlessFlag);
    return parseHostOptions(static_cast<int>(args.size()), args.data(), program, options, error);
}

void installWebHost(Platform& p, WebHost& h, const HostOptions& options, bool clockGiven,
                    const std::function<void(int, int)>& warmUp) {
    h.warmUp = warmUp;
    h.warmUpLeftMs = WarmUpMs;
    p.run.hasSeed = options.hasSeed;
    p.run.seed = options.seed;
    p.run.searchThreads = searchThreads(options);
    p.run.searchTableMb = options.hashMb;
    webPostSearch(p.run.searchThreads);
    if (clockGiven) h.clockOffsetMs = options.clockMs - static_cast<long long>(webLocalMsOfDay());
    h.deadlineMs = webNowMs();
    h.leftHostMs = h.deadlineMs;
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
}

}  // namespace

int runHosted(int argc, char** argv, const ProgramHooks& program) {
    auto fail = [&](const std::string& text) {
        webPostText("error", (std::string(program.name) + ": " + text).c_str());
        webPostExit(exitStatus(ExitCode::Usage));
        return exitStatus(ExitCode::Usage);
    };
    HostOptions options;
    bool clockGiven = false;
    std::string error;
    if (!readPageOptions(argc, argv, program, options, clockGiven, error)) return fail(error);
    if (options.help) return fail("the page takes ?seed=N, ?clock=HH:MM:SS, ?threads=N and ?hash-mb=N");
    if (options.version) {
        webPostText("print", versionLine(program).c_str());
        webPostExit(exitStatus(ExitCode::Ok));
        return exitStatus(ExitCode::Ok);
    }

    auto platform = std::make_unique<Platform>();  // large: the pixel array
    Platform& p = *platform;
    WebHost h;
    installWebHost(p, h, options, clockGiven, program.warmUp);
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
