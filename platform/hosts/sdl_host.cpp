// The SDL host. The game's control flow runs on its own thread as one
// blocking program; the main thread owns the window, the events and the
// presentation, and sleeps until an event, a frame of the cursor blink or a
// new picture from the game. The game thread publishes a copy of the screen
// and console (under a mutex) whenever it waits, so the main thread never
// reads memory the game is writing. The audio callback renders the tone
// changes the game made, one buffer late, through the tone synthesizer.
#include "platform/hosts/sdl_host.h"

#include "platform/hosts/render.h"
#include "platform/hosts/tone_synth.h"
#include "platform/keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/time.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kivo {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int PublishIntervalMs = 16;
constexpr int MinPresentIntervalMs = 10;
constexpr int BlinkHalfPeriodMs = 250;
constexpr int FitWithinMs = 3000;
constexpr int FrameLookMs = 50;
constexpr int AudioRateHz = 48000;
constexpr int AudioBufferSamples = 512;
constexpr int ResyncMs = 40;  // an idle synthesizer further off the wall clock is set to it

long long msSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// The tone changes of the game, stamped on the host's clock; the callback
// hands them to the synthesizer. Shared under the audio device's lock.
struct Audio {
    SDL_AudioDeviceID device = 0;
    SteadyClock::time_point started = SteadyClock::now();
    int bufferMs = 11;
    std::vector<ToneEvent> pending;
    std::unique_ptr<ToneSynth> synth;
};

void audioCallback(void* userdata, Uint8* stream, int len) {
    Audio& a = *static_cast<Audio*>(userdata);
    // The buffer plays what happened up to two buffers ago, so every change
    // has arrived before its samples are made.
    const long long streamMs = msSince(a.started) - 2 * a.bufferMs;
    if (a.synth->idle() && std::llabs(a.synth->nowMs() - streamMs) > ResyncMs) a.synth->resync(streamMs);
    for (const ToneEvent& e : a.pending) a.synth->add(e);
    a.pending.clear();
    a.synth->render(std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2));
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
    int result = exitStatus(ExitCode::Ok);
    Uint32 wakeEvent = 0;
    std::atomic<bool> wakePending{false};  // a wake event is on its way to the main thread
    Audio audio;
    // game thread only
    SteadyClock::time_point lastPublish{};
    bool lastCallWasPoll = false;
};

SdlHost& hostOf(Platform& p) { return *static_cast<SdlHost*>(p.host); }

// Wakes the main thread unless a wake is already on its way.
void wakeMain(SdlHost& h) {
    if (h.wakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = h.wakeEvent;
    SDL_PushEvent(&e);
}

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
    wakeMain(h);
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
        wakeMain(h);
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

void sdlTone(Platform& p, int hertz) {
    Audio& a = hostOf(p).audio;
    if (!a.device) return;
    SDL_LockAudioDevice(a.device);
    a.pending.push_back({msSince(a.started), hertz});
    SDL_UnlockAudioDevice(a.device);
}

// The new mode shows at once.
bool sdlModeChanged(Platform& p) {
    publish(p, false);
    return true;
}

void installHostOps(Platform& p, SdlHost& h) {
    p.host = &h;
    p.ops = HostOps{.keyWaiting = sdlKeyWaiting,
                    .readKey = sdlReadKey,
                    .timeOfDay = sdlTimeOfDay,
                    .delayMs = sdlDelayMs,
                    .tone = sdlTone,
                    .modeChanged = sdlModeChanged};
}

// ---- The main thread's side: the window and what it shows.

struct HostWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    std::unique_ptr<Console> console = std::make_unique<Console>();
    Picture picture;
    std::vector<uint32_t> frame, shown;  // the 640x480 area as drawn now, and as in the window
    bool wholeWindow = true;             // the window lost its contents (new, resized, exposed)
    bool graphicsMode = false;
    bool showCursor = false;
    uint8_t cursorColour = 7;
    uint64_t shownSerial = ~0ULL;
    SteadyClock::time_point started = SteadyClock::now();  // the blink's phase
    SteadyClock::time_point lastPresent{};
    bool cursorVisible = true;
    bool framePending = false;  // a new picture waits for its turn to be shown
    bool fitted = false;        // sized to the desktop knowing the window manager's frame
};

