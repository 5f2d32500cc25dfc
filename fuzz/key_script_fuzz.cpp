// The key-script parser on any text. Checked: a refused script says why; an
// accepted one has only keys of one byte or an arrow's two, no wait beyond
// the longest one, and writing it back as a script and parsing that gives
// the same script.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/hosts/key_script.h"

namespace {

using kivo::KeyScript;

// A script as a list of keys, whatever its storage.
struct Key {
    std::string bytes;
    long long waitMs = -1;
    std::vector<std::string> shots;
    friend bool operator==(const Key&, const Key&) = default;
};
struct Keys {
    std::vector<Key> keys;
    std::vector<std::string> shotsAtExit;
    friend bool operator==(const Keys&, const Keys&) = default;
};

template <typename Script>
Keys keysOf(const Script& s) {
    Keys out;
    if constexpr (requires { s.keys; }) {
        for (const auto& k : s.keys) out.keys.push_back(Key{k.bytes, k.waitMs, k.shots});
        out.shotsAtExit = s.shotsAtExit;
    } else {
        // The compact store: the keys' bytes in a row with side lists of the
        // waits and pictures by offset.
        size_t w = 0, shot = 0;
        for (size_t at = 0; at <= s.bytes.size();) {
            std::vector<std::string> shots;
            while (shot < s.shots.size() && s.shots[shot].at == at) shots.push_back(s.shots[shot++].file);
            if (at == s.bytes.size()) {
                out.shotsAtExit = shots;
                break;
            }
            Key k;
            k.bytes = s.bytes.substr(at, keyLengthAt(s, at));  // found with the script's type
            if (w < s.waits.size() && s.waits[w].at == at) k.waitMs = s.waits[w++].ms;
            k.shots = shots;
            at += k.bytes.size();
            out.keys.push_back(k);
        }
        if (w != s.waits.size() || shot != s.shots.size()) kivo::fuzz::violation("a wait or picture between keys");
    }
    return out;
}

std::string keyText(const std::string& bytes) {
    if (bytes.size() == 2) {
        switch (bytes[1]) {
            case 'H': return "{up}";
            case 'P': return "{down}";
            case 'K': return "{left}";
            case 'M': return "{right}";
        }
    }
    return bytes == "{" ? "{{" : bytes;
}

std::string writeBack(const Keys& s) {
    std::string out;
    for (const Key& k : s.keys) {
        if (k.waitMs >= 0) out += "{wait " + std::to_string(k.waitMs) + "}";
        for (const std::string& f : k.shots) out += "{shot " + f + "}";
        out += keyText(k.bytes);
    }
    for (const std::string& f : s.shotsAtExit) out += "{shot " + f + "}";
    return out;
}

// The longest wait before a key: a virtual day (where the script stores
// its waits by offset; the older store's waits are ints).
template <typename Script>
long long maxWait() {
    if constexpr (requires { typename Script::Wait; }) {
        return 24LL * 3600 * 1000;
    } else {
        return INT32_MAX;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyScript script;
    std::string error;
    if (!kivo::parseKeyScript(text, script, error)) {
        if (error.empty()) kivo::fuzz::violation("a refused key script without a message");
        return 0;
    }
    const Keys keys = keysOf(script);
    for (const Key& k : keys.keys) {
        const bool arrow = k.bytes.size() == 2 && k.bytes[0] == '\0' &&
                           std::string_view("HPKM").find(k.bytes[1]) != std::string_view::npos;
        if (k.bytes.size() != 1 && !arrow) kivo::fuzz::violation("a key that is neither a byte nor an arrow");
        if (k.waitMs < -1 || k.waitMs > maxWait<KeyScript>()) kivo::fuzz::violation("a wait out of range");
    }
    KeyScript again;
    if (!kivo::parseKeyScript(writeBack(keys), again, error) || !(keysOf(again) == keys))
        kivo::fuzz::violation("the script written back parses differently");
    return 0;
}
