#include "platform/hosts/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "platform/hosts/picture.h"

namespace kivo {
namespace {

// The transcript goes to its file in pieces of about this size.
constexpr size_t TranscriptPiece = 1 << 16;

// The signal that asked the run to end (0: none). Set by the handler only;
// the game thread (the only thread of a headless run) reads it at the next
// platform call.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int sig) { gStopSignal = sig; }

// SIGINT and SIGTERM set gStopSignal while it lives.
struct StopSignals {
    struct sigaction oldInt {}, oldTerm {};
    StopSignals() {
        gStopSignal = 0;
        struct sigaction stop {};
        stop.sa_handler = onStopSignal;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGINT, &stop, &oldInt);
        sigaction(SIGTERM, &stop, &oldTerm);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }
};

HeadlessHost& hostOf(Platform& p) { return *static_cast<HeadlessHost*>(p.host); }

void reportWriteFailure(HeadlessHost& h, const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", h.program.c_str(), file.c_str(), reason.c_str());
    h.writeFailed = true;
}

void writeOutput(HeadlessHost& h, OutputFile& out, std::string_view data, bool flush) {
    if (!out.isOpen() || out.failed()) return;
    if (!out.write(data, flush)) reportWriteFailure(h, out.path(), out.failure());
}

void finishOutput(HeadlessHost& h, OutputFile& out) {
    const bool failedBefore = out.failed();
    if (!out.finish() && !failedBefore) reportWriteFailure(h, out.path(), out.failure());
}

// A picture of what the screen shows, put in place whole or not at all.
void writeShot(Platform& p, const std::string& file) {
    std::string reason;
    const auto png = [&p](std::FILE* f, std::string& error) { return writeShownPng(f, p, &error); };
    if (!writeWholeFile(file, png, reason)) reportWriteFailure(hostOf(p), file, reason);
}

void drainTranscript(Platform& p, size_t atLeast) {
    HeadlessHost& h = hostOf(p);
    std::string& t = p.console.transcript;
    if (t.size() < atLeast || t.empty()) return;
    writeOutput(h, h.transcript, t, false);
    t.clear();
}

// Every platform call passes here: a stop signal ends the run.
void checkpoint(Platform& p) {
    if (const int sig = gStopSignal) throw ExitRequest{signalStatus(sig)};
    drainTranscript(p, TranscriptPiece);
}

void advanceTo(HeadlessHost& h, long long ms) {
    if (ms > h.maxVirtualMs) {
        h.nowMs = h.maxVirtualMs;
        throw ExitRequest{ExitCode::VirtualLimit};
    }
    h.nowMs = ms;
}

bool scriptUsedUp(const HeadlessHost& h) { return h.nextByte >= h.script.bytes.size(); }

// The wait of the next key to deliver; -1 when it is not typed ahead.
long long nextKeyWait(const HeadlessHost& h) {
    const auto& waits = h.script.waits;
    if (h.nextWait >= waits.size() || waits[h.nextWait].at != h.nextByte) return -1;
    return waits[h.nextWait].ms;
}

bool headlessKeyWaiting(Platform& p) {
    checkpoint(p);
    HeadlessHost& h = hostOf(p);
    if (h.nextByte < h.keyEnd) return true;
    if (scriptUsedUp(h)) throw ExitRequest{ExitCode::ScriptOut};
    const long long wait = nextKeyWait(h);
    return wait >= 0 && h.nowMs >= h.lastDeliveryMs + wait;
}

int headlessReadKey(Platform& p) {
    checkpoint(p);
    HeadlessHost& h = hostOf(p);
    if (h.nextByte >= h.keyEnd) {
        if (scriptUsedUp(h)) throw ExitRequest{ExitCode::ScriptOut};
        const long long wait = nextKeyWait(h);
        if (wait >= 0) {
            ++h.nextWait;
            if (h.nowMs < h.lastDeliveryMs + wait) advanceTo(h, h.lastDeliveryMs + wait);
        }
        h.lastDeliveryMs = h.nowMs;
        for (; h.nextShot < h.script.shots.size() && h.script.shots[h.nextShot].at == h.nextByte; ++h.nextShot) {
            checkpoint(p);  // a signal ends the run between two pictures
            writeShot(p, h.script.shots[h.nextShot].file);
        }
        h.keyEnd = h.nextByte + keyLengthAt(h.script, h.nextByte);
    }
    return static_cast<unsigned char>(h.script.bytes[h.nextByte++]);
}

TimeOfDay headlessTimeOfDay(Platform& p) {
    checkpoint(p);
    const HeadlessHost& h = hostOf(p);
    return timeOfDayAt(h.clockStartMs + h.nowMs);
}

void headlessDelayMs(Platform& p, int ms) {
    checkpoint(p);
    HeadlessHost& h = hostOf(p);
    if (ms > 0) advanceTo(h, h.nowMs + ms);
}

void headlessTone(Platform& p, int hertz) {
    checkpoint(p);
    HeadlessHost& h = hostOf(p);
    if (!h.tones.isOpen()) return;
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%lld\t%d\n", h.nowMs, hertz);
    writeOutput(h, h.tones, std::string_view(line, static_cast<size_t>(n)), false);
}

// Each line is flushed: a run cut short keeps the lines it wrote.
void headlessReportState(Platform& p, std::string_view json) {
    HeadlessHost& h = hostOf(p);
    std::string line(json);
    line += '\n';
    writeOutput(h, h.state, line, true);
}

}  // namespace