// At the end the audio stops (its callback reads the host); the window goes
// with the display connection when the process ends. Taking SDL's X side
// down instead can send a request to the window after it is destroyed, and
// the error it earns arrives after SDL has put back Xlib's own handler,
// which ends the process with 1.
void closeAudio(SdlHost& h) {
    if (h.audio.device) SDL_CloseAudioDevice(h.audio.device);
    h.audio.device = 0;
}

// What ends the process from the window's side (set while the window is up).
WindowEnd gWindowEnd;

// Ends the program as a closed window does: at once, whatever the game
// thread is doing, with code 0 (or 128 + N after signal N). The console left
// on screen goes to a terminal.
[[noreturn]] void endAsClosed(HostWindow& w, int status = exitStatus(ExitCode::Ok),
                              const std::string& how = "window closed") {
    if (gWindowEnd) status = gWindowEnd(status, how);
    if (!w.graphicsMode) printConsoleAtExit(*w.console);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// ---- SIGINT and SIGTERM end the run from the window's thread: they are
// blocked in every thread, and one thread of their own waits for them and
// hands them to the event loop.

Uint32 gSignalEvent = 0;

void blockStopSignals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void startSignalWatch(const sigset_t& set) {
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        SDL_Event e{};
        e.type = gSignalEvent;
        e.user.code = sig;
        SDL_PushEvent(&e);
    }).detach();
}

// ---- A window taken away by another program (destroyed, or the X
// connection closed) ends the program as a closed window does.

HostWindow* xWindowOwner = nullptr;
unsigned long xWindowId = 0;
std::atomic<bool> xWindowGone{false};
int (*previousXErrorHandler)(Display*, XErrorEvent*) = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    // After the window is gone, every request naming it fails; none matters.
    if (xWindowGone || error->resourceid == xWindowId || error->error_code == BadWindow ||
        error->error_code == BadDrawable) {
        xWindowGone = true;
        return 0;
    }
    return previousXErrorHandler ? previousXErrorHandler(display, error) : 0;
}

int onXConnectionLost(Display*) { endAsClosed(*xWindowOwner); }

