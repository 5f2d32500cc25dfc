/*
 * Checks how a key script turns into key bytes, with waits and picture requests tied to byte
 * positions. The describe helper walks the parsed result key by key and writes it back as text, so
 * a case can be a plain list of strings. Bad scripts must be refused with a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/key_script.h"

namespace kivo {
namespace {

// A token as text: its bytes, "~MS" before a typed-ahead one, "@FILE" for shots.
std::vector<std::string> describe(const KeyScript& s) {
    std::vector<std::string> out;
    size_t wait = 0, shot = 0;
    // Steps by whole keys: an arrow takes two bytes, a typed character one.
    for (size_t at = 0; at < s.bytes.size(); at += keyLengthAt(s, at)) {
        std::string d;
        // One wait at most belongs to a key, while several shots may share one.
        if (wait < s.waits.size() && s.waits[wait].at == at) d += "~" + std::to_string(s.waits[wait++].ms) + " ";
        for (; shot < s.shots.size() && s.shots[shot].at == at; ++shot) d += "@" + s.shots[shot].file + " ";
        for (char c : s.bytes.substr(at, keyLengthAt(s, at))) d += c == 0 ? std::string("\\0") : std::string(1, c);
        out.push_back(d);
    }
    // A wait left over here would point between keys or past the end.
    EXPECT_EQ(wait, s.waits.size());
    for (; shot < s.shots.size(); ++shot) out.push_back("exit@" + s.shots[shot].file);
    return out;
}

TEST(KeyScript, ParsesKeysNamesWaitsAndShots) {
    struct Case {
        std::string script;
        std::vector<std::string> tokens;
    };
    // Waits before the same key add up, 10 and 5 to 15, and may reach a day, 86400000 ms. "{{" is
    // a plain brace. The length 7 keeps the zero bytes that a C string would end at.
    const Case cases[] = {
        {"", {}},
        {"aB 1", {"a", "B", " ", "1"}},
        {"{up}{down}{left}{right}", {"\\0H", "\\0P", "\\0K", "\\0M"}},
        {"{enter}{esc}{bs}", {"\r", "\x1b", "\b"}},
        {"{{x}", {"{", "x", "}"}},
        {"y{wait 60000}{esc}n", {"y", "~60000 \x1b", "n"}},
        {"{wait 10}{wait 5}{up}", {"~15 \\0H"}},
        {"{shot a.png}{shot b c.png}x{shot end.png}", {"@a.png @b c.png x", "exit@end.png"}},
        {"{wait 0}1", {"~0 1"}},
        {"{wait 3}", {}},  // a wait with no key after it waits for nothing
        {"{wait 86400000}a{wait 86399999}{wait 1}b", {"~86400000 a", "~86400000 b"}},
        // A zero byte typed as such is a key of its own, even before a letter.
        {std::string("\0H{up}\0", 7) + "{left}", {"\\0", "H", "\\0H", "\\0", "\\0K"}},
    };
    for (const Case& c : cases) {
        KeyScript s;
        std::string error;
        ASSERT_TRUE(parseKeyScript(c.script, s, error)) << c.script << ": " << error;
        EXPECT_EQ(describe(s), c.tokens) << c.script;
    }
}

// Names are exact, so "{UP}" and "{up }" fail. A day plus 1 ms is too long, whether given as one
// wait or as two.
TEST(KeyScript, RejectsUnknownNamesBadArgumentsAndOpenBraces) {
    for (const char* bad : {"{home}", "ab{enter", "{", "{wait}", "{wait -5}", "{wait 1x}", "{wait 99999999999}",
                            "{wait +5}", "{wait 86400001}x", "{wait 2147483647}{wait 1}x",
                            "{wait 86400000}{wait 1}x", "{wait 99999999999999999999}", "{shot}", "{shot }",
                            "{UP}", "{up }", "{}"}) {
        KeyScript s;
        std::string error;
        EXPECT_FALSE(parseKeyScript(bad, s, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
}  // namespace kivo
