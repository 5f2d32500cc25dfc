#include "platform/hosts/run.h"

#include <unistd.h>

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

// An output that failed during the run makes this the exit code, in place
// of a result below 128 (as the headless host's own outputs do).
constexpr int WriteFailedExit = 5;

// --pgn: each game appended to the file as it ends.
struct GameFile {
    std::string path;
    bool failed = false;  // a game could not be written (reported once)
};

void appendGame(Platform& p, std::string_view pgn) {
    auto& file = *static_cast<GameFile*>(p.keepGameContext);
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
struct LayeredGame {
    GameMain game;
    const void* user;
    KeyRecorder* recorder;
    std::FILE* recordFile;
    KeyReplayer* replayer;
};

int runLayered(Platform& p, const void* context) {
    const auto& l = *static_cast<const LayeredGame*>(context);
    if (l.recorder) startRecording(p, *l.recorder, RecordSink{writeRecord, l.recordFile});
    if (l.replayer) startReplay(p, *l.replayer);
    int code = 0;
    try {
        code = l.game(p, l.user);
    } catch (...) {
        if (l.recorder) finishRecording(*l.recorder);
        throw;
    }
    if (l.recorder) finishRecording(*l.recorder);
    return code;
}

}  // namespace

void printConsoleAtExit(const Console& c) {
    if (!isatty(STDOUT_FILENO)) return;
    std::string text, blankRows;
    for (const auto& row : c.cells) {
        std::string line;
        for (const ConsoleCell& cell : row) line.push_back(cell.ch);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            blankRows += '\n';  // kept only when text follows
        } else {
            text += blankRows + line + '\n';
            blankRows.clear();
        }
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

int runHosted(int argc, char** argv, const char* programName, GameMain game, const void* user,
              FenCheck checkFen) {
    HostOptions options;
    std::string error;
    const bool parsed = parseHostOptions(argc, argv, options, error);
    if (!parsed || (!options.help && !options.version && !loadHostFiles(options, error))) {
        std::fprintf(stderr, "%s: %s\n%s", programName, error.c_str(), usageText(programName).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(programName).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", programName, KIVO_VERSION);
        return 0;
    }
    if (options.hasFen) {
        if (!checkFen) {
            std::fprintf(stderr, "%s: --fen is not an option of this program\n", programName);
            return 2;
        }
        if (!checkFen(options.fen, error)) {
            std::fprintf(stderr, "%s: --fen: %s\n", programName, error.c_str());
            return 2;
        }
    }
    auto platform = std::make_unique<Platform>();  // large: the pixel array
    platform->hasSeed = options.hasSeed;
    platform->seed = options.seed;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    platform->searchThreads = options.threads > 0 ? options.threads : std::clamp(cores, 1, 8);
    platform->searchTableMb = options.hashMb;
    platform->startFen = options.fen;
    platform->startFenLevel = options.fenLevel;
    platform->startComputer = options.computer;
    GameFile pgnFile{options.pgnFile};  // the options move into the headless host
    if (!pgnFile.path.empty()) {
        if (!canWrite(pgnFile.path, error)) {
            std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
            return 2;
        }
        platform->keepGame = appendGame;
        platform->keepGameContext = &pgnFile;
        // The headless host keeps no calendar: its games carry no date.
        if (!options.headless) platform->gameDate = todayPgnDate();
    }
    auto result = [&](int code) {
        if (!platform->graphicsMode) printConsoleAtExit(platform->console);
        return pgnFile.failed && code < 128 ? WriteFailedExit : code;
    };
    if (options.headless) return result(runHeadless(*platform, std::move(options), programName, game, user));

    KeyRecorder recorder;
    KeyReplayer replayer;
    LayeredGame layered{game, user, nullptr, nullptr, nullptr};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> recordFile(nullptr, std::fclose);
    if (!options.recordFile.empty()) {
        recordFile.reset(std::fopen(options.recordFile.c_str(), "wb"));
        if (!recordFile) {
            std::fprintf(stderr, "%s: cannot create the replay file %s: %s\n", programName,
                         options.recordFile.c_str(), std::strerror(errno));
            return 2;
        }
        layered.recorder = &recorder;
        layered.recordFile = recordFile.get();
    }
    if (!options.replayFile.empty()) {
        replayer.script = std::move(options.keys);
        layered.replayer = &replayer;
    }
    if (!layered.recorder && !layered.replayer) return result(runSdl(*platform, programName, game, user));
    return result(runSdl(*platform, programName, runLayered, &layered));
}

}  // namespace kivo