void watchXWindow(HostWindow& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // libX11 is loaded with SDL: take its handlers from there.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    using IoErrorHandler = int (*)(Display*);
    auto setError = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    auto setIoError = reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
    if (!setError || !setIoError) return;
    xWindowOwner = &w;
    xWindowId = info.info.x11.window;
    previousXErrorHandler = setError(onXError);
    setIoError(onXConnectionLost);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool isDestroyNotice(const SDL_SysWMmsg* msg) {
    return msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
           msg->msg.x11.event.xdestroywindow.window == xWindowId;
}

// Takes the last published frame if it is new; true when it was.
bool takeFrame(HostWindow& w, SdlHost& h) {
    h.wakePending = false;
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

// The 640x480 area as it shows now: the graphics screen, or the console's
// 640x400 in the middle of it with the cursor when it blinks on.
void drawFrame(HostWindow& w) {
    w.frame.assign(static_cast<size_t>(ScreenWidth) * ScreenHeight, paletteRgb[0]);
    if (w.graphicsMode) {
        renderScreen(*w.screen, w.picture);
        std::copy(w.picture.rgb.begin(), w.picture.rgb.end(), w.frame.begin());
        return;
    }
    renderConsole(*w.console, w.picture);
    if (w.cursorVisible && w.showCursor) drawConsoleCursor(w.picture, w.console->row, w.console->col, w.cursorColour);
    const int top = (ScreenHeight - w.picture.height) / 2;
    std::copy(w.picture.rgb.begin(), w.picture.rgb.end(), w.frame.begin() + static_cast<size_t>(top) * ScreenWidth);
}

// The part of the frame that differs from what the window shows (empty
// when nothing does).
SDL_Rect changedArea(const HostWindow& w) {
    int x0 = ScreenWidth, y0 = ScreenHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint32_t* now = &w.frame[static_cast<size_t>(y) * ScreenWidth];
        const uint32_t* was = &w.shown[static_cast<size_t>(y) * ScreenWidth];
        int first = 0;
        while (first < ScreenWidth && now[first] == was[first]) ++first;
        if (first == ScreenWidth) continue;
        int last = ScreenWidth - 1;
        while (now[last] == was[last]) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Copies a part of the frame into the window's surface at the scale, each
// pixel a square block, clipped to the surface.
void blitScaled(const HostWindow& w, SDL_Surface* surface, SDL_Rect area, int scale, int originX, int originY) {
    const bool plainRgb = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                          surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
    for (int y = area.y; y < area.y + area.h; ++y) {
        for (int dy = 0; dy < scale; ++dy) {
            const int sy = originY + y * scale + dy;
            if (sy < 0 || sy >= surface->h) continue;
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + sy * surface->pitch);
            for (int x = area.x; x < area.x + area.w; ++x) {
                const uint32_t rgb = w.frame[static_cast<size_t>(y) * ScreenWidth + x];
                const uint32_t pixel =
                    plainRgb ? rgb : SDL_MapRGB(surface->format, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
                for (int dx = 0; dx < scale; ++dx) {
                    const int sx = originX + x * scale + dx;
                    if (sx >= 0 && sx < surface->w) out[sx] = pixel;
                }
            }
        }
    }
}

// Shows the frame at the largest integer scale that fits the window,
// centred on black; only the part that changed is sent to the display.
void present(HostWindow& w) {
    drawFrame(w);
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    const int scale = std::max(1, std::min(surface->w / ScreenWidth, surface->h / ScreenHeight));
    const int originX = (surface->w - ScreenWidth * scale) / 2, originY = (surface->h - ScreenHeight * scale) / 2;
    SDL_Rect area{0, 0, ScreenWidth, ScreenHeight};
    if (w.wholeWindow || w.shown.size() != w.frame.size()) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    } else {
        area = changedArea(w);
        if (area.w == 0) return;
    }
    SDL_LockSurface(surface);
    blitScaled(w, surface, area, scale, originX, originY);
    SDL_UnlockSurface(surface);
    if (w.wholeWindow || w.shown.size() != w.frame.size()) {
        SDL_UpdateWindowSurface(w.window);
    } else {
        SDL_Rect changed{originX + area.x * scale, originY + area.y * scale, area.w * scale, area.h * scale};
        SDL_IntersectRect(&changed, &surface->clip_rect, &changed);
        SDL_UpdateWindowSurfaceRects(w.window, &changed, 1);
    }
    w.shown = w.frame;
    w.wholeWindow = false;
    w.lastPresent = SteadyClock::now();
}

void pushKeys(SdlHost& h, std::initializer_list<int> bytes) {
    {
        std::lock_guard lock(h.mutex);
        h.keys.insert(h.keys.end(), bytes);
    }
    h.keyArrived.notify_one();
}

bool isModifierKey(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_NUMLOCKCLEAR: case SDLK_CAPSLOCK:
    case SDLK_SCROLLLOCK: return true;
    default: return false;
    }
}

bool isAltEnter(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT);
}

void toggleFullScreen(HostWindow& w) {
    const bool full = SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The keypad's 8, 2, 4 and 6 are arrows while NumLock is off (with it on
// they type digits, which come as text).
SDL_Keycode keypadArrow(const SDL_Keysym& k) {
    if (k.mod & KMOD_NUM) return k.sym;
    switch (k.sym) {
    case SDLK_KP_8: return SDLK_UP;
    case SDLK_KP_2: return SDLK_DOWN;
    case SDLK_KP_4: return SDLK_LEFT;
    case SDLK_KP_6: return SDLK_RIGHT;
    default: return k.sym;
    }
}

void onKeyDown(HostWindow& w, SdlHost& h, const SDL_KeyboardEvent& key) {
    if (isAltEnter(key)) {
        if (!key.repeat) toggleFullScreen(w);
        return;
    }
    switch (keypadArrow(key.keysym)) {
    case SDLK_UP: pushKeys(h, {keys::Extended, keys::Up}); break;
    case SDLK_DOWN: pushKeys(h, {keys::Extended, keys::Down}); break;
    case SDLK_LEFT: pushKeys(h, {keys::Extended, keys::Left}); break;
    case SDLK_RIGHT: pushKeys(h, {keys::Extended, keys::Right}); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: pushKeys(h, {keys::Enter}); break;
    case SDLK_ESCAPE: pushKeys(h, {keys::Esc}); break;
    case SDLK_BACKSPACE: pushKeys(h, {keys::Backspace}); break;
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

// The largest integer scale whose window, with the frame the window manager
// draws around it, fits the usable area of the desktop; the window centred
// in that area. True when the frame's size was known (the window manager
// tells it once it has taken the window; with none there is no frame).
bool fitWindowToDesktop(SDL_Window* window) {
    SDL_Rect usable{0, 0, ScreenWidth, ScreenHeight};
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable) != 0) return true;
    SDL_PumpEvents();  // the window manager's answer about the frame, if it came
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const int roomW = usable.w - left - right, roomH = usable.h - top - bottom;
    const int scale = std::max(1, std::min(roomW / ScreenWidth, roomH / ScreenHeight));
    const int width = ScreenWidth * scale, height = ScreenHeight * scale;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, usable.x + left + std::max(0, (roomW - width) / 2),
                          usable.y + top + std::max(0, (roomH - height) / 2));
    return top + left + bottom + right > 0;
}

