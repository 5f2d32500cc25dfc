#include "platform/hosts/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/hosts/headless.h"
#include "platform/hosts/output_file.h"
#include "platform/hosts/replay.h"
#include "platform/hosts/sdl_host.h"

namespace kivo {
namespace {

// --pgn: each game appended to the file as it ends, and the game in
// progress kept until then, to be written cut off if the run ends first.
// The window's thread may write it while the game's thread runs.
struct GameFile {
    std::string program;  // names the program in messages
    std::string path;
    std::mutex mutex;
    std::string soFar;    // the game in progress, as far as it went
    bool failed = false;  // a game could not be written (reported once)

    void append(std::string_view pgn) {
        std::string reason;
        if (appendWhole(path, pgn, reason) || failed) return;
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program.c_str(), path.c_str(), reason.c_str());
        failed = true;
    }
    // The game in progress, cut off by the end of the run.
    void cutOff(const std::string& how) {
        std::lock_guard lock(mutex);
        if (!soFar.empty()) append(cutOffGame(soFar, how));
        soFar.clear();
    }
};

void keepGameInFile(Platform& p, std::string_view pgn, GameText text) {
    auto& file = *static_cast<GameFile*>(p.run.keepGameContext);
    std::lock_guard lock(file.mutex);
    if (text == GameText::SoFar) {
        file.soFar = pgn;
        return;
    }
    file.soFar.clear();
    file.append(pgn);
}

std::string todayPgnDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return pgnDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// --record: the replay file grows key by key as the run goes (flushed each
// time, into the temporary file that takes the file's place at the end), so
// a run ended by closing the window keeps every key up to then. The window's
// thread ends it while the game's thread may still write.
struct RecordFile {
    std::string program;
    std::mutex mutex;
    OutputFile out;
    bool done = false;

    void write(std::string_view text) {
        std::lock_guard lock(mutex);
        if (done || out.failed()) return;
        if (!out.write(text, true)) report();
    }
    // The last line end, and the file in place; false when it failed.
    bool finish() {
        std::lock_guard lock(mutex);
        if (done) return !out.failed();
        done = true;
        const bool failedBefore = out.failed();
        out.write("\n", false);
        if (!out.finish() && !failedBefore) report();
        return !out.failed();
    }
    void report() {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program.c_str(), out.path().c_str(), out.failure().c_str());
    }
};

void writeRecord(void* context, std::string_view text) { static_cast<RecordFile*>(context)->write(text); }

// What the program printed (kivopos's moves line) reached standard output;
// reported once when it did not.
bool standardOutputWritten(const char* programName) {
    static bool reported = false;
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written && !reported) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", programName,
                     errno ? std::strerror(errno) : "write failed");
        reported = true;
    }
    return written;
}

// The window's game with the key layer of --record or --replay put over the
// host's ops once the host has filled them.
struct KeyLayers {
    KeyRecorder* recorder = nullptr;
    RecordFile* record = nullptr;
    KeyReplayer* replayer = nullptr;
};

int runLayered(Platform& p, const GameMain& game, const KeyLayers& l) {
    if (l.recorder) startRecording(p, *l.recorder, RecordSink{writeRecord, l.record});
    if (l.replayer) startReplay(p, *l.replayer);
    return game(p);
}

// The window, with the key layer of --record or --replay when one is given.
// A run the window ends (closed, SIGTERM) writes the game in progress and
// puts the record in place before it exits.
int runWindow(Platform& p, HostOptions& options, const ProgramHooks& program, GameFile* games) {
    KeyRecorder recorder;
    KeyReplayer replayer;
    KeyLayers layers;
    RecordFile record;
    record.program = program.name;
    if (!options.recordFile.empty()) {
        std::string error;
        if (!record.out.open(options.recordFile, error)) {
            std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
            return exitStatus(ExitCode::Usage);
        }
        layers.recorder = &recorder;
        layers.record = &record;
    }
    if (!options.replayFile.empty()) {
        replayer.script = std::move(options.keys);
        layers.replayer = &replayer;
    }
    // Whether the outputs were all written, after the record is in place.
    auto outputsWritten = [&] { return !layers.record || record.finish(); };
    const WindowEnd atEnd = [&](int status, const std::string& how) {
        if (games) games->cutOff(how);
        const bool written = outputsWritten();
        return statusAfterOutputs(status, !written || (games && games->failed) || !standardOutputWritten(program.name));
    };
    const int code = runSdl(p, program.name, [&](Platform& p) { return runLayered(p, program.game, layers); }, atEnd);
    return statusAfterOutputs(code, !outputsWritten());
}

// What the command line sets for the game; the games' sink is the caller's.
void takeRunSettings(RunSettings& run, const HostOptions& options) {
    run.hasSeed = options.hasSeed;
    run.seed = options.seed;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    run.searchThreads = options.threads > 0 ? options.threads : std::clamp(cores, 1, 8);
    run.searchTableMb = options.hashMb;
    run.startFen = options.fen;
    run.startFenLevel = options.fenLevel;
    run.startComputer = options.computer;
}

// The outputs the run itself writes (the games, the record): checked with
// the host's own before anything is written.
bool filesCanBeWritten(const HostOptions& options, std::string& error) {
    return (options.pgnFile.empty() || checkOutput(options.pgnFile, OutputKind::Appended, error)) &&
           (options.recordFile.empty() || checkOutput(options.recordFile, OutputKind::Stream, error));
}

}  // namespace

int runHosted(int argc, char** argv, const ProgramHooks& program) {
    const char* programName = program.name;
    HostOptions options;
    std::string error;
    // A fault of what was typed: one line naming it and where to look, as
    // GNU tools do.
    auto refuse = [&](const std::string& fault) {
        std::fprintf(stderr, "%s: %s\n%s\n", programName, fault.c_str(), tryHelpLine(program).c_str());
        return exitStatus(ExitCode::Usage);
    };
    if (!parseHostOptions(argc, argv, program, options, error)) return refuse(error);
    if (options.help) {
        std::fputs(usageText(program).c_str(), stdout);
        return exitStatus(ExitCode::Ok);
    }
    if (options.version) {
        std::printf("%s\n", versionLine(program).c_str());
        return exitStatus(ExitCode::Ok);
    }
    if (options.hasFen && !program.checkFen(options.fen, error)) return refuse("--fen: " + error);
    if (!loadHostFiles(options, program, error) || !filesCanBeWritten(options, error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return exitStatus(ExitCode::Usage);
    }
    GameFile games;
    games.program = programName;
    games.path = options.pgnFile;
    auto platform = std::make_unique<Platform>();  // large: the pixel array
    takeRunSettings(platform->run, options);
    if (!games.path.empty()) {
        platform->run.keepGame = keepGameInFile;
        platform->run.keepGameContext = &games;
        // The headless host keeps no calendar: its games carry no date.
        if (!options.headless) platform->run.gameDate = todayPgnDate();
    }
    int endedWith = 0;  // before output failures
    const int code = options.headless
                         ? runHeadless(*platform, std::move(options), programName, program.game, &endedWith)
                         : (endedWith = runWindow(*platform, options, program, games.path.empty() ? nullptr : &games));
    // A game the end of the run cut off (script, time limit, signal).
    games.cutOff(runEndText(endedWith));
    if (!platform->graphicsMode) printConsoleAtExit(platform->console);
    const bool printed = standardOutputWritten(programName);
    return statusAfterOutputs(code, games.failed || !printed);
}

}  // namespace kivo
