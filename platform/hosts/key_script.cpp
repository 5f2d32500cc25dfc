/*
 * Turns key script text into key bytes, with side lists for waits, pictures and raw keys::Extended
 * bytes. parseKeyScript walks the text once while ScriptReader writes the keys over the same
 * buffer, so the write index w must not pass the read index i. The side lists hold offsets into
 * the finished bytes, not into the script text; keyLengthAt relies on that.
 */
#include "platform/hosts/key_script.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/keys.h"

namespace kivo {

size_t keyLengthAt(const KeyScript& s, size_t at) {
    if (s.bytes[at] != keys::Extended || at + 1 >= s.bytes.size()) return 1;
    // A two-byte key starts with Extended too; offsets listed in loneZeros count as one byte. The
    // list must stay ascending for the binary search.
    return std::binary_search(s.loneZeros.begin(), s.loneZeros.end(), at) ? 1 : 2;
}

namespace {

// Reads a script in place: the keys are written at w over the text read at
// i (a named key's bytes are fewer than the characters of "{name}").
struct ScriptReader {
    KeyScript& out;
    std::string& errorText;
    std::string& buf;
    uint32_t w = 0;
    // -1 means no wait is pending, so {wait 0} is distinct and still gets an entry in waits.
    long long pendingWait = -1;

    ScriptReader(KeyScript& script, std::string& error) : out(script), errorText(error), buf(script.bytes) {}

    bool fail(std::string text) {
        errorText = std::move(text);
        return false;
    }

    void addKey(std::string_view bytes) {
        if (pendingWait >= 0) out.waits.push_back({w, static_cast<uint32_t>(pendingWait)});
        pendingWait = -1;
        for (char c : bytes) buf[w++] = c;
    }

    bool wait(std::string_view arg, size_t start) {
        long long ms = -1;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), ms);
        // from_chars stops at the first non-digit, so "12x" is caught by comparing end with the
        // end of arg.
        if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || ms < 0)
            return fail("{wait MS} needs a whole number of milliseconds, not \"" + std::string(arg) + "\"");
        // Subtracting from the limit, rather than adding to ms, keeps a huge ms from overflowing;
        // {wait 100}{wait 200} before one key gives 300.
        if (ms > MaxKeyWaitMs - std::max(pendingWait, 0LL))
            return fail("the waits before one key add up to more than " + std::to_string(MaxKeyWaitMs) +
                        " ms (24 hours) at position " + std::to_string(start) + " of the key script");
        pendingWait = std::max(pendingWait, 0LL) + ms;
        return true;
    }

    bool shot(std::string_view arg, size_t start) {
        if (arg.empty()) return fail("{shot FILE} needs a file name");
        if (out.shots.size() == MaxKeyScriptShots)
            return fail("the key script asks for more than " + std::to_string(MaxKeyScriptShots) +
                        " pictures ({shot FILE}) at position " + std::to_string(start));
        // w is where the next key will be written; for a picture after the last key it equals the
        // final length of bytes.
        out.shots.push_back({w, std::string(arg)});
        return true;
    }

    // The braced item starting at i ("{{" is a brace); i ends on its last
    // character.
    bool braced(size_t& i) {
        if (i + 1 < buf.size() && buf[i + 1] == '{') {
            addKey("{");
            ++i;
            return true;
        }
        const size_t close = buf.find('}', i);
        if (close == std::string::npos)
            return fail("unterminated '{' at position " + std::to_string(i) + " of the key script");
        const std::string_view inner(buf.data() + i + 1, close - i - 1);
        const size_t space = inner.find(' ');
        const std::string_view name = inner.substr(0, space);
        const std::string_view arg = space == std::string_view::npos ? std::string_view{} : inner.substr(space + 1);
        // Kept for the messages, since i moves to the closing brace before the item is handled.
        const size_t start = i;
        i = close;
        if (const keys::NamedKey* k = keys::keyNamed(name); k && space == std::string_view::npos) {
            addKey(k->bytes());
            return true;
        }
        if (name == "wait") return wait(arg, start);
        if (name == "shot") return shot(arg, start);
        return fail("unknown key name {" + std::string(inner) + "} in the key script");
    }
};

}  // namespace

bool parseKeyScript(std::string text, KeyScript& out, std::string& errorText) {
    out = KeyScript{};
    if (text.size() > MaxKeyScriptBytes) {
        errorText = "the key script is longer than " + std::to_string(MaxKeyScriptBytes) + " bytes";
        return false;
    }
    out.bytes = std::move(text);
    // The side list sized once: no growth by doubling for a long script.
    size_t waits = 0;
    for (size_t at = out.bytes.find("{wait "); at != std::string::npos; at = out.bytes.find("{wait ", at + 1)) ++waits;
    out.waits.reserve(waits);
    ScriptReader r(out, errorText);
    std::string& buf = out.bytes;
    for (size_t i = 0; i < buf.size(); ++i) {
        if (buf[i] == '{') {
            if (!r.braced(i)) return false;
            continue;
        }
        // Recorded before addKey moves w on, so the entry is this byte's own offset and the list
        // grows in ascending order.
        if (buf[i] == keys::Extended) out.loneZeros.push_back(r.w);
        r.addKey(std::string_view(&buf[i], 1));
    }
    // Cuts off the script text left behind the last key: "a{wait 250}b" ends as "ab" with a 250 ms
    // wait at offset 1. A wait with no key after it leaves no entry.
    buf.resize(r.w);
    if (buf.capacity() - buf.size() > (1u << 20)) buf.shrink_to_fit();
    return true;
}

}  // namespace kivo