// A window manager that answers late about the frame: fit the window again
// once the frame is known (looked at for a few seconds; with no window
// manager there is no frame and nothing changes).
bool waitingForFrame(const HostWindow& w) { return !w.fitted && msSince(w.started) < FitWithinMs; }

void fitAgainIfFrameCame(HostWindow& w) {
    if (!waitingForFrame(w)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w.window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0)
        w.fitted = fitWindowToDesktop(w.window);
}

bool openWindow(HostWindow& w, const char* programName) {
    // On X the window's pixels go straight to the server (shared memory):
    // no GL context, which in software would cost more than the drawing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.window = SDL_CreateWindow(programName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                                ScreenHeight, SDL_WINDOW_RESIZABLE);
    if (!w.window) return false;
    SDL_SetWindowMinimumSize(w.window, ScreenWidth, ScreenHeight);
    w.fitted = fitWindowToDesktop(w.window);
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) return false;
    if (surface->format->BytesPerPixel != 4) {
        SDL_SetError("the display has %d bits per pixel, not 32", surface->format->BitsPerPixel);
        return false;
    }
    watchXWindow(w);
    return true;
}

void ignoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card libasound reports each failed attempt to open one on
// standard error; the game then just runs silent, so those reports go.
void silenceAlsaReports() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // the one SDL uses, if there is one
    if (!alsa) return;
    using Reporter = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setReporter = reinterpret_cast<int (*)(Reporter)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setReporter) setReporter(ignoreAlsaReport);
}

void openAudio(Audio& a) {
    silenceAlsaReports();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the game runs silent
    SDL_AudioSpec want{}, have{};
    want.freq = AudioRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = AudioBufferSamples;
    want.callback = audioCallback;
    want.userdata = &a;
    a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!a.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);  // nor any of its threads
        return;
    }
    a.synth = std::make_unique<ToneSynth>(have.freq);
    a.bufferMs = std::max(1, have.samples * 1000 / have.freq);
    SDL_PauseAudioDevice(a.device, 0);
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

std::thread startGame(Platform& p, SdlHost& h, const GameMain& game) {
    return std::thread([&p, &h, game] {
        int code = exitStatus(ExitCode::Ok);
        try {
            code = game(p);
        } catch (const ExitRequest& e) {
            code = e.code;
        }
        publish(p, false);  // what the game wrote last
        {
            std::lock_guard lock(h.mutex);
            h.gameDone = true;
            h.result = code;
        }
        h.wakePending = false;
        wakeMain(h);
    });
}

// How long the main thread may sleep: until the cursor blinks, a held-back
// picture is due or (at the start) it looks for the window's frame again;
// -1 for "until an event".
int sleepMs(const HostWindow& w) {
    int ms = -1;
    auto until = [&ms](long long due) { ms = static_cast<int>(ms < 0 ? due : std::min<long long>(ms, due)); };
    if (waitingForFrame(w)) until(FrameLookMs);
    if (w.showCursor) until(BlinkHalfPeriodMs - msSince(w.started) % BlinkHalfPeriodMs);
    if (w.framePending) until(std::max(0LL, MinPresentIntervalMs - msSince(w.lastPresent)));
    return ms;
}

