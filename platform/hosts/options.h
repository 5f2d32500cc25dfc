// The command line shared by every program.
#pragma once
#include <cstdint>
#include <string>

#include "platform/hosts/key_script.h"

namespace kivo {

struct HostOptions {
    bool headless = false;
    bool help = false;
    KeyScript keys;
    bool hasSeed = false;
    uint32_t seed = 0;
    long long clockMs = 12LL * 3600 * 1000;  // virtual time of day at start
    std::string screenshotFile, transcriptFile, tonesFile, stateFile;
    int threads = 0;    // --threads: the search's threads (0: the machine's cores, at most 8)
    int hashMb = 64;    // --hash-mb: the search's table (0: none)
};

// False with errorText set on an unknown option, a missing or bad value, or
// a headless-only option without --headless.
bool parseHostOptions(int argc, char** argv, HostOptions& out, std::string& errorText);
std::string usageText(const char* programName);

}  // namespace kivo
