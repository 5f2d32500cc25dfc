#include "platform/hosts/key_script.h"

#include <charconv>

namespace kivo {
namespace {

struct NamedKey {
    std::string_view name;
    std::string_view bytes;
};

constexpr NamedKey kNamedKeys[] = {
    {"up", std::string_view("\0H", 2)},   {"down", std::string_view("\0P", 2)},
    {"left", std::string_view("\0K", 2)}, {"right", std::string_view("\0M", 2)},
    {"enter", "\r"},                      {"esc", "\x1b"},
    {"bs", "\b"},
};

}  // namespace

bool parseKeyScript(std::string_view text, KeyScript& out, std::string& errorText) {
    out = KeyScript{};
    int pendingWait = -1;
    std::vector<std::string> pendingShots;
    auto addKey = [&](std::string_view bytes) {
        out.keys.push_back(KeyToken{std::string(bytes), pendingWait, std::move(pendingShots)});
        pendingWait = -1;
        pendingShots.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            addKey(text.substr(i, 1));
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            addKey("{");
            ++i;
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string_view::npos) {
            errorText = "unterminated '{' at position " + std::to_string(i) + " of the key script";
            return false;
        }
        const std::string_view inner = text.substr(i + 1, close - i - 1);
        const size_t space = inner.find(' ');
        const std::string_view name = inner.substr(0, space);
        const std::string_view arg = space == std::string_view::npos ? std::string_view{} : inner.substr(space + 1);
        i = close;
        bool known = false;
        for (const NamedKey& k : kNamedKeys)
            if (name == k.name && space == std::string_view::npos) {
                addKey(k.bytes);
                known = true;
            }
        if (known) continue;
        if (name == "wait") {
            int ms = -1;
            const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), ms);
            if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || ms < 0) {
                errorText = "{wait MS} needs a whole number of milliseconds, not \"" + std::string(arg) + "\"";
                return false;
            }
            pendingWait = pendingWait < 0 ? ms : pendingWait + ms;
        } else if (name == "shot") {
            if (arg.empty()) {
                errorText = "{shot FILE} needs a file name";
                return false;
            }
            pendingShots.emplace_back(arg);
        } else {
            errorText = "unknown key name {" + std::string(inner) + "} in the key script";
            return false;
        }
    }
    out.shotsAtExit = std::move(pendingShots);
    return true;
}

}  // namespace kivo
