#include "platform/hosts/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/hosts/headless.h"
#include "platform/hosts/replay.h"
#include "platform/hosts/sdl_host.h"

namespace kivo {
namespace {

// --pgn: each game appended to the file as it ends.
struct GameFile {
    std::string path;
    bool failed = false;  // a game could not be written (reported once)
};

void appendGame(Platform& p, std::string_view pgn) {
    auto& file = *static_cast<GameFile*>(p.run.keepGameContext);
    errno = 0;
    std::FILE* f = std::fopen(file.path.c_str(), "ab");
    const bool written = f && std::fwrite(pgn.data(), 1, pgn.size(), f) == pgn.size();
    const bool closed = f && std::fclose(f) == 0;
    if ((!written || !closed) && !file.failed)
        std::fprintf(stderr, "cannot write %s: %s\n", file.path.c_str(), errno ? std::strerror(errno) : "write failed");
    file.failed = file.failed || !written || !closed;
}

std::string todayPgnDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return pgnDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// --record: the replay file grows key by key, flushed each time, so a run
// ended by closing the window keeps every key up to then.
void writeRecord(void* context, std::string_view text) {
    std::FILE* f = static_cast<std::FILE*>(context);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

// The window's game with the key layer of --record or --replay put over the
// host's ops once the host has filled them.
struct KeyLayers {
    KeyRecorder* recorder = nullptr;
    std::FILE* recordFile = nullptr;
    KeyReplayer* replayer = nullptr;
};

int runLayered(Platform& p, const GameMain& game, const KeyLayers& l) {
    if (l.recorder) startRecording(p, *l.recorder, RecordSink{writeRecord, l.recordFile});
    if (l.replayer) startReplay(p, *l.replayer);
    int code = exitStatus(ExitCode::Ok);
    try {
        code = game(p);
    } catch (...) {
        if (l.recorder) finishRecording(*l.recorder);
        throw;
    }
    if (l.recorder) finishRecording(*l.recorder);
    return code;
}

// The window, with the key layer of --record or --replay when one is given.
int runWindow(Platform& p, HostOptions& options, const ProgramHooks& program) {
    if (options.recordFile.empty() && options.replayFile.empty()) return runSdl(p, program.name, program.game);
    KeyRecorder recorder;
    KeyReplayer replayer;
    KeyLayers layers;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> recordFile(nullptr, std::fclose);
    if (!options.recordFile.empty()) {
        recordFile.reset(std::fopen(options.recordFile.c_str(), "wb"));
        if (!recordFile) {
            std::fprintf(stderr, "%s: cannot create the replay file %s: %s\n", program.name,
                         options.recordFile.c_str(), std::strerror(errno));
            return exitStatus(ExitCode::Usage);
        }
        layers.recorder = &recorder;
        layers.recordFile = recordFile.get();
    }
    if (!options.replayFile.empty()) {
        replayer.script = std::move(options.keys);
        layers.replayer = &replayer;
    }
    return runSdl(p, program.name, [&](Platform& p) { return runLayered(p, program.game, layers); });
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
    GameFile pgnFile{options.pgnFile};  // the options move into the headless host
    if (!loadHostFiles(options, error) || (!pgnFile.path.empty() && !canWrite(pgnFile.path, error))) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return exitStatus(ExitCode::Usage);
    }
    auto platform = std::make_unique<Platform>();  // large: the pixel array
    takeRunSettings(platform->run, options);
    if (!pgnFile.path.empty()) {
        platform->run.keepGame = appendGame;
        platform->run.keepGameContext = &pgnFile;
        // The headless host keeps no calendar: its games carry no date.
        if (!options.headless) platform->run.gameDate = todayPgnDate();
    }
    const int code = options.headless ? runHeadless(*platform, std::move(options), programName, program.game)
                                      : runWindow(*platform, options, program);
    if (!platform->graphicsMode) printConsoleAtExit(platform->console);
    return statusAfterOutputs(code, pgnFile.failed);
}

}  // namespace kivo
