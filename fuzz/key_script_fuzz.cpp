// The key-script parser on any text. Checked: a refused script says why; an
// accepted one has only keys of one byte or an arrow's two, and writing it
// back as a script and parsing that gives the same script.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_host.h"
#include "platform/hosts/key_script.h"

namespace {

using kivo::KeyScript;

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

std::string writeBack(const KeyScript& s) {
    std::string out;
    for (const kivo::KeyToken& k : s.keys) {
        if (k.waitMs >= 0) out += "{wait " + std::to_string(k.waitMs) + "}";
        for (const std::string& f : k.shots) out += "{shot " + f + "}";
        out += keyText(k.bytes);
    }
    for (const std::string& f : s.shotsAtExit) out += "{shot " + f + "}";
    return out;
}

bool same(const KeyScript& a, const KeyScript& b) {
    if (a.keys.size() != b.keys.size() || a.shotsAtExit != b.shotsAtExit) return false;
    for (size_t i = 0; i < a.keys.size(); ++i)
        if (a.keys[i].bytes != b.keys[i].bytes || a.keys[i].waitMs != b.keys[i].waitMs ||
            a.keys[i].shots != b.keys[i].shots)
            return false;
    return true;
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
    for (const kivo::KeyToken& k : script.keys) {
        const bool arrow = k.bytes.size() == 2 && k.bytes[0] == '\0' &&
                           std::string_view("HPKM").find(k.bytes[1]) != std::string_view::npos;
        if (k.bytes.size() != 1 && !arrow) kivo::fuzz::violation("a key that is neither a byte nor an arrow");
        if (k.waitMs < -1) kivo::fuzz::violation("a negative wait");
    }
    KeyScript again;
    if (!kivo::parseKeyScript(writeBack(script), again, error) || !same(script, again))
        kivo::fuzz::violation("the script written back parses differently");
    return 0;
}
