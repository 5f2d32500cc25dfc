// The headless host's key script: characters stand for themselves; the
// names of platform/keys.h ({up} {down} {left} {right} {enter} {esc} {bs})
// stand for their keys; {wait MS} makes the next key typed ahead;
// {shot FILE} writes a picture when the next key is delivered (at exit if no
// key follows); {{ is a brace.
//
// The script is kept compactly: the keys' bytes one after another (a byte
// per key, two for an arrow) with short side lists for the typed-ahead keys
// and the pictures, so a run holds little more than the script's own size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// The longest wait before one key (the sum of the {wait}s in front of it):
// 24 hours of virtual time.
constexpr long long MaxKeyWaitMs = 24LL * 3600 * 1000;

// The longest script text parsed (offsets are kept in 32 bits).
constexpr size_t MaxKeyScriptBytes = UINT32_MAX;

// The most pictures ({shot FILE}) one script may ask for: a picture is the
// costliest step of a run.
constexpr size_t MaxKeyScriptShots = 10000;

struct KeyScript {
    struct Wait {
        uint32_t at;  // the key starting at this byte is typed ahead
        uint32_t ms;  // it arrives this long after the previous key (at most MaxKeyWaitMs)
    };
    struct Shot {
        uint32_t at;  // written when the key at this byte is delivered; bytes.size(): at exit
        std::string file;
    };
    std::string bytes;               // every key's bytes in order; an arrow is a zero byte and its letter
    std::vector<uint32_t> loneZeros; // offsets of zero bytes typed as keys of their own (sorted)
    std::vector<Wait> waits;       // sorted by at
    std::vector<Shot> shots;       // sorted by at
};

// The number of bytes (1 or 2) of the key that starts at byte `at`.
size_t keyLengthAt(const KeyScript& s, size_t at);

// Parses the script text (taken by value: a moved-in text is reused as the
// store of the keys). False with errorText set on an unknown {name}, an
// unterminated brace, a text longer than MaxKeyScriptBytes, a bad {shot}
// argument, more than MaxKeyScriptShots pictures or a {wait} that is not a whole
// number of milliseconds, or whose key would wait more than MaxKeyWaitMs.
bool parseKeyScript(std::string text, KeyScript& out, std::string& errorText);

}  // namespace kivo
