// The SDL host. The game's control flow runs on its own thread as one
// blocking program; the main thread owns the window, the events, the
// presentation and the audio. The game thread publishes a copy of the screen
// and console (under a mutex) whenever it waits, so the main thread never
// reads memory the game is writing.
#include "platform/hosts/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/time.h>
#include <string>
#include <thread>

#include "platform/hosts/render.h"

namespace kivo {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int PublishIntervalMs = 16;
constexpr int AudioRateHz = 48000;
constexpr int AudioBufferSamples = 512;
constexpr double ToneAmplitude = 0.25 * 32767;
constexpr double RampMs = 3.0;

// The tone generator's state, shared with the audio callback; changed only
// while the audio device is locked.
struct ToneState {
    SDL_AudioDeviceID device = 0;
    int rateHz = AudioRateHz;
    bool on = false;
    int freqHz = 0;
    bool heardSinceOn = false;        // the callback has played the current tone
    SteadyClock::time_point onSince;
    int shortSamples = 0;             // a tone started and stopped between two callbacks
    int shortFreqHz = 0;
    // callback only
    double phase = 0;
    double gain = 0;
    int playingHz = 0;
};

void audioCallback(void* userdata, Uint8* stream, int len) {
    ToneState& t = *static_cast<ToneState*>(userdata);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int samples = len / static_cast<int>(sizeof(int16_t));
    const double rampStep = 1.0 / (RampMs * t.rateHz / 1000.0);
    if (t.on) t.heardSinceOn = true;
    for (int i = 0; i < samples; ++i) {
        bool sounding = t.on && t.freqHz > 0;
        if (sounding) {
            t.playingHz = t.freqHz;
        } else if (t.shortSamples > 0) {
            --t.shortSamples;
            t.playingHz = t.shortFreqHz;
            sounding = true;
        }
        const double target = sounding ? 1.0 : 0.0;
        t.gain = t.gain < target ? std::min(target, t.gain + rampStep) : std::max(target, t.gain - rampStep);
        if (t.gain <= 0 || t.playingHz <= 0) {
            out[i] = 0;
            continue;
        }
        // The phase runs on across frequency changes, so a new pitch does not click.
        const int hz = std::min(t.playingHz, t.rateHz / 2);
        t.phase += static_cast<double>(hz) / t.rateHz;
        t.phase -= std::floor(t.phase);
        out[i] = static_cast<int16_t>((t.phase < 0.5 ? 1.0 : -1.0) * t.gain * ToneAmplitude);
    }
}

struct PublishedFrame {
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    ConsoleCell cells[ConsoleRows][ConsoleCols]{};
    int cursorRow = 0, cursorCol = 0;
    uint8_t cursorColour = 7;
    bool graphicsMode = false;
    bool waitingForKey = false;  // the game blocks on a key read: show the console's cursor
    uint64_t serial = 0;
};

struct SdlHost {
    std::mutex mutex;
    std::condition_variable keyArrived;
    std::deque<int> keys;
    PublishedFrame frame;
    bool gameDone = false;
    int result = 0;
    Uint32 wakeEvent = 0;
    ToneState tone;
    // game thread only
    SteadyClock::time_point lastPublish{};
    bool lastCallWasPoll = false;
};

SdlHost& hostOf(Platform& p) { return *static_cast<SdlHost*>(p.host); }

void publish(Platform& p, bool waitingForKey) {
    SdlHost& h = hostOf(p);
    {
        std::lock_guard lock(h.mutex);
        PublishedFrame& f = h.frame;
        std::copy(&p.screen.pixels[0][0], &p.screen.pixels[0][0] + ScreenWidth * ScreenHeight, &f.screen->pixels[0][0]);
        std::copy(&p.console.cells[0][0], &p.console.cells[0][0] + ConsoleRows * ConsoleCols, &f.cells[0][0]);
        f.cursorRow = p.console.row;
        f.cursorCol = p.console.col;
        f.cursorColour = p.console.colour;
        f.graphicsMode = p.graphicsMode;
        f.waitingForKey = waitingForKey;
        ++f.serial;
    }
    h.lastPublish = SteadyClock::now();
}

bool sdlKeyWaiting(Platform& p) {
    SdlHost& h = hostOf(p);
    // A polling loop publishes at most every 16 ms; the first poll after
    // anything else always does, so what was drawn last is shown.
    if (!h.lastCallWasPoll || SteadyClock::now() - h.lastPublish >= std::chrono::milliseconds(PublishIntervalMs))
        publish(p, false);
    h.lastCallWasPoll = true;
    std::lock_guard lock(h.mutex);
    return !h.keys.empty();
}

int sdlReadKey(Platform& p) {
    SdlHost& h = hostOf(p);
    h.lastCallWasPoll = false;
    bool none = false;
    {
        std::lock_guard lock(h.mutex);
        none = h.keys.empty();
    }
    publish(p, none);
    std::unique_lock lock(h.mutex);
    if (h.keys.empty()) {
        h.keyArrived.wait(lock, [&] { return !h.keys.empty(); });
        h.frame.waitingForKey = false;
        ++h.frame.serial;  // the cursor goes
    }
    const int key = h.keys.front();
    h.keys.pop_front();
    return key;
}

TimeOfDay sdlTimeOfDay(Platform&) {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    TimeOfDay t;
    t.hours = static_cast<uint16_t>(local.tm_hour);
    t.minutes = static_cast<uint16_t>(local.tm_min);
    t.seconds = static_cast<uint16_t>(std::min(local.tm_sec, 59));
    t.hundredths = static_cast<uint16_t>(now.tv_usec / 10000);
    return t;
}

void sdlDelayMs(Platform& p, int ms) {
    SdlHost& h = hostOf(p);
    h.lastCallWasPoll = false;
    publish(p, false);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sdlToneOn(Platform& p, int freqHz) {
    ToneState& t = hostOf(p).tone;
    if (!t.device) return;
    SDL_LockAudioDevice(t.device);
    if (!t.on || t.freqHz != freqHz) {
        if (!t.on) {
            t.heardSinceOn = false;
            t.onSince = SteadyClock::now();
        }
        t.on = true;
        t.freqHz = freqHz;
    }
    SDL_UnlockAudioDevice(t.device);
}

void sdlToneOff(Platform& p) {
    ToneState& t = hostOf(p).tone;
    if (!t.device) return;
    SDL_LockAudioDevice(t.device);
    if (t.on && !t.heardSinceOn && t.freqHz > 0) {
        // Too short for the callback to have seen it: play it for its length.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t.onSince).count();
        t.shortSamples = static_cast<int>(std::max<long long>(ms, 5) * t.rateHz / 1000);
        t.shortFreqHz = t.freqHz;
    }
    t.on = false;
    SDL_UnlockAudioDevice(t.device);
}

bool sdlEnterGraphics(Platform& p) {
    clearScreen(p.screen);
    p.graphicsMode = true;
    publish(p, false);
    return true;
}

void sdlLeaveGraphics(Platform& p) {
    p.graphicsMode = false;
    publish(p, false);
}

void sdlReportState(Platform&, std::string_view) {}

// The main thread's side: the window and what it shows.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    std::unique_ptr<Console> console = std::make_unique<Console>();
    Picture picture;
    bool graphicsMode = false;
    bool showCursor = false;
    uint8_t cursorColour = 7;
    uint64_t shownSerial = ~0ULL;
};

void closeAll(Window& w, SdlHost& h) {
    if (h.tone.device) SDL_CloseAudioDevice(h.tone.device);
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    SDL_Quit();
}

// Takes the last published frame if it is new; true when it was.
bool takeFrame(Window& w, SdlHost& h) {
    std::lock_guard lock(h.mutex);
    const PublishedFrame& f = h.frame;
    if (f.serial == w.shownSerial) return false;
    std::copy(&f.screen->pixels[0][0], &f.screen->pixels[0][0] + ScreenWidth * ScreenHeight, &w.screen->pixels[0][0]);
    std::copy(&f.cells[0][0], &f.cells[0][0] + ConsoleRows * ConsoleCols, &w.console->cells[0][0]);
    w.console->row = f.cursorRow;
    w.console->col = f.cursorCol;
    w.cursorColour = f.cursorColour;
    w.graphicsMode = f.graphicsMode;
    w.showCursor = f.waitingForKey && !f.graphicsMode;
    w.shownSerial = f.serial;
    return true;
}

void present(Window& w, bool cursorVisible) {
    if (w.graphicsMode) {
        renderScreen(*w.screen, w.picture);
    } else {
        renderConsole(*w.console, w.picture);
        if (cursorVisible && w.showCursor)
            drawConsoleCursor(w.picture, w.console->row, w.console->col, w.cursorColour);
    }
    SDL_Rect src{0, 0, w.picture.width, w.picture.height};
    SDL_UpdateTexture(w.texture, &src, w.picture.rgb.data(), w.picture.width * 4);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(w.renderer, &outW, &outH);
    // The 640x480 area at the largest integer scale that fits (scaled down
    // only when the window is smaller than one picture), centred.
    double scale = std::min(outW / 640.0, outH / 480.0);
    if (scale >= 1) scale = std::floor(scale);
    const int areaW = static_cast<int>(640 * scale), areaH = static_cast<int>(480 * scale);
    const int picH = static_cast<int>(w.picture.height * scale);
    SDL_Rect dst{(outW - areaW) / 2, (outH - areaH) / 2 + (areaH - picH) / 2, areaW, picH};
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, &src, &dst);
    SDL_RenderPresent(w.renderer);
}

