#include "platform/hosts/run.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/hosts/headless.h"
#include "platform/hosts/sdl_host.h"

namespace kivo {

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

namespace {

int runChosenHost(Platform& p, HostOptions options, const char* programName, GameMain game, const void* user) {
    const int code = options.headless ? runHeadless(p, std::move(options), programName, game, user)
                                      : runSdl(p, programName, game, user);
    if (!p.graphicsMode) printConsoleAtExit(p.console);
    return code;
}

}  // namespace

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
    platform->startFen = options.fen;
    platform->startFenLevel = options.fenLevel;
    platform->startComputer = options.computer;
    return runChosenHost(*platform, std::move(options), programName, game, user);
}

}  // namespace kivo
