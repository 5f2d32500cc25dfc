#include "platform/hosts/replay.h"

#include <chrono>
#include <cstdio>

#include "platform/keys.h"

namespace kivo {
namespace {

using SteadyClock = std::chrono::steady_clock;

KeyRecorder& recorderOf(Platform& p) { return *static_cast<KeyRecorder*>(p.run.keyLayer); }
KeyReplayer& replayerOf(Platform& p) { return *static_cast<KeyReplayer*>(p.run.keyLayer); }

long long steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

void put(KeyRecorder& r, std::string_view text) { r.sink.write(r.sink.context, text); }

bool recKeyWaiting(Platform& p) {
    KeyRecorder& r = recorderOf(p);
    r.polled = r.inner.keyWaiting(p);
    return r.polled;
}

// A key seen by a poll is typed ahead: {wait} until its delivery. A key read
// after the game waited for it: {wait} until it came. A key already there
// when the game read it, which no poll saw: no {wait}, it arrives when the
// game reads, and no earlier poll of the replay can see it either.
int recReadKey(Platform& p) {
    KeyRecorder& r = recorderOf(p);
    const bool polled = r.polled;
    r.polled = false;
    const bool ready = polled || r.inArrow || r.inner.keyWaiting(p);
    const long long start = r.nowMs();
    const int key = r.inner.readKey(p);
    if (!ready) r.gameMs += r.nowMs() - start;
    if (r.inArrow) {
        // the second byte came with the first: no wait of its own
        r.inArrow = false;
        put(r, keyScriptText(std::string{keys::Extended, static_cast<char>(key)}));
        return key;
    }
    const std::string wait = ready && !polled ? "" : "{wait " + std::to_string(r.gameMs - r.lastKeyMs) + "}";
    r.lastKeyMs = r.gameMs;
    if (key == keys::Extended) {
        r.inArrow = true;
        put(r, wait);
        return key;
    }
    const std::string text = keyScriptText(std::string(1, static_cast<char>(key)));
    if (!text.empty()) put(r, wait + text);
    return key;
}

void recDelayMs(Platform& p, int ms) {
    KeyRecorder& r = recorderOf(p);
    if (ms > 0) r.gameMs += ms;
    r.inner.delayMs(p, ms);
}

void recReportState(Platform& p, std::string_view json) {
    KeyRecorder& r = recorderOf(p);
    if (r.inner.reportState) r.inner.reportState(p, json);
    put(r, "\n# state ");
    put(r, json);
    put(r, "\n");
}

bool usedUp(const KeyReplayer& r) { return r.nextByte >= r.script.bytes.size(); }

// The wait of the next key; -1 when it is not typed ahead.
long long nextKeyWait(const KeyReplayer& r) {
    const auto& waits = r.script.waits;
    if (r.nextWait >= waits.size() || waits[r.nextWait].at != r.nextByte) return -1;
    return waits[r.nextWait].ms;
}

// The script is used up: the host's keyboard from now on, without what was
// typed while the replay ran.
void handOver(Platform& p, KeyReplayer& r) {
    if (r.handedOver) return;
    r.handedOver = true;
    while (r.inner.keyWaiting(p)) r.inner.readKey(p);
}

bool repKeyWaiting(Platform& p) {
    KeyReplayer& r = replayerOf(p);
    const bool hostKey = r.inner.keyWaiting(p);  // keeps the host's screen up to date
    if (r.nextByte < r.keyEnd) return true;
    if (usedUp(r)) {
        if (r.handedOver) return hostKey;
        handOver(p, r);
        return false;
    }
    const long long wait = nextKeyWait(r);
    return wait >= 0 && r.gameMs >= r.lastKeyMs + wait;
}

int repReadKey(Platform& p) {
    KeyReplayer& r = replayerOf(p);
    if (r.nextByte >= r.keyEnd) {
        if (usedUp(r)) {
            handOver(p, r);
            return r.inner.readKey(p);
        }
        const long long wait = nextKeyWait(r);
        if (wait >= 0) {
            ++r.nextWait;
            if (r.gameMs < r.lastKeyMs + wait) {
                r.inner.delayMs(p, static_cast<int>(r.lastKeyMs + wait - r.gameMs));
                r.gameMs = r.lastKeyMs + wait;
            }
        }
        r.lastKeyMs = r.gameMs;
        r.keyEnd = r.nextByte + keyLengthAt(r.script, r.nextByte);
    }
    return static_cast<unsigned char>(r.script.bytes[r.nextByte++]);
}

void repDelayMs(Platform& p, int ms) {
    KeyReplayer& r = replayerOf(p);
    if (ms > 0) r.gameMs += ms;
    r.inner.delayMs(p, ms);
}

}  // namespace

std::string keyScriptText(std::string_view bytes) {
    if (const keys::NamedKey* k = keys::keyOfBytes(bytes)) return "{" + std::string(k->name) + "}";
    if (bytes.size() != 1) return "";
    const char c = bytes[0];
    if (c == '{') return "{{";
    if (c >= 32 && c <= 126) return std::string(1, c);
    return "";
}

std::string replayOptionsLine(uint32_t seed, const TimeOfDay& clock, const RunSettings& run) {
    char time[32];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned{clock.hours}, unsigned{clock.minutes},
                  unsigned{clock.seconds});
    std::string line = "--seed " + std::to_string(seed) + " --clock " + time;
    // The start position the game takes instead of asking (KIVOPOS): its
    // board and side to move, the only fields the game reads.
    if (!run.startFen.empty()) {
        std::string fen;
        size_t fields = 0;
        for (size_t i = 0; i < run.startFen.size() && fields < 2;) {
            while (i < run.startFen.size() && (run.startFen[i] == ' ' || run.startFen[i] == '\t')) ++i;
            const size_t start = i;
            while (i < run.startFen.size() && run.startFen[i] != ' ' && run.startFen[i] != '\t') ++i;
            if (i > start) fen += (fields++ ? " " : "") + run.startFen.substr(start, i - start);
        }
        line += " --fen '" + fen + "'";
    }
    if (run.startFenLevel != 0) line += " --fen-level " + std::to_string(run.startFenLevel);
    if (!run.startComputer.empty()) line += " --computer " + run.startComputer;
    return line;
}