// Shows what changed: a new picture of the game (at most one every 10 ms;
// a later one is held back until then), the cursor's blink, a window that
// lost its contents.
void showChanges(HostWindow& w, SdlHost& h, bool exposed) {
    const bool blink = (msSince(w.started) / BlinkHalfPeriodMs) % 2 == 0;
    bool redraw = exposed;
    if (blink != w.cursorVisible) {
        w.cursorVisible = blink;
        redraw = redraw || w.showCursor;
    }
    if (w.framePending || h.wakePending) {
        if (msSince(w.lastPresent) >= MinPresentIntervalMs) {
            w.framePending = false;
            redraw = takeFrame(w, h) || redraw;
        } else {
            w.framePending = true;
        }
    }
    if (redraw) present(w);
}

// Sleeps until an event or the next deadline, then handles what came; true
// when the loop ends: the game is done or, while the last screen is held, a
// key was pressed.
bool handleEvents(HostWindow& w, SdlHost& h, bool holding) {
    const int timeout = sleepMs(w);
    SDL_Event e;
    if (!(timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout))) e.type = SDL_FIRSTEVENT;
    bool exposed = false;
    do {
        if (e.type == gSignalEvent) endAsClosed(w, signalStatus(e.user.code), runEndText(signalStatus(e.user.code)));
        switch (e.type) {
        case SDL_QUIT: endAsClosed(w);
        case SDL_SYSWMEVENT:
            if (isDestroyNotice(e.syswm.msg)) xWindowGone = true;
            break;
        case SDL_KEYDOWN:
            if (holding && !e.key.repeat && !isAltEnter(e.key) && !isModifierKey(e.key.keysym.sym)) return true;
            if (!holding) onKeyDown(w, h, e.key);
            else if (isAltEnter(e.key) && !e.key.repeat) toggleFullScreen(w);
            break;
        case SDL_TEXTINPUT:
            if (!holding) onText(h, e.text.text);
            break;
        case SDL_WINDOWEVENT:
            w.wholeWindow = true;
            exposed = true;
            break;
        default: break;
        }
    } while (SDL_PollEvent(&e));
    if (xWindowGone) endAsClosed(w);
    fitAgainIfFrameCame(w);
    showChanges(w, h, exposed);
    if (holding) return false;
    std::lock_guard lock(h.mutex);
    return h.gameDone;
}

void runEventLoop(HostWindow& w, SdlHost& h, bool holding) {
    while (!handleEvents(w, h, holding)) {
    }
}

}  // namespace

int runSdl(Platform& p, const char* programName, const GameMain& game, const WindowEnd& atEnd) {
    if (!chooseVideoDriver()) {
        std::fprintf(stderr, "%s: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                     programName);
        return exitStatus(ExitCode::NoGraphics);
    }
    // Before any thread starts: SDL's own handlers would make a signal a
    // closed window.
    sigset_t stopSignals;
    blockStopSignals(stopSignals);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", programName, SDL_GetError());
        return exitStatus(ExitCode::NoGraphics);
    }
    gWindowEnd = atEnd;
    auto host = std::make_unique<SdlHost>();
    SdlHost& h = *host;
    HostWindow w;
    if (!openWindow(w, programName)) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", programName, SDL_GetError());
        SDL_Quit();
        return exitStatus(ExitCode::NoGraphics);
    }
    openAudio(h.audio);
    h.wakeEvent = SDL_RegisterEvents(2);
    gSignalEvent = h.wakeEvent + 1;
    startSignalWatch(stopSignals);
    SDL_StartTextInput();
    installHostOps(p, h);
    publish(p, false);

    std::thread gameThread = startGame(p, h, game);
    runEventLoop(w, h, false);
    gameThread.join();
    // A game that ends on a farewell on its text console leaves it on
    // screen until a key is pressed or the window is closed.
    w.framePending = true;
    showChanges(w, h, true);
    if (h.result == exitStatus(ExitCode::Ok) && !w.graphicsMode && p.holdLastScreen) runEventLoop(w, h, true);
    closeAudio(h);
    return h.result;
}

}  // namespace kivo