void pushKeys(SdlHost& h, std::initializer_list<int> bytes) {
    {
        std::lock_guard lock(h.mutex);
        h.keys.insert(h.keys.end(), bytes);
    }
    h.keyArrived.notify_one();
}

void onKeyDown(Window& w, SdlHost& h, const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        if (!key.repeat) {
            const bool full = SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return;
    }
    switch (sym) {
    case SDLK_UP: pushKeys(h, {0, 'H'}); break;
    case SDLK_DOWN: pushKeys(h, {0, 'P'}); break;
    case SDLK_LEFT: pushKeys(h, {0, 'K'}); break;
    case SDLK_RIGHT: pushKeys(h, {0, 'M'}); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: pushKeys(h, {13}); break;
    case SDLK_ESCAPE: pushKeys(h, {27}); break;
    case SDLK_BACKSPACE: pushKeys(h, {8}); break;
    default: break;
    }
}

// Typed text: the printable ASCII characters of it (what the layout types).
void onText(SdlHost& h, const char* text) {
    for (const char* c = text; *c; ++c) {
        const int code = static_cast<unsigned char>(*c);
        if (code >= 32 && code <= 126) pushKeys(h, {code});
    }
}

int windowScale() {
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int titleBar = 48;
    return std::max(1, std::min(usable.w / 640, (usable.h - titleBar) / 480));
}