void startRecording(Platform& p, KeyRecorder& r, RecordSink sink) {
    r = KeyRecorder{};
    r.sink = sink;
    r.inner = p.ops;
    r.nowMs = steadyNowMs;
    // The seed the game is about to take from the time of day, fixed now so
    // that the record can name it.
    const TimeOfDay now = timeOfDay(p);
    p.run.seed = startSeed(p);
    p.run.hasSeed = true;
    put(r, replayOptionsLine(p.run.seed, now, p.run) + "\n");
    p.run.keyLayer = &r;
    p.ops.keyWaiting = recKeyWaiting;
    p.ops.readKey = recReadKey;
    p.ops.delayMs = recDelayMs;
    p.ops.reportState = recReportState;
}

void finishRecording(KeyRecorder& r) { put(r, "\n"); }

void startReplay(Platform& p, KeyReplayer& r) {
    KeyScript script = std::move(r.script);
    r = KeyReplayer{};
    r.script = std::move(script);
    r.inner = p.ops;
    p.run.keyLayer = &r;
    p.ops.keyWaiting = repKeyWaiting;
    p.ops.readKey = repReadKey;
    p.ops.delayMs = repDelayMs;
}

bool splitReplayFile(std::string_view text, std::vector<std::string>& optionWords, std::string& keys,
                     std::string& errorText) {
    optionWords.clear();
    keys.clear();
    bool first = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '#') continue;
        if (first) {
            first = false;
            // Words apart by spaces; a word in single quotes may hold spaces.
            size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && line[i] == ' ') ++i;
                if (i >= line.size()) break;
                if (line[i] == '\'') {
                    const size_t close = line.find('\'', i + 1);
                    if (close == std::string_view::npos) {
                        errorText = "the replay file's options line has a quote (') without its end";
                        return false;
                    }
                    optionWords.emplace_back(line.substr(i + 1, close - i - 1));
                    i = close + 1;
                    continue;
                }
                const size_t j = std::min(line.find(' ', i), line.size());
                optionWords.emplace_back(line.substr(i, j - i));
                i = j;
            }
            if (optionWords.empty() || optionWords.front().rfind("--", 0) != 0) {
                errorText = "a replay file starts with its options line (--seed N --clock HH:MM:SS)";
                return false;
            }
            continue;
        }
        keys += line;
    }
    if (first) {
        errorText = "the replay file is empty";
        return false;
    }
    return true;
}

}  // namespace kivo
