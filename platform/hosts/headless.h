// The headless host: keys from the script, a virtual clock in milliseconds,
// tones and state lines logged, pictures written as PNG.
//
// When keys arrive: a key without {wait} arrives when the program blocks on
// a key read. A key after {wait MS} is typed ahead: it arrives MS virtual ms
// after the previous key was delivered (handed to the program), and
// keyWaiting sees it from then on; a blocking read moves the clock forward to
// its arrival. Both bytes of an arrow arrive together. When the script is
// used up, the next key read or key test throws ExitRequest{3}.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/options.h"
#include "platform/hosts/run.h"

namespace kivo {

struct HeadlessHost {
    KeyScript script;
    size_t nextKey = 0;           // the next token of the script
    std::string arrivedBytes;     // delivered in part: the rest of an arrow
    long long clockStartMs = 0;   // time of day at the start of the run
    long long nowMs = 0;          // virtual ms since the start of the run
    long long lastDeliveryMs = 0; // when the previous key was handed over
    std::vector<std::pair<long long, int>> tones;  // (virtual ms, hertz; 0 = off)
    std::string screenshotFile, transcriptFile, tonesFile, stateFile;
};

// Sets up the host from the options and fills p.ops (p.host points at h).
// False with errorText set when the state file cannot be created.
bool startHeadless(Platform& p, HeadlessHost& h, const HostOptions& options, std::string& errorText);
// Writes the screenshot, the transcript, the tone log and the pictures of
// {shot} with no key after them. False when a file could not be written
// (reported on standard error).
bool finishHeadless(Platform& p, HeadlessHost& h);
// startHeadless, the game, finishHeadless; the game's result, or the code of
// an ExitRequest thrown through it.
int runHeadless(Platform& p, const HostOptions& options, GameMain game, const void* user);

}  // namespace kivo
