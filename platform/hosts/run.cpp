#include "platform/hosts/run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "platform/hosts/headless.h"
#include "platform/hosts/sdl_host.h"

namespace kivo {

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
    if (options.headless) return runHeadless(*platform, std::move(options), programName, game, user);
    return runSdl(*platform, programName, game, user);
}

}  // namespace kivo
