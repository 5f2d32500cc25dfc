#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/key_script.h"

namespace kivo {
namespace {

// A token as text: its bytes, "~MS" before a typed-ahead one, "@FILE" for shots.
std::vector<std::string> describe(const KeyScript& s) {
    std::vector<std::string> out;
    for (const KeyToken& k : s.keys) {
        std::string d;
        if (k.waitMs >= 0) d += "~" + std::to_string(k.waitMs) + " ";
        for (const std::string& f : k.shots) d += "@" + f + " ";
        for (char c : k.bytes) d += c == 0 ? std::string("\\0") : std::string(1, c);
        out.push_back(d);
    }
    for (const std::string& f : s.shotsAtExit) out.push_back("exit@" + f);
    return out;
}

TEST(KeyScript, ParsesKeysNamesWaitsAndShots) {
    struct Case {
        const char* script;
        std::vector<std::string> tokens;
    };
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
    };
    for (const Case& c : cases) {
        KeyScript s;
        std::string error;
        ASSERT_TRUE(parseKeyScript(c.script, s, error)) << c.script << ": " << error;
        EXPECT_EQ(describe(s), c.tokens) << c.script;
    }
}

TEST(KeyScript, RejectsUnknownNamesBadArgumentsAndOpenBraces) {
    for (const char* bad : {"{home}", "ab{enter", "{", "{wait}", "{wait -5}", "{wait 1x}", "{wait 99999999999}",
                            "{shot}", "{shot }", "{UP}", "{up }", "{}"}) {
        KeyScript s;
        std::string error;
        EXPECT_FALSE(parseKeyScript(bad, s, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
}  // namespace kivo
