// Recording a run's keys (--record) and playing them back (--replay), as a
// layer over any host's key and delay ops, so every host can reuse it.
//
// A replay file: a first line of the options that reproduce the run
// ("--seed N --clock HH:MM:SS", and a start position's --fen 'FEN' (in
// quotes: it holds spaces), --fen-level N and --computer SIDE), then the
// keys in the key-script notation,
// each after {wait MS} (but a key that was there before the game read it,
// unseen by any poll: it arrives when the game reads). Lines that start with '#' are remarks (the recorder
// writes every --state line there); the other lines join into one script.
//
// {wait MS} is the game's time since the previous key was read: the delays
// the game asked for and the time it blocked waiting for keys, not the
// computer's thinking, which takes no time in the headless host. Measured
// so, a replay sees every key at the same point of the game as the recorded
// run, also a key pressed while the computer thought.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/key_script.h"
#include "platform/platform.h"

namespace kivo {

// Where the record text goes, piece by piece as the run goes on (a file, or
// a browser's download).
struct RecordSink {
    void (*write)(void* context, std::string_view text) = nullptr;
    void* context = nullptr;
};

struct KeyRecorder {
    RecordSink sink;
    HostOps inner{};          // the host's own ops
    long long gameMs = 0;     // the game's time: delays and waiting for keys
    long long lastKeyMs = 0;  // when the previous key was read
    bool inArrow = false;     // the zero byte of an arrow was read
    bool polled = false;      // the last poll saw a key
    long long (*nowMs)() = nullptr;  // a steady clock in ms (tests put their own)
};

// Wraps p's ops (already filled by the host). The options line comes first:
// the seed (--seed, or the one the time of day gives now, which the game will
// then use), the time of day now and the start position of p.run.
void startRecording(Platform& p, KeyRecorder& r, RecordSink sink);
// The line end after the last key.
void finishRecording(KeyRecorder& r);
// A replay file's options line: the seed, the time of day (HH:MM:SS) and
// the start position of run (the FEN's board and side to move in quotes,
// --fen-level, --computer), without a line end.
std::string replayOptionsLine(uint32_t seed, const TimeOfDay& clock, const RunSettings& run);

// The key-script text of one key (1 byte, or 0 and a letter for an arrow);
// empty for a byte the notation has no form for.
std::string keyScriptText(std::string_view bytes);

// Plays a key script at the recorded speed over a host that has its own
// keyboard: a key with {wait MS} arrives MS of the game's time after the
// previous one (the host's delay passes the rest), a key without arrives
// when the game reads one. Once the script is used up the host's keyboard
// takes over; what was typed during the replay is dropped.
struct KeyReplayer {
    KeyScript script;
    HostOps inner{};
    size_t nextByte = 0;  // the next byte of the script to deliver
    size_t keyEnd = 0;    // the end of the key being delivered
    size_t nextWait = 0;  // the next entry of script.waits
    long long gameMs = 0;
    long long lastKeyMs = 0;
    bool handedOver = false;
};
void startReplay(Platform& p, KeyReplayer& r);

// Splits a replay file into the words of its options line (a word in
// single quotes may hold spaces) and its key script. False with errorText
// set when the file has no options line or a quote is not closed.
bool splitReplayFile(std::string_view text, std::vector<std::string>& optionWords, std::string& keys,
                     std::string& errorText);

}  // namespace kivo
