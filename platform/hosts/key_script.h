// The headless host's key script: characters stand for themselves; {up}
// {down} {left} {right} send a zero byte and then "H", "P", "K" or "M";
// {enter} 13, {esc} 27, {bs} 8; {wait MS} makes the next key typed ahead;
// {shot FILE} writes a picture when the next key is delivered (at exit if no
// key follows); {{ is a brace.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct KeyToken {
    std::string bytes;               // one key: 1 byte, or 2 for an arrow
    int waitMs = -1;                 // typed ahead: arrives this long after the previous key; -1 not
    std::vector<std::string> shots;  // pictures to write when the key is delivered
};

struct KeyScript {
    std::vector<KeyToken> keys;
    std::vector<std::string> shotsAtExit;  // {shot} with no key after it
};

// False with errorText set on an unknown {name}, an unterminated brace or a
// bad {wait}/{shot} argument.
bool parseKeyScript(std::string_view text, KeyScript& out, std::string& errorText);

}  // namespace kivo