bool startHeadless(Platform& p, HeadlessHost& h, HostOptions options, const char* programName,
                   std::string& errorText) {
    h.program = programName;
    h.script = std::move(options.keys);
    h.clockStartMs = options.clockMs;
    h.maxVirtualMs = options.maxVirtualMs;
    h.screenshotFile = options.screenshotFile;
    // Every output is checked before any is opened, so a bad one leaves the
    // others as they were.
    std::set<std::string> pictures = {h.screenshotFile};
    for (const KeyScript::Shot& s : h.script.shots) pictures.insert(s.file);
    pictures.erase("");
    for (const std::string& file : pictures)
        if (!checkOutput(file, OutputKind::Picture, errorText)) return false;
    const std::pair<OutputFile*, const std::string*> logs[] = {
        {&h.state, &options.stateFile}, {&h.tones, &options.tonesFile}, {&h.transcript, &options.transcriptFile}};
    for (const auto& [out, file] : logs)
        if (!file->empty() && !checkOutput(*file, OutputKind::Stream, errorText)) return false;
    for (const auto& [out, file] : logs) {
        if (file->empty() || out->open(*file, errorText)) continue;
        for (const auto& [opened, unused] : logs) opened->abandon();
        return false;
    }
    p.console.recordTranscript = h.transcript.isOpen();
    p.console.transcript.clear();
    p.host = &h;
    p.ops = HostOps{.keyWaiting = headlessKeyWaiting,
                    .readKey = headlessReadKey,
                    .timeOfDay = headlessTimeOfDay,
                    .delayMs = headlessDelayMs,
                    .tone = headlessTone,
                    .reportState = headlessReportState};
    return true;
}

bool finishHeadless(Platform& p, HeadlessHost& h) {
    // Pictures of keys that were never delivered show the screen at exit;
    // a run ended by a signal takes no more of them.
    if (!gStopSignal)
        for (; h.nextShot < h.script.shots.size(); ++h.nextShot) writeShot(p, h.script.shots[h.nextShot].file);
    if (!h.screenshotFile.empty()) writeShot(p, h.screenshotFile);
    drainTranscript(p, 0);
    for (OutputFile* out : {&h.transcript, &h.tones, &h.state}) finishOutput(h, *out);
    return !h.writeFailed;
}

int runHeadless(Platform& p, HostOptions options, const char* programName, const GameMain& game,
                int* endedWith) {
    HeadlessHost h;
    std::string error;
    if (!startHeadless(p, h, std::move(options), programName, error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return exitStatus(ExitCode::Usage);
    }
    StopSignals signals;
    int code = exitStatus(ExitCode::Ok);
    try {
        code = game(p);
    } catch (const ExitRequest& e) {
        code = e.code;
    } catch (...) {
        finishHeadless(p, h);
        throw;
    }
    const bool written = finishHeadless(p, h);
    if (endedWith) *endedWith = code;
    return statusAfterOutputs(code, !written);
}

}  // namespace kivo
