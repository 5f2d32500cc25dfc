// Recording keys with the game's time between them, and playing them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/hosts/options.h"
#include "platform/hosts/replay.h"
#include "tests/support/fake_platform.h"

namespace kivo {
namespace {

using testing::FakeHost;

TEST(Replay, EveryKeyTheHostsDeliverHasAKeyScriptForm) {
    const std::string keys[] = {"a", "Z", "7", " ", "~", "{", "\r", "\x1b", "\b",
                                std::string("\0H", 2), std::string("\0P", 2), std::string("\0K", 2),
                                std::string("\0M", 2)};
    for (const std::string& k : keys) {
        KeyScript script;
        std::string error;
        ASSERT_TRUE(parseKeyScript(keyScriptText(k), script, error)) << error;
        EXPECT_EQ(script.bytes, k) << keyScriptText(k);
        EXPECT_TRUE(script.loneZeros.empty()) << keyScriptText(k);
    }
    EXPECT_EQ(keyScriptText("\t"), "");  // no form: never written
}

TEST(Replay, AReplayFileSplitsIntoOptionsAndOneScript) {
    std::vector<std::string> words;
    std::string keys, error;
    ASSERT_TRUE(splitReplayFile("--seed 5 --clock 09:30:00\r\n{wait 10}a\n# state {\"x\":1}\n{wait 5}{esc}\n",
                                words, keys, error));
    EXPECT_EQ(words, (std::vector<std::string>{"--seed", "5", "--clock", "09:30:00"}));
    EXPECT_EQ(keys, "{wait 10}a{wait 5}{esc}");
    EXPECT_FALSE(splitReplayFile("{wait 10}a\n", words, keys, error));
    EXPECT_FALSE(splitReplayFile("", words, keys, error));
}

// The keys a host delivers, each after its player took blockMs to press it.
struct TimedKey {
    int key;
    long long blockMs;
};
std::deque<TimedKey> timedKeys;
long long fakeNow = 0;

TEST(Replay, RecordedWaitsAreTheGamesTimeAndTheReplayDeliversAtIt) {
    FakeHost host;
    host.nowMs = 14 * 3600 * 1000LL + 5 * 60 * 1000 + 7000;  // 14:05:07
    auto p = testing::makeFakePlatform(host);
    // A key with blockMs 0 is there already (a poll sees it); the others
    // come that long after the game starts waiting for them.
    p->ops.keyWaiting = [](Platform&) { return !timedKeys.empty() && timedKeys.front().blockMs == 0; };
    p->ops.readKey = [](Platform& p) {
        const TimedKey k = timedKeys.front();
        timedKeys.pop_front();
        fakeNow += k.blockMs;
        testing::hostOf(p).nowMs += k.blockMs;
        return k.key;
    };
    // 'n' pressed 1.2 s into the wait; an arrow typed while the computer
    // thought (no game time), seen by a poll; ESC 20 ms into the next wait;
    // 'q' typed during a delay and read with no poll before.
    timedKeys = {{'n', 1200}, {0, 0}, {'M', 0}, {27, 20}, {'q', 0}};
    std::string text;
    KeyRecorder rec;
    startRecording(*p, rec, RecordSink{[](void* c, std::string_view t) { *static_cast<std::string*>(c) += t; }, &text});
    rec.nowMs = [] { return fakeNow; };
    delayMs(*p, 300);
    EXPECT_EQ(readKey(*p), 'n');
    fakeNow += 5000;  // thinking: the game's time stands still
    ASSERT_TRUE(keyWaiting(*p));
    EXPECT_EQ(readKey(*p), 0);
    EXPECT_EQ(readKey(*p), 'M');
    delayMs(*p, 50);
    reportState(*p, "{\"a\":1}");
    EXPECT_EQ(readKey(*p), 27);
    delayMs(*p, 100);
    EXPECT_EQ(readKey(*p), 'q');
    finishRecording(rec);
    EXPECT_EQ(text, "--seed 5070700 --clock 14:05:07\n{wait 1500}n{wait 0}{right}\n# state {\"a\":1}\n{wait 70}{esc}q\n");
    EXPECT_TRUE(p->run.hasSeed);  // the game takes the recorded seed

    // Played back over a host with its own keyboard.
    FakeHost host2;
    auto q = testing::makeFakePlatform(host2);
    std::vector<std::string> words;
    std::string keys, error;
    ASSERT_TRUE(splitReplayFile(text, words, keys, error));
    KeyReplayer rep;
    ASSERT_TRUE(parseKeyScript(keys, rep.script, error)) << error;
    testing::pushKeys(host2.waitingKeys, "x");  // typed during the replay: dropped
    testing::pushKeys(host2.keys, "z");
    const long long start = host2.nowMs;
    startReplay(*q, rep);
    delayMs(*q, 300);
    EXPECT_FALSE(keyWaiting(*q));
    EXPECT_EQ(readKey(*q), 'n');
    EXPECT_EQ(host2.nowMs - start, 1500);  // the host's delay passed the rest
    EXPECT_TRUE(keyWaiting(*q));           // the arrow, at once
    EXPECT_EQ(readKey(*q), 0);
    EXPECT_EQ(readKey(*q), 'M');
    delayMs(*q, 50);
    EXPECT_FALSE(keyWaiting(*q));  // ESC comes 70 ms after the arrow
    EXPECT_EQ(readKey(*q), 27);
    EXPECT_EQ(host2.nowMs - start, 1570);
    delayMs(*q, 100);
    EXPECT_FALSE(keyWaiting(*q));  // 'q' only for a read
    EXPECT_EQ(readKey(*q), 'q');
    EXPECT_EQ(host2.nowMs - start, 1670);
    EXPECT_EQ(readKey(*q), 'z');  // the script used up: the host's keyboard
}

TEST(Replay, TheOptionsOfKeepingAndReplaying) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("kivo_replay_" + std::to_string(::getpid()));
    std::ofstream(file) << "--seed 42 --clock 23:59:58\n{wait 5}a\n# state {}\n{esc}\n";
    const fs::path bad = file.string() + ".bad";
    std::ofstream(bad) << "--seed 42 --speed 2\na\n";
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--pgn", "g.pgn"}, ""},
        {{"--headless", "--pgn", "g.pgn"}, ""},
        {{"--record", "r.txt", "--seed", "3"}, ""},
        {{"--headless", "--record", "r.txt"}, "--record records the keys typed in the window"},
        {{"--replay", file.string(), "--record", "r.txt"}, "--record records the keys typed in the window"},
        {{"--headless", "--replay", file.string(), "--keys", "a"}, "--replay gives the keys, the seed and the clock"},
        {{"--replay", file.string(), "--seed", "1"}, "--replay gives the keys, the seed and the clock"},
        {{"--headless", "--replay", bad.string()}, "takes --seed N and --clock HH:MM:SS, not \"--speed\""},
        {{"--replay", "/nonexistent/replay"}, "cannot read the replay file /nonexistent/replay"},
        {{"--headless", "--pgn", "same.txt", "--state", "./same.txt"}, "name the same file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "prog");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        HostOptions out;
        std::string error;
        const bool ok = parseHostOptions(static_cast<int>(argv.size()), argv.data(), {.name = "prog"}, out, error) &&
                        loadHostFiles(out, error);
        EXPECT_EQ(ok, *c.error == 0) << args[1] << ": " << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // A replay file gives the seed, the clock and the keys.
    std::vector<std::string> args = {"prog", "--headless", "--replay", file.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    HostOptions out;
    std::string error;
    ASSERT_TRUE(parseHostOptions(static_cast<int>(argv.size()), argv.data(), {.name = "prog"}, out, error)) << error;
    ASSERT_TRUE(loadHostFiles(out, error)) << error;
    EXPECT_TRUE(out.hasSeed);
    EXPECT_EQ(out.seed, 42u);
    EXPECT_EQ(out.clockMs, (23 * 3600 + 59 * 60 + 58) * 1000LL);
    EXPECT_EQ(out.keys.bytes, "a\x1b");
    ASSERT_EQ(out.keys.waits.size(), 1u);
    EXPECT_EQ(out.keys.waits[0].at, 0u);
    EXPECT_EQ(out.keys.waits[0].ms, 5u);
    fs::remove(file);
    fs::remove(bad);
}

}  // namespace
}  // namespace kivo
