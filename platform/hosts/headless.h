// The headless host: keys from the script, a virtual clock in milliseconds,
// tones and state lines logged, pictures written as PNG.
//
// When keys arrive: a key without {wait} arrives when the program blocks on
// a key read. A key after {wait MS} is typed ahead: it arrives MS virtual ms
// after the previous key was delivered (handed to the program), and
// keyWaiting sees it from then on; a blocking read moves the clock forward to
// its arrival. Both bytes of an arrow arrive together.
//
// Every run ends, and every run that ends writes its outputs: when the
// script is used up (the next key read or key test: exit 3), when the
// virtual clock passes --max-virtual-ms (exit 4), or on SIGINT or SIGTERM
// (at the next key read or test, delay, tone, clock reading or picture:
// exit 128 + the signal; the pictures of {shot} still due are not taken).
// Every output file is checked at the start, before any is opened; one that
// cannot be written is a bad command line (exit 2), a write that fails later
// makes the exit code 5. The tone log, the state lines and the transcript go
// to disk as they come, each into a temporary file beside its target that
// takes the target's place when the run ends (platform/hosts/output_file.h);
// nothing of them is kept without the option.
#pragma once
#include <string>

#include "platform/hosts/options.h"
#include "platform/hosts/output_file.h"
#include "platform/host.h"

namespace kivo {

struct HeadlessHost {
    std::string program;          // names the program in messages
    KeyScript script;
    size_t nextByte = 0;          // the next byte of the script's keys
    size_t keyEnd = 0;            // the end of the key delivered last (an arrow's second byte waits)
    size_t nextWait = 0, nextShot = 0;  // the next entries of script.waits and script.shots
    long long clockStartMs = 0;   // time of day at the start of the run
    long long nowMs = 0;          // virtual ms since the start of the run
    long long lastDeliveryMs = 0; // when the previous key was handed over
    long long maxVirtualMs = DefaultMaxVirtualMs;
    std::string screenshotFile;
    OutputFile state, tones, transcript;
    bool writeFailed = false;     // some output could not be written
};

// Sets up a fresh host from the options, checks every output file (the
// pictures' too) and opens the logs, and fills p.ops (p.host points at h).
// False with errorText set ("cannot write FILE: reason"), and no file
// touched, when an output cannot be written.
bool startHeadless(Platform& p, HeadlessHost& h, HostOptions options, const char* programName,
                   std::string& errorText);
// Writes the screenshot, the rest of the transcript and tone log and (unless
// a signal ended the run) the pictures of {shot} with no key after them, and
// puts the logs in place. False when some output could not be written
// during the run or now (reported on standard error).
bool finishHeadless(Platform& p, HeadlessHost& h);
// startHeadless, the game, finishHeadless; the game's result, or the code of
// an ExitRequest thrown through it; 5 in place of a result below 128 when an
// output could not be written (endedWith, when given, gets the code before
// that). SIGINT and SIGTERM end the game (exit 128 + the signal) for the
// time of the run.
int runHeadless(Platform& p, HostOptions options, const char* programName, const GameMain& game,
                int* endedWith = nullptr);

}  // namespace kivo
