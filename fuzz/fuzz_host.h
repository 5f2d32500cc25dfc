// The platform the fuzz harnesses run the games on, and the invariants they
// check. A violation prints what was seen and aborts, so libFuzzer keeps the
// input as a finding.
//
// The input bytes are the keys, one byte a key (an arrow is a zero byte and
// its letter), with two markers:
//   0xFE      the next key is typed ahead: a key test sees it once its
//             pause (if any) has passed since the previous key; any other
//             key arrives only at a blocking read
//   0xFF n    a pause of n * 10 virtual seconds before the next key (pauses
//             add up): after the previous key for a typed-ahead key, else
//             after the program asks
// When the bytes are used up, the next key read or key test ends the run
// (ExitRequest{ExitCode::ScriptOut}), so autoplay ends too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/engine/state.h"
#include "platform/host.h"

namespace kivo::fuzz {

struct FuzzHost {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    long long nowMs = 0;             // virtual ms since the start
    long long lastDeliveryMs = 0;    // when the previous key was read
    const GameState* game = nullptr; // the running game, checked at every call
};

// Sets up p (cleared, then p.host = &h) with keys from data.
void startFuzzHost(Platform& p, FuzzHost& h, const uint8_t* data, size_t size);

// Prints the message and aborts.
[[noreturn]] void violation(const char* what);

// Square codes of the program's set only, the squares off a smaller board
// empty, clocks within 0:00..99:59.
void checkSquaresAndClocks(const GameState& g);
// Where a side has its king on the board, it has one, on its king square.
void checkKings(const GameState& g, const Position& position);
// The console cursor inside 80x25.
void checkConsole(const Console& c);
// One JSON value (an object) and nothing after it.
bool isJsonObject(std::string_view text);

}  // namespace kivo::fuzz
