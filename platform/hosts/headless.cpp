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

bool openOutput(OutputFile& out, const std::string& path, std::string& errorText) {
    out.path = path;
    if (path.empty()) return true;
    out.file.reset(std::fopen(path.c_str(), "wb"));
    if (out.file) return true;
    errorText = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

void writeOutput(HeadlessHost& h, OutputFile& out, std::string_view data, bool flush) {
    if (!out.file || out.failed) return;
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), out.file.get()) != data.size() ||
        (flush && std::fflush(out.file.get()) != 0)) {
        out.failed = true;
        reportWriteFailure(h, out.path, errno ? std::strerror(errno) : "write failed");
    }
}

void closeOutput(HeadlessHost& h, OutputFile& out) {
    if (!out.file) return;
    errno = 0;
    const bool ok = std::fclose(out.file.release()) == 0;
    if (!ok && !out.failed) reportWriteFailure(h, out.path, errno ? std::strerror(errno) : "write failed");
}

void writeShot(Platform& p, const std::string& file) {
    std::string error;
    if (!writeShownPng(file, p, &error)) reportWriteFailure(hostOf(p), file, error);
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
        for (; h.nextShot < h.script.shots.size() && h.script.shots[h.nextShot].at == h.nextByte; ++h.nextShot)
            writeShot(p, h.script.shots[h.nextShot].file);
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
    if (!h.tones.file) return;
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

// An existing file that is writable and not a folder, or a writable folder
// to create it in.
bool canWrite(const std::string& path, std::string& errorText) {
    auto refuse = [&](int error) {
        errorText = "cannot write " + path + ": " + std::strerror(error);
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
        return ::access(path.c_str(), W_OK) == 0 || refuse(errno);
    }
    if (errno != ENOENT) return refuse(errno);
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    if (::stat(folder.c_str(), &st) != 0) return refuse(errno);
    if (!S_ISDIR(st.st_mode)) return refuse(ENOTDIR);
    return ::access(folder.c_str(), W_OK | X_OK) == 0 || refuse(errno);
}

bool startHeadless(Platform& p, HeadlessHost& h, HostOptions options, const char* programName,
                   std::string& errorText) {
    h = HeadlessHost{};
    h.program = programName;
    h.script = std::move(options.keys);
    h.clockStartMs = options.clockMs;
    h.maxVirtualMs = options.maxVirtualMs;
    h.screenshotFile = options.screenshotFile;
    // Every output is checked before any is opened, so a bad one leaves the
    // others as they were.
    std::set<std::string> outputs = {options.stateFile, options.tonesFile, options.transcriptFile,
                                     h.screenshotFile};
    for (const KeyScript::Shot& s : h.script.shots) outputs.insert(s.file);
    outputs.erase("");
    for (const std::string& file : outputs)
        if (!canWrite(file, errorText)) return false;
    if (!openOutput(h.state, options.stateFile, errorText) || !openOutput(h.tones, options.tonesFile, errorText) ||
        !openOutput(h.transcript, options.transcriptFile, errorText))
        return false;
    p.console.recordTranscript = h.transcript.file != nullptr;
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
    // Pictures of keys that were never delivered show the screen at exit.
    for (; h.nextShot < h.script.shots.size(); ++h.nextShot) writeShot(p, h.script.shots[h.nextShot].file);
    if (!h.screenshotFile.empty()) writeShot(p, h.screenshotFile);
    drainTranscript(p, 0);
    for (OutputFile* out : {&h.transcript, &h.tones, &h.state}) closeOutput(h, *out);
    return !h.writeFailed;
}

int runHeadless(Platform& p, HostOptions options, const char* programName, const GameMain& game) {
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
    return statusAfterOutputs(code, !written);
}

}  // namespace kivo
