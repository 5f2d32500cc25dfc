#include "platform/hosts/sdl_host.h"

#include <cstdio>

namespace kivo {

int runSdl(Platform&, const char* programName, GameMain, const void*) {
    std::fprintf(stderr, "%s: the window is not available yet; use --headless\n", programName);
    return 1;
}

}  // namespace kivo
