// The replay file's reader on any text, for a program that takes a start
// position (KIVOPOS's FEN check). Checked: a refused file says why; an
// accepted one asks for no picture, sets only the options that change the
// game, and written again as the recorder writes it (its options line and
// its keys in the key-script notation) reads the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_host.h"
#include "platform/hosts/options.h"
#include "platform/hosts/replay.h"
#include "programs/kivopos/kivopos.h"

namespace {

using kivo::HostOptions;
using kivo::KeyScript;

// The keys as the recorder writes them: each after its {wait}, if any.
std::string scriptText(const KeyScript& s) {
    std::string out;
    size_t wait = 0;
    for (size_t at = 0; at < s.bytes.size();) {
        const size_t n = kivo::keyLengthAt(s, at);
        if (wait < s.waits.size() && s.waits[wait].at == at) out += "{wait " + std::to_string(s.waits[wait++].ms) + "}";
        const std::string key = kivo::keyScriptText(std::string_view(s.bytes).substr(at, n));
        // A byte the notation has no form for is never recorded: no round trip.
        if (key.empty()) return {};
        out += key;
        at += n;
    }
    return out;
}

// The FEN as the record carries it: its board and side to move.
std::string boardAndSide(const std::string& fen) {
    kivo::RunSettings run;
    run.startFen = fen;
    const std::string line = kivo::replayOptionsLine(0, {}, run);
    const size_t open = line.find('\'');
    return line.substr(open + 1, line.rfind('\'') - open - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kivo::ProgramHooks program{.name = "kivopos", .checkFen = kivo::kivopos::checkFen};
    HostOptions o;
    std::string error;
    if (!kivo::parseReplayText(text, program, o, error)) {
        if (error.empty()) kivo::fuzz::violation("a refused replay file without a message");
        return 0;
    }
    if (!o.keys.shots.empty()) kivo::fuzz::violation("a replay file with a picture accepted");
    if (o.headless || !o.stateFile.empty() || !o.screenshotFile.empty() || !o.transcriptFile.empty() ||
        !o.tonesFile.empty() || !o.pgnFile.empty() || !o.recordFile.empty() || !o.keysFile.empty() ||
        o.maxVirtualMs != kivo::DefaultMaxVirtualMs || o.threads != 0 || o.hashMb != 64)
        kivo::fuzz::violation("a replay file set an option that does not change the game");
    if (!o.hasSeed || (o.clockMs % 1000) != 0) return 0;  // the recorder always writes both
    const std::string keys = scriptText(o.keys);
    if (keys.empty() != o.keys.bytes.empty()) return 0;
    kivo::RunSettings run;
    run.startFen = o.fen;
    run.startFenLevel = o.fenLevel;
    run.startComputer = o.computer;
    const std::string again =
        kivo::replayOptionsLine(o.seed, kivo::timeOfDayAt(o.clockMs), run) + "\n" + keys + "\n";
    HostOptions r;
    if (!kivo::parseReplayText(again, program, r, error)) {
        std::fprintf(stderr, "%s\n%s\n", again.c_str(), error.c_str());
        kivo::fuzz::violation("a replay file written again is refused");
    }
    if (r.seed != o.seed || r.clockMs != o.clockMs || r.fen != (o.fen.empty() ? "" : boardAndSide(o.fen)) ||
        r.fenLevel != o.fenLevel || r.computer != o.computer || r.keys.bytes != o.keys.bytes ||
        r.keys.waits.size() != o.keys.waits.size())
        kivo::fuzz::violation("a replay file written again reads differently");
    return 0;
}