void openAudio(SdlHost& h) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the game runs silent
    SDL_AudioSpec want{}, have{};
    want.freq = AudioRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AudioBufferSamples;
    want.callback = audioCallback;
    want.userdata = &h.tone;
    h.tone.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!h.tone.device) return;
    h.tone.rateHz = have.freq;
    SDL_PauseAudioDevice(h.tone.device, 0);
}

// Unless SDL_VIDEODRIVER names a driver, only a real display will do: SDL
// would otherwise fall back to its invisible off-screen driver.
bool chooseVideoDriver() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return true;
    std::string drivers;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) drivers = "x11";
    if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

}  // namespace

int runSdl(Platform& p, const char* programName, GameMain game, const void* user) {
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s: %s\n", programName, what, SDL_GetError());
        return 1;
    };
    if (!chooseVideoDriver()) {
        std::fprintf(stderr, "%s: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                     programName);
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot open a window");
    auto host = std::make_unique<SdlHost>();
    SdlHost& h = *host;
    Window w;
    const int scale = windowScale();
    w.window = SDL_CreateWindow(programName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                                SDL_WINDOW_RESIZABLE);
    if (!w.window) {
        fail("cannot open a window");
        closeAll(w, h);
        return 1;
    }
    SDL_SetWindowMinimumSize(w.window, 320, 240);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer)
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (!w.texture) {
        fail("cannot draw in the window");
        closeAll(w, h);
        return 1;
    }
    SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);
    openAudio(h);
    h.wakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();

    p.host = &h;
    p.ops.keyWaiting = sdlKeyWaiting;
    p.ops.readKey = sdlReadKey;
    p.ops.timeOfDay = sdlTimeOfDay;
    p.ops.delayMs = sdlDelayMs;
    p.ops.toneOn = sdlToneOn;
    p.ops.toneOff = sdlToneOff;
    p.ops.enterGraphics = sdlEnterGraphics;
    p.ops.leaveGraphics = sdlLeaveGraphics;
    p.ops.reportState = sdlReportState;
    publish(p, false);

    std::thread gameThread([&] {
        int code = 0;
        try {
            code = game(p, user);
        } catch (const ExitRequest& e) {
            code = e.code;
        }
        {
            std::lock_guard lock(h.mutex);
            h.gameDone = true;
            h.result = code;
        }
        SDL_Event done{};
        done.type = h.wakeEvent;
        SDL_PushEvent(&done);
    });

    const auto started = SteadyClock::now();
    bool cursorVisible = true;
    for (;;) {
        bool redraw = false;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 10)) {
            do {
                switch (e.type) {
                case SDL_QUIT:
                    // Closing the window ends the program at once, whatever the game is doing.
                    std::fflush(stdout);
                    std::fflush(stderr);
                    closeAll(w, h);
                    std::_Exit(0);
                case SDL_KEYDOWN: onKeyDown(w, h, e.key); break;
                case SDL_TEXTINPUT: onText(h, e.text.text); break;
                case SDL_WINDOWEVENT: redraw = true; break;
                default: break;
                }
            } while (SDL_PollEvent(&e));
        }
        {
            std::lock_guard lock(h.mutex);
            if (h.gameDone) break;
        }
        const bool blink =
            (std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count() / 250) % 2 == 0;
        if (blink != cursorVisible) {
            cursorVisible = blink;
            redraw = redraw || w.showCursor;
        }
        if (takeFrame(w, h) || redraw) present(w, cursorVisible);
    }
    gameThread.join();
    closeAll(w, h);
    return h.result;
}

}  // namespace kivo
