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

// A program that takes a start position: any FEN with a king of each side.
bool fenWithKings(const std::string& fen, std::string& error) {
    if (fen.find('K') != std::string::npos && fen.find('k') != std::string::npos) return true;
    error = "a king is missing";
    return false;
}
const ProgramHooks kPlain{.name = "prog"};
const ProgramHooks kWithFen{.name = "prog", .checkFen = fenWithKings};

// The command line, with "REPLAY" standing for a replay file of the given
// text, parsed and its files loaded for the program.
struct Loaded {
    bool ok = false;
    std::string error;
    HostOptions options;
};
Loaded load(std::vector<std::string> args, const std::string& replayText, const ProgramHooks& program) {
    namespace fs = std::filesystem;
    static int counter = 0;
    const fs::path file =
        fs::temp_directory_path() / ("kivo_replay_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::ofstream(file) << replayText;
    args.insert(args.begin(), "prog");
    for (std::string& a : args)
        if (a == "REPLAY") a = file.string();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Loaded l;
    l.ok = parseHostOptions(static_cast<int>(argv.size()), argv.data(), program, l.options, l.error) &&
           loadHostFiles(l.options, program, l.error);
    fs::remove(file);
    return l;
}

TEST(Replay, TheOptionsOfKeepingAndReplaying) {
    const std::string good = "--seed 42 --clock 23:59:58\n{wait 5}a\n# state {}\n{esc}\n";
    struct Case {
        std::vector<std::string> args;
        std::string replay;  // the replay file's text
        const char* error;   // empty: accepted
        bool fen = false;    // a program that takes a start position
    } cases[] = {
        {{"--pgn", "g.pgn"}, good, ""},
        {{"--headless", "--pgn", "g.pgn"}, good, ""},
        {{"--record", "r.txt", "--seed", "3"}, good, ""},
        {{"--headless", "--record", "r.txt"}, good, "--record records the keys typed in the window"},
        {{"--replay", "REPLAY", "--record", "r.txt"}, good, "--record records the keys typed in the window"},
        {{"--headless", "--replay", "REPLAY", "--keys", "a"}, good, "--replay gives the keys and the options"},
        {{"--replay", "REPLAY", "--seed", "1"}, good, "--replay gives the keys and the options"},
        {{"--replay", "REPLAY", "--fen", "k7/8/8/8/8/8/8/K7 w"}, good, "--replay gives the keys and the options", true},
        {{"--replay", "/nonexistent/replay"}, good, "cannot read the replay file /nonexistent/replay"},
        {{"--headless", "--pgn", "same.txt", "--state", "./same.txt"}, good, "name the same file"},
        // What a replay file may hold: what --record writes, and nothing
        // that writes a file or that the program cannot take.
        {{"--headless", "--replay", "REPLAY"}, "--seed 42 --speed 2\na\n", "unknown option --speed"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --clock 12:00:00\n{shot victim.txt}{enter}\n",
         "the replay file asks for a picture ({shot victim.txt})"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5\n{enter}{shot a.png}\n", "asks for a picture"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --state s.json\n{enter}\n",
         "--state is not an option a replay file carries"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --seed 6\n{enter}\n", "--seed is given twice"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --clock=25:00:00\n{enter}\n", "--clock needs a time"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --fen-level 2\n{enter}\n", "--fen-level is not an option of this"},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --fen-level 2\n{enter}\n", "--fen-level needs --fen", true},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --fen 'k7/8/8/8/8/8/8/8 w'\n{enter}\n",
         "options line: --fen: a king is missing", true},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --fen 'k7/8 w\n{enter}\n", "a quote (') without its end",
         true},
        {{"--headless", "--replay", "REPLAY"}, "--seed 5 --fen 'k7/8/8/8/8/8/8/K7 w - - 0 1' --computer both\n{enter}\n",
         "", true},
    };
    for (const Case& c : cases) {
        const Loaded l = load(c.args, c.replay, c.fen ? kWithFen : kPlain);
        EXPECT_EQ(l.ok, *c.error == 0) << c.args[1] << " " << c.replay << ": " << l.error;
        if (*c.error) {
            EXPECT_NE(l.error.find(c.error), std::string::npos) << l.error;
        }
    }
}

TEST(Replay, AReplayFileGivesTheOptionsThatChangeTheGameAndTheKeys) {
    Loaded l = load({"--headless", "--replay", "REPLAY"}, "--seed 42 --clock 23:59:58\n{wait 5}a\n# state {}\n{esc}\n",
                    kPlain);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_TRUE(l.options.hasSeed);
    EXPECT_EQ(l.options.seed, 42u);
    EXPECT_EQ(l.options.clockMs, (23 * 3600 + 59 * 60 + 58) * 1000LL);
    EXPECT_EQ(l.options.keys.bytes, "a\x1b");
    ASSERT_EQ(l.options.keys.waits.size(), 1u);
    EXPECT_EQ(l.options.keys.waits[0].at, 0u);
    EXPECT_EQ(l.options.keys.waits[0].ms, 5u);
    // A start position, written by the recorder with its spaces in quotes.
    l = load({"--replay", "REPLAY"},
             "--seed 1 --clock 12:00:00 --fen '8/2K2Q2/8/k7/8/8/8/8 w - - 0 1' --fen-level 4 --computer=black\n{enter}\n",
             kWithFen);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.options.fen, "8/2K2Q2/8/k7/8/8/8/8 w - - 0 1");
    EXPECT_EQ(l.options.fenLevel, 4);
    EXPECT_EQ(l.options.computer, "black");
}

}  // namespace
}  // namespace kivo
