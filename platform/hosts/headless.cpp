#include "platform/hosts/headless.h"

#include <cstdio>
#include <fstream>

#include "platform/hosts/picture.h"

namespace kivo {
namespace {


HeadlessHost& hostOf(Platform& p) { return *static_cast<HeadlessHost*>(p.host); }

bool scriptUsedUp(const HeadlessHost& h) { return h.arrivedBytes.empty() && h.nextKey >= h.script.keys.size(); }

void writeShot(Platform& p, const std::string& file) {
    std::string error;
    if (!writeShownPng(file, p, &error))
        std::fprintf(stderr, "cannot write the screenshot %s: %s\n", file.c_str(), error.c_str());
}

bool headlessKeyWaiting(Platform& p) {
    HeadlessHost& h = hostOf(p);
    if (scriptUsedUp(h)) throw ExitRequest{3};
    if (!h.arrivedBytes.empty()) return true;
    const KeyToken& next = h.script.keys[h.nextKey];
    return next.waitMs >= 0 && h.nowMs >= h.lastDeliveryMs + next.waitMs;
}

int headlessReadKey(Platform& p) {
    HeadlessHost& h = hostOf(p);
    if (scriptUsedUp(h)) throw ExitRequest{3};
    if (h.arrivedBytes.empty()) {
        const KeyToken& next = h.script.keys[h.nextKey++];
        if (next.waitMs >= 0 && h.nowMs < h.lastDeliveryMs + next.waitMs) h.nowMs = h.lastDeliveryMs + next.waitMs;
        h.lastDeliveryMs = h.nowMs;
        for (const std::string& file : next.shots) writeShot(p, file);
        h.arrivedBytes = next.bytes;
    }
    const int key = static_cast<unsigned char>(h.arrivedBytes.front());
    h.arrivedBytes.erase(0, 1);
    return key;
}

TimeOfDay headlessTimeOfDay(Platform& p) {
    const HeadlessHost& h = hostOf(p);
    return timeOfDayAt(h.clockStartMs + h.nowMs);
}

void headlessDelayMs(Platform& p, int ms) {
    if (ms > 0) hostOf(p).nowMs += ms;
}

void headlessToneOn(Platform& p, int freqHz) {
    HeadlessHost& h = hostOf(p);
    h.tones.emplace_back(h.nowMs, freqHz);
}

void headlessToneOff(Platform& p) {
    HeadlessHost& h = hostOf(p);
    h.tones.emplace_back(h.nowMs, 0);
}

bool headlessEnterGraphics(Platform& p) {
    clearScreen(p.screen);
    p.graphicsMode = true;
    return true;
}

void headlessLeaveGraphics(Platform& p) { p.graphicsMode = false; }

void headlessReportState(Platform& p, std::string_view json) {
    const HeadlessHost& h = hostOf(p);
    if (h.stateFile.empty()) return;
    std::ofstream out(h.stateFile, std::ios::app | std::ios::binary);
    out << json << '\n';
    if (!out) std::fprintf(stderr, "cannot write the state file %s\n", h.stateFile.c_str());
}

bool writeText(const std::string& file, const std::string& text, const char* what) {
    std::ofstream out(file, std::ios::trunc | std::ios::binary);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "cannot write the %s %s\n", what, file.c_str());
    return false;
}

}  // namespace

bool startHeadless(Platform& p, HeadlessHost& h, const HostOptions& options, std::string& errorText) {
    h = HeadlessHost{};
    h.script = options.keys;
    h.clockStartMs = options.clockMs;
    h.screenshotFile = options.screenshotFile;
    h.transcriptFile = options.transcriptFile;
    h.tonesFile = options.tonesFile;
    h.stateFile = options.stateFile;
    if (!h.stateFile.empty() && !std::ofstream(h.stateFile, std::ios::trunc | std::ios::binary)) {
        errorText = "cannot create the state file " + h.stateFile;
        return false;
    }
    p.host = &h;
    p.console.recordTranscript = true;
    p.ops.keyWaiting = headlessKeyWaiting;
    p.ops.readKey = headlessReadKey;
    p.ops.timeOfDay = headlessTimeOfDay;
    p.ops.delayMs = headlessDelayMs;
    p.ops.toneOn = headlessToneOn;
    p.ops.toneOff = headlessToneOff;
    p.ops.enterGraphics = headlessEnterGraphics;
    p.ops.leaveGraphics = headlessLeaveGraphics;
    p.ops.reportState = headlessReportState;
    return true;
}

bool finishHeadless(Platform& p, HeadlessHost& h) {
    bool ok = true;
    // Pictures of keys that were never delivered show the screen at exit.
    for (size_t i = h.nextKey; i < h.script.keys.size(); ++i) {
        for (const std::string& file : h.script.keys[i].shots) writeShot(p, file);
    }
    for (const std::string& file : h.script.shotsAtExit) writeShot(p, file);
    if (!h.screenshotFile.empty()) {
        std::string error;
        if (!writeShownPng(h.screenshotFile, p, &error)) {
            std::fprintf(stderr, "cannot write the screenshot %s: %s\n", h.screenshotFile.c_str(), error.c_str());
            ok = false;
        }
    }
    if (!h.transcriptFile.empty()) ok = writeText(h.transcriptFile, p.console.transcript, "transcript") && ok;
    if (!h.tonesFile.empty()) {
        std::string log;
        for (const auto& [ms, hz] : h.tones) log += std::to_string(ms) + '\t' + std::to_string(hz) + '\n';
        ok = writeText(h.tonesFile, log, "tone log") && ok;
    }
    return ok;
}

int runHeadless(Platform& p, const HostOptions& options, GameMain game, const void* user) {
    HeadlessHost h;
    std::string error;
    if (!startHeadless(p, h, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    int code = 0;
    try {
        code = game(p, user);
    } catch (const ExitRequest& e) {
        code = e.code;
    } catch (...) {
        finishHeadless(p, h);
        throw;
    }
    finishHeadless(p, h);
    return code;
}

}  // namespace kivo
