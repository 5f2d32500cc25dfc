// The command line shared by every program.
#pragma once
#include <cstdint>
#include <string>

#include "platform/hosts/key_script.h"

namespace kivo {

struct HostOptions {
    bool headless = false;
    bool help = false;
    bool version = false;  // --version: print the name and version, exit 0
    KeyScript keys;
    bool hasSeed = false;
    uint32_t seed = 0;
    long long clockMs = 12LL * 3600 * 1000;  // virtual time of day at start
    std::string screenshotFile, transcriptFile, tonesFile, stateFile;
    std::string pgnFile;     // --pgn: every finished game appended in PGN
    std::string recordFile;  // --record (window): the run's keys as a replay file
    std::string replayFile;  // --replay: keys, seed and clock from a replay file
};

// False with errorText set on an unknown option, a missing or bad value, or
// a headless-only option without --headless.
bool parseHostOptions(int argc, char** argv, HostOptions& out, std::string& errorText);
std::string usageText(const char* programName);

}  // namespace kivo
