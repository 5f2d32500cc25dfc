#include "platform/hosts/key_script.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/keys.h"

namespace kivo {

size_t keyLengthAt(const KeyScript& s, size_t at) {
    if (s.bytes[at] != keys::Extended || at + 1 >= s.bytes.size()) return 1;
    return std::binary_search(s.loneZeros.begin(), s.loneZeros.end(), at) ? 1 : 2;
}

bool parseKeyScript(std::string text, KeyScript& out, std::string& errorText) {
    out = KeyScript{};
    if (text.size() > MaxKeyScriptBytes) {
        errorText = "the key script is longer than " + std::to_string(MaxKeyScriptBytes) + " bytes";
        return false;
    }
    out.bytes = std::move(text);
    std::string& buf = out.bytes;  // read at i, keys written at w <= i
    // The side list sized once: no growth by doubling for a long script.
    size_t waits = 0;
    for (size_t at = buf.find("{wait "); at != std::string::npos; at = buf.find("{wait ", at + 1)) ++waits;
    out.waits.reserve(waits);
    uint32_t w = 0;
    long long pendingWait = -1;
    auto addKey = [&](std::string_view bytes) {
        if (pendingWait >= 0) out.waits.push_back({w, static_cast<uint32_t>(pendingWait)});
        pendingWait = -1;
        for (char c : bytes) buf[w++] = c;
    };
    for (size_t i = 0; i < buf.size(); ++i) {
        if (buf[i] != '{') {
            if (buf[i] == keys::Extended) out.loneZeros.push_back(w);
            addKey(std::string_view(&buf[i], 1));
            continue;
        }
        if (i + 1 < buf.size() && buf[i + 1] == '{') {
            addKey("{");
            ++i;
            continue;
        }
        const size_t close = buf.find('}', i);
        if (close == std::string::npos) {
            errorText = "unterminated '{' at position " + std::to_string(i) + " of the key script";
            return false;
        }
        const std::string_view inner(buf.data() + i + 1, close - i - 1);
        const size_t space = inner.find(' ');
        const std::string_view name = inner.substr(0, space);
        const std::string_view arg = space == std::string_view::npos ? std::string_view{} : inner.substr(space + 1);
        const size_t start = i;
        i = close;
        // A named key's bytes are fewer than the characters of "{name}", so
        // the keys can be written over the text they are parsed from.
        if (const keys::NamedKey* k = keys::keyNamed(name); k && space == std::string_view::npos) {
            addKey(k->bytes());
        } else if (name == "wait") {
            long long ms = -1;
            const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), ms);
            if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || ms < 0) {
                errorText = "{wait MS} needs a whole number of milliseconds, not \"" + std::string(arg) + "\"";
                return false;
            }
            if (ms > MaxKeyWaitMs - std::max(pendingWait, 0LL)) {
                errorText = "the waits before one key add up to more than " + std::to_string(MaxKeyWaitMs) +
                            " ms (24 hours) at position " + std::to_string(start) + " of the key script";
                return false;
            }
            pendingWait = std::max(pendingWait, 0LL) + ms;
        } else if (name == "shot") {
            if (arg.empty()) {
                errorText = "{shot FILE} needs a file name";
                return false;
            }
            if (out.shots.size() == MaxKeyScriptShots) {
                errorText = "the key script asks for more than " + std::to_string(MaxKeyScriptShots) +
                            " pictures ({shot FILE}) at position " + std::to_string(start);
                return false;
            }
            out.shots.push_back({w, std::string(arg)});
        } else {
            errorText = "unknown key name {" + std::string(inner) + "} in the key script";
            return false;
        }
    }
    buf.resize(w);
    if (buf.capacity() - buf.size() > (1u << 20)) buf.shrink_to_fit();
    return true;
}

}  // namespace kivo
