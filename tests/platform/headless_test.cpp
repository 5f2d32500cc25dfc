/*
 * Drives the headless host at two levels: straight calls on a started Platform, and whole program
 * runs through runHosted with a small game function. The host takes its keys from a script and its
 * time from a virtual clock, which moves when the game delays or waits for a typed-ahead key, so a
 * run needs no real waiting. Fixture tests must call start before they use the platform. Whole
 * runs go from a command line to an exit code, and the tests then read back the pictures,
 * transcript, tone list and state lines. The exit codes checked are 1 and 7 from the game itself,
 * 2 for a refused command line, 3 for a script used up, 4 for the clock limit and 5 for a failed
 * write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/headless.h"
#include "platform/hosts/picture.h"
#include "platform/hosts/run.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

// The pointers lead into the strings of args, so args must outlive the result and must not change
// or grow meanwhile. The closing null is the argv[argc] that C programs expect.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Takes args by value because the program name goes in front and argv needs writable characters.
// The count passed on is that of args, without the closing null.
bool parse(std::vector<std::string> args, HostOptions& out, std::string& error) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv = argvOf(args);
    return parseHostOptions(static_cast<int>(args.size()), argv.data(), {.name = "prog"}, out, error);
}

// The platform and its headless host live as long as one test; each test gets fresh ones.
struct HeadlessFixture : ::testing::Test {
    std::unique_ptr<Platform> p = std::make_unique<Platform>();
    HeadlessHost host;

    // A failed ASSERT here leaves only start, not the test that called it, so the test body still
    // goes on.
    void start(std::vector<std::string> args) {
        HostOptions options;
        std::string error;
        ASSERT_TRUE(parse(args, options, error)) << error;
        ASSERT_TRUE(startHeadless(*p, host, options, "probe", error)) << error;
    }
    long long now() const { return host.nowMs; }
};

// True only if the call throws ExitRequest with code 3. A call that returns normally, or another
// code, gives false. With keys left in the script, a read would use one up.
bool exitsWith3(Platform& p, bool read) {
    try {
        if (read)
            readKey(p);
        else
            keyWaiting(p);
    } catch (const ExitRequest& e) {
        return e.code == 3;
    }
    return false;
}

// A key without a wait is hidden from polls however long the game delays, and a read takes it
// without moving the clock: it stays at the 100000 of the delay. The arrow is two bytes, 0 then
// 'H'. Once the script is used up, a poll ends the run as a read does.
TEST_F(HeadlessFixture, PlainKeysArriveOnlyWhenTheProgramReads) {
    start({"--headless", "--keys", "a{up}"});
    EXPECT_FALSE(keyWaiting(*p));
    delayMs(*p, 100000);
    EXPECT_FALSE(keyWaiting(*p));
    EXPECT_EQ(readKey(*p), 'a');
    EXPECT_EQ(readKey(*p), 0);
    EXPECT_TRUE(keyWaiting(*p));  // the arrow's second byte came with the first
    EXPECT_EQ(readKey(*p), 'H');
    EXPECT_EQ(now(), 100000);
    EXPECT_TRUE(exitsWith3(*p, false));
    EXPECT_TRUE(exitsWith3(*p, true));
}

// Each wait counts from the moment the previous key was read, not from when it was due. 'a' is
// read at 30, so 'b' is due at 130: not there at 129, there at 130. 'b' is read at 630, so ESC is
// due at 680 and 'c' at 700. At 705 'c' is already late, and reading it does not turn the clock
// back. The two polls in a row show that polling takes nothing.
TEST_F(HeadlessFixture, TypedAheadKeysArriveAfterTheirWaitFromThePreviousDelivery) {
    start({"--headless", "--keys", "a{wait 100}b{wait 50}{esc}{wait 20}c"});
    delayMs(*p, 30);
    EXPECT_EQ(readKey(*p), 'a');  // delivered at 30
    delayMs(*p, 99);
    EXPECT_FALSE(keyWaiting(*p));
    delayMs(*p, 1);
    EXPECT_TRUE(keyWaiting(*p));
    EXPECT_TRUE(keyWaiting(*p));
    delayMs(*p, 500);
    EXPECT_EQ(readKey(*p), 'b');  // delivered at 630, the clock stays
    EXPECT_EQ(now(), 630);
    EXPECT_EQ(readKey(*p), 27);   // a blocking read moves the clock to the arrival
    EXPECT_EQ(now(), 680);
    delayMs(*p, 25);
    EXPECT_TRUE(keyWaiting(*p));
    EXPECT_EQ(readKey(*p), 'c');
    EXPECT_EQ(now(), 705);
    EXPECT_TRUE(exitsWith3(*p, false));
}

// 23:59:58 plus 1234 ms is 23:59:59.234, shown as 23 hundredths since the rest is cut off. Another
// second gives 00:00:00.234, and the seed is then 23, the hundredths passed since midnight.
TEST_F(HeadlessFixture, VirtualClockStartsAtTheGivenTimeAndWrapsPastMidnight) {
    start({"--headless", "--clock", "23:59:58"});
    TimeOfDay t = timeOfDay(*p);
    EXPECT_EQ(t.hours * 10000 + t.minutes * 100 + t.seconds, 235958);
    delayMs(*p, 1234);
    t = timeOfDay(*p);
    EXPECT_EQ(t.seconds, 59);
    EXPECT_EQ(t.hundredths, 23);
    delayMs(*p, 1000);
    t = timeOfDay(*p);
    EXPECT_EQ(t.hours + t.minutes + t.seconds, 0);
    EXPECT_EQ(t.hundredths, 23);
    EXPECT_EQ(startSeed(*p), 23u);  // no --seed: from the time of day
}

// The seed is above the range of a signed 32-bit int, yet valid. Entering graphics must clear the
// screen, so the pixel set beforehand reads 0 afterwards.
TEST_F(HeadlessFixture, DefaultClockIsNoonAndGraphicsAlwaysStart) {
    start({"--headless", "--seed", "4000000000"});
    EXPECT_EQ(timeOfDay(*p).hours, 12);
    p->screen.pixels[5][5] = 9;
    EXPECT_TRUE(enterGraphics(*p));
    EXPECT_TRUE(p->graphicsMode);
    EXPECT_EQ(getPixel(p->screen, 5, 5), 0);
    leaveGraphics(*p);
    EXPECT_FALSE(p->graphicsMode);
}

// Many cases sit just outside a limit: the seed 4294967296 is 2^32, one more than 32 bits hold,
// threads run from 1 to 64 and the table from 0 to 4096 MB. Clock fields need two plain digits, so
// "1:02:03" and "+1:+2:+3" fail as "24:00:00" does.
TEST(HostOptions, BadCommandLinesAreRejected) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--headless", "--seed"},
        {"--headless", "--seed", "x"},
        {"--headless", "--seed", "-1"},
        {"--headless", "--seed", "+1"},
        {"--headless", "--seed", "4294967296"},
        {"--headless", "--clock", "24:00:00"},
        {"--headless", "--clock", "1:02:03"},
        {"--headless", "--clock", "12:60:00"},
        {"--headless", "--clock", "-1:-1:-1"},
        {"--headless", "--clock", "+1:+2:+3"},
        {"--headless", "--clock", "12:00:60"},
        {"--headless", "--keys", "{nope}"},
        {"--headless", "--keys", "abc{enter"},
        {"--headless", "--keys", "{wait 2147483647}{wait 1}x"},
        {"--keys", "abc"},  // headless only
        {"--screenshot", "x.png"},
        {"--headless", "--keys", "a", "--keys-file", "k.txt"},
        {"--headless", "--state", ""},
        {"--headless", "--state="},
        {"--headless", "--max-virtual-ms", "0"},
        {"--headless", "--max-virtual-ms", "-5"},
        {"--headless", "--max-virtual-ms", "1e6"},
        // An option given twice, in either spelling.
        {"--headless", "--headless"},
        {"--seed", "1", "--seed", "2"},
        {"--headless", "--state", "a", "--state=b"},
        {"--headless=yes"},
        {"-h", "--help"},
        {"headless"},
        {"--threads", "0"},
        {"--threads", "65"},
        {"--threads", "two"},
        {"--hash-mb", "-1"},
        {"--hash-mb", "4097"},
    };
    // Fresh options for each case, so no earlier parse can cause or hide a failure. A refusal must
    // also leave a message, since the user sees nothing else.
    for (const auto& args : bad) {
        HostOptions o;
        std::string error;
        std::string line;
        for (const std::string& a : args) line += a + " ";
        EXPECT_FALSE(parse(args, o, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--seed", "17"}, o, error)) << error;  // a seeded window run
    EXPECT_TRUE(o.hasSeed && !o.headless && o.seed == 17);
    // Zero is a valid table size, unlike zero threads.
    ASSERT_TRUE(parse({"--threads", "3", "--hash-mb", "0"}, o, error)) << error;  // window runs too
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.hashMb, 0);
}

// Only the first equals sign splits option from value, so --keys=a=b types the three keys "a=b".
// The clock is kept in milliseconds since midnight: 23:59:59 is 86399 seconds, hence 86399000.
TEST(HostOptions, AnEqualsSignJoinsAValueAsASpaceDoes) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--seed=4294967295", "--clock=23:59:59", "--keys=a=b", "--state=s.json",
                       "--max-virtual-ms", "5000"},
                      o, error))
        << error;
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.clockMs, 86399000);
    EXPECT_EQ(o.keys.bytes, "a=b");
    EXPECT_EQ(o.stateFile, "s.json");
    EXPECT_EQ(o.maxVirtualMs, 5000);
    // The same options object is used again: a parse without the limit must bring back the default
    // of a day, not keep the 5000.
    ASSERT_TRUE(parse({"--headless"}, o, error)) << error;
    EXPECT_EQ(o.maxVirtualMs, 24LL * 3600 * 1000);
}

// --- Whole runs through runHosted ---------------------------------------

struct RunRecord {
    // What counts as a call depends on the game: drawingGame counts its starts, the looping games
    // their finished rounds.
    int calls = 0;
    bool hasSeed = false;
    uint32_t seed = 0;
    // The table size starts at -1 because 0 is a real setting.
    int threads = 0, tableMb = -1;
    int result = 0;
    // Makes drawingGame leave with ExitRequest 1 after its first key, before graphics start.
    bool throwOne = false;
};

// A decoded picture, three bytes a pixel, rows packed from the top without padding.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Gives 0xRRGGBB. In a picture 640 wide, pixel (1,1) starts at byte (640 + 1) * 3 = 1923. The
    // coordinates must lie inside the picture.
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// Uses libpng's simplified reading, where the order matters: the version is set before the header
// is read, and the format before the buffer is sized, because PNG_IMAGE_SIZE depends on it. Asking
// for RGB makes libpng convert whatever the file stores. A missing or broken file gives false.
bool readPng(const fs::path& file, Png& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// Binary, so that line ends and form feeds arrive as written. A missing file reads as an empty
// string, just like an empty one.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own folder, named after the test, and runs the probe program in this
// process.
struct RunFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("kivo_headless_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an earlier run would make checks that a file exists pass for nothing. The
        // folder is not removed afterwards.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::string file(const char* name) const { return (dir / name).string(); }
    using Game = int (*)(Platform& p, RunRecord& rec);
    // The hook holds game and rec by reference, which is enough because runHosted returns before
    // they go. The name "probe" is what error lines begin with.
    int run(std::vector<std::string> args, Game game, RunRecord& rec) {
        args.insert(args.begin(), "probe");
        std::vector<char*> argv = argvOf(args);
        const ProgramHooks probe{.name = "probe", .game = [&](Platform& p) { return game(p, rec); }};
        return runHosted(static_cast<int>(args.size()), argv.data(), probe);
    }
};

// Writes on the console, shows it, then draws in graphics and reads keys
// until the script runs out.
int drawingGame(Platform& p, RunRecord& rec) {
    ++rec.calls;
    rec.hasSeed = p.run.hasSeed;
    rec.seed = p.run.seed;
    rec.threads = p.run.searchThreads;
    rec.tableMb = p.run.searchTableMb;
    conSetColour(p.console, 14);
    conWriteLn(p.console, "AB");
    // Clearing goes into the transcript as a form feed.
    conClear(p.console);
    conWrite(p.console, "Hi");
    tone(p, 440);
    delayMs(p, 250);
    tone(p, 0);
    reportState(p, "{\"n\":1}");
    readKey(p);  // {shot} of the console
    if (rec.throwOne) throw ExitRequest{1};
    enterGraphics(p);
    setColour(p.screen, 12);
    drawLine(p.screen, 0, 0, 639, 0);
    putPixel(p.screen, 639, 479, 9);
    tone(p, 1000);
    reportState(p, "{\"n\":2}");
    // The loop has no end of its own: the read after the last key throws, and runHosted turns that
    // into exit code 3.
    for (;;) readKey(p);
}

// hardware_concurrency may return 0 when the count is unknown, so the default is held to 1 at
// least and 8 at most: 16 cores give 8 threads.
TEST_F(RunFixture, TheSearchSettingsReachTheGame) {
    RunRecord given, defaults;
    run({"--headless", "--threads", "3", "--hash-mb", "8", "--keys", "x"}, drawingGame, given);
    EXPECT_EQ(given.threads, 3);
    EXPECT_EQ(given.tableMb, 8);
    run({"--headless", "--keys", "x"}, drawingGame, defaults);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(defaults.threads, std::clamp(cores, 1, 8));
    EXPECT_EQ(defaults.tableMb, 64);
}

// The single key 'x' satisfies the read on the console, so {shot} catches the text screen, and the
// next read ends the run in graphics, where --screenshot catches the last picture. The two sizes
// tell them apart: 640x400 for the console, 640x480 for graphics.
TEST_F(RunFixture, ScriptRunningOutGivesThreeAndEveryFileIsWritten) {
    RunRecord rec;
    const int code = run({"--headless", "--seed", "99", "--keys", "{shot " + file("console.png") + "}x",
                          "--screenshot", file("end.png"), "--transcript", file("t.txt"), "--tones",
                          file("tones.txt"), "--state", file("state.json")},
                         drawingGame, rec);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(rec.calls, 1);
    EXPECT_TRUE(rec.hasSeed);
    EXPECT_EQ(rec.seed, 99u);
    Png shot, end;
    ASSERT_TRUE(readPng(dir / "console.png", shot));
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 400);
    // "H" in yellow: its left column is set in glyph rows 0..6, each row doubled.
    const uint8_t* h = glyphOf('H');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(shot.at(x, y), (h[y / 2] & (0x80 >> x)) ? 0xFFFF55u : 0u) << x << "," << y;
    ASSERT_TRUE(readPng(dir / "end.png", end));
    EXPECT_EQ(end.width, 640);
    EXPECT_EQ(end.height, 480);
    EXPECT_EQ(end.at(320, 0), 0xFF5555u);
    EXPECT_EQ(end.at(639, 479), 0x5555FFu);
    EXPECT_EQ(end.at(320, 240), 0u);
    // The transcript keeps what the clear wiped off the screen, and carries no colours.
    EXPECT_EQ(slurp(dir / "t.txt"), "AB\n\fHi");
    // Each line is the virtual time in milliseconds, a tab and the frequency, with 0 for silence.
    // Times count from the start, not from the line before: the last two tones both come at 250
    // because reading 'x' took no time.
    EXPECT_EQ(slurp(dir / "tones.txt"), "0\t440\n250\t0\n250\t1000\n");
    EXPECT_EQ(slurp(dir / "state.json"), "{\"n\":1}\n{\"n\":2}\n");
}

// An ExitRequest and a plain return both become the exit code, and the pictures are written in
// either case.
TEST_F(RunFixture, ResultsAndExitRequestsBecomeTheExitCode) {
    RunRecord rec;
    rec.throwOne = true;
    EXPECT_EQ(run({"--headless", "--keys", "x", "--screenshot", file("s.png")}, drawingGame, rec), 1);
    Png shot;
    ASSERT_TRUE(readPng(dir / "s.png", shot));  // the console: graphics never started
    EXPECT_EQ(shot.height, 400);
    // A lambda without captures turns into the plain function pointer that Game asks for.
    RunFixture::Game returnsSeven = [](Platform&, RunRecord&) { return 7; };
    EXPECT_EQ(run({"--headless"}, returnsSeven, rec), 7);
    // A {shot} with no key after it is written at exit.
    EXPECT_EQ(run({"--headless", "--keys", "{shot " + file("late.png") + "}"}, returnsSeven, rec), 7);
    EXPECT_TRUE(fs::exists(dir / "late.png"));
    // So is one whose key the program never read.
    EXPECT_EQ(run({"--headless", "--keys", "{shot " + file("unread.png") + "}x"}, returnsSeven, rec), 7);
    EXPECT_TRUE(fs::exists(dir / "unread.png"));
}

TEST_F(RunFixture, ABadCommandLineGivesTwoAndOneLineWithoutRunningTheGame) {
    struct Case {
        std::vector<std::string> args;
        const char* fault;
    } cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--headless", "--keys", "{enter"}, "unterminated '{' at position 0 of the key script"},
        {{"--headless", "--clock", "noon"}, "--clock needs a time HH:MM:SS"},
        {{"--headless", "--keys", "{wait 2147483647}{wait 1}x"}, "the waits before one key add up"},
        {{"--fen", "8/8/8/8/8/8/8/8 w"}, "--fen is not an option of this program"},
    };
    for (const Case& c : cases) {
        RunRecord rec;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.args, drawingGame, rec), 2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with the program name and the fault.
        EXPECT_EQ(err.rfind(std::string("probe: ") + c.fault, 0), 0u) << err;
        // All that follows the first line end must be the hint, which proves that the message
        // itself is one line.
        const size_t firstEnd = err.find('\n');
        EXPECT_EQ(err.substr(firstEnd + 1), "Try 'probe --help'.\n") << err;
        EXPECT_EQ(rec.calls, 0);
    }
}

// Sorted because a directory is listed in no fixed order, and two lists must compare equal. Holds
// names only, so contents need their own check.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two names count as the same file after "sub/..", "./" and symbolic links are resolved, not just
// when they are spelled alike. Letting them through would have one output overwrite another, or
// the key file itself.
TEST_F(RunFixture, KeyFilesThatCannotBeReadAndFilesNamedTwiceAreRefusedBeforeAnythingIsWritten) {
    std::ofstream(dir / "keys.txt") << "x";
    std::ofstream(dir / "out.txt") << "kept";
    fs::create_directories(dir / "sub");
    fs::create_symlink(dir / "out.txt", dir / "link");
    std::ofstream(dir / "big.txt").close();
    // One byte over the limit of 64 MB. /dev/zero below has no end and reports no useful size, so
    // the limit must hold for the bytes read too.
    fs::resize_file(dir / "big.txt", (64u << 20) + 1);  // sparse: costs no disk
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--keys-file", dir.string()}, "it is a folder"},
        {{"--keys-file", file("none.txt")}, "No such file"},
        {{"--keys-file", file("big.txt")}, "longer than 64 MB"},
        {{"--keys-file", "/dev/zero"}, "longer than 64 MB"},
        {{"--keys-file", file("keys.txt"), "--state", file("keys.txt")}, "the same file"},
        {{"--state", file("s.json"), "--transcript", file("sub/../s.json")}, "the same file"},
        {{"--tones", file("link"), "--screenshot", file("out.txt")}, "the same file"},
        {{"--keys", "{shot " + file("a.png") + "}x", "--screenshot", file("sub/../a.png")}, "the same file"},
        {{"--state", "./kivo_same.json", "--tones", "kivo_same.json"}, "the same file"},
    };
    // Taken after the set-up files exist, so that any difference later comes from a run.
    const std::vector<std::string> before = filesIn(dir);
    for (Case& c : cases) {
        // Puts the option under test at index 1, which the failure messages print.
        c.args.insert(c.args.begin(), "--headless");
        RunRecord rec;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.args, drawingGame, rec), 2) << c.args[1];
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("probe: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(rec.calls, 0);
        EXPECT_EQ(filesIn(dir), before) << c.args[1];
        // Relative names land in the working folder, which filesIn(dir) does not cover.
        EXPECT_FALSE(fs::exists("kivo_same.json"));
    }
    EXPECT_EQ(slurp(dir / "keys.txt"), "x");
    EXPECT_EQ(slurp(dir / "out.txt"), "kept");
    // A device may take several outputs, and one {shot} file several pictures.
    RunRecord rec;
    // Two keys, two pictures to one name: the run is accepted and ends with 3 when the script is
    // used up.
    EXPECT_EQ(run({"--headless", "--keys", "{shot " + file("a.png") + "}x{shot " + file("a.png") + "}y",
                   "--transcript", "/dev/null", "--tones", "/dev/null"},
                  drawingGame, rec),
              3);
    EXPECT_TRUE(fs::exists(dir / "a.png"));
}

// Three ways for a path to fail: its folder is missing, it is a folder, or its parent is a plain
// file. Each is tried for every kind of output, together with a good output that holds old text.
TEST_F(RunFixture, OutputsThatCannotBeWrittenAreRefusedAtTheStartLeavingTheOthersAlone) {
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "plain") << "a file";
    for (const std::string& path : {file("missing/out"), file("folder"), file("plain/out")}) {
        for (const char* option : {"--screenshot", "--transcript", "--tones", "--state", "{shot}"}) {
            // Written anew each round, so that emptying it in one round cannot show up in another.
            std::ofstream(dir / "old.txt") << "kept";
            // The good output must use a different option from the one under test, or the line
            // would be refused for giving an option twice.
            const char* other = std::string(option) == "--state" ? "--tones" : "--state";
            std::vector<std::string> args = {"--headless", other, file("old.txt"), "--keys", "x"};
            // A {shot} path travels inside the key script, so it replaces the value of --keys, the
            // last word.
            if (std::string(option) == "{shot}") {
                args.back() = "{shot " + path + "}x";
            } else {
                args.push_back(option);
                args.push_back(path);
            }
            RunRecord rec;
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(run(args, drawingGame, rec), 2) << option << " " << path;
            const std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.rfind("probe: cannot write " + path + ": ", 0), 0u) << err;
            EXPECT_EQ(rec.calls, 0);
            // Opening the good file for writing before the bad one was found would have emptied
            // it.
            EXPECT_EQ(slurp(dir / "old.txt"), "kept") << option << " " << path;
        }
    }
}

// Writes more than 4 KB into every output: a 5000-byte state line, 1000
// tone changes, 5000 characters of console and a screen of noise.
int largeOutputsGame(Platform& p, RunRecord&) {
    reportState(p, "\"" + std::string(5000, 'x') + "\"");
    // The tone is the same each time, yet each call adds its line: "0", a tab, "440" and a line
    // end are 6 bytes, 6000 in all.
    for (int i = 0; i < 1000; ++i) tone(p, 440);
    conWrite(p.console, std::string(5000, 'x'));
    enterGraphics(p);
    // Noise, so that PNG compression cannot bring the picture under 4 KB. The 32-bit product wraps
    // around by rule, and the top four bits give a colour from 0 to 15.
    uint32_t r = 1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) putPixel(p.screen, x, y, static_cast<int>((r = r * 1103515245 + 12345) >> 28));
    return 0;
}

// Files cannot grow past 4 KB while it lives (a full disk, as far as the
// program can tell).
struct SmallFileLimit {
    rlimit saved{};
    void (*savedHandler)(int);
    // SIGXFSZ would kill the process at the first write past the limit; when it is ignored, the
    // write fails with an error instead. Only the soft limit is lowered, because a process without
    // privileges can raise that again but not the hard one.
    SmallFileLimit() {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit goes back up before the old signal handling returns.
    ~SmallFileLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

// One output at a time, so the message must name that very file. The second run, without the
// limit, shows that the failure came from the limit, and the size over 4096 shows that the limit
// was really in the way.
TEST_F(RunFixture, AWriteThatFailsDuringTheRunIsReportedAndGivesFive) {
    for (const char* option : {"--state", "--tones", "--transcript", "--screenshot"}) {
        RunRecord rec;
        const std::string out = file("out");
        int code = 0;
        ::testing::internal::CaptureStderr();
        {
            // The inner block lifts the limit before the checks, whose own output must not be cut
            // short.
            SmallFileLimit limit;
            code = run({"--headless", option, out}, largeOutputsGame, rec);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 5) << option;
        EXPECT_EQ(err.rfind("probe: cannot write " + out + ": ", 0), 0u) << option << ": " << err;
        // Without the limit the same run succeeds.
        EXPECT_EQ(run({"--headless", option, out}, largeOutputsGame, rec), 0) << option;
        EXPECT_GT(fs::file_size(out), 4096u) << option;
    }
}

// Plays a tone, writes a line and waits a second, for ever.
int endlessGame(Platform& p, RunRecord& rec) {
    reportState(p, "{}");
    // The count goes up after the delay returns, so a round that the clock limit breaks off is not
    // counted.
    for (;; ++rec.calls) {
        tone(p, 440);
        // 9999 letters and a line end make 10000 bytes a round, and the letter changes so that
        // lost or swapped pieces show.
        conWriteLn(p.console, std::string(9999, 'a' + rec.calls % 26));
        delayMs(p, 1000);
    }
}

// Rounds start at 0, 1000 and so on to 10000. The delay of the eleventh would end at 11000, past
// 10500, so there are eleven tones and lines but ten finished rounds.
TEST_F(RunFixture, TheVirtualClockLimitEndsTheRunWithFourWritingEveryOutput) {
    RunRecord rec;
    EXPECT_EQ(run({"--headless", "--max-virtual-ms=10500", "--tones", file("tones.txt"), "--state",
                   file("state.json"), "--transcript", file("t.txt"), "--screenshot", file("s.png")},
                  endlessGame, rec),
              4);
    EXPECT_EQ(rec.calls, 10);
    std::string tones;
    for (int s = 0; s <= 10; ++s) tones += std::to_string(s * 1000) + "\t440\n";
    EXPECT_EQ(slurp(dir / "tones.txt"), tones);
    EXPECT_EQ(slurp(dir / "state.json"), "{}\n");
    const std::string t = slurp(dir / "t.txt");  // written in pieces as it grows
    ASSERT_EQ(t.size(), 11u * 10000);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(t.substr(i * 10000u, 10000), std::string(9999, 'a' + i) + "\n");
    Png shot;
    EXPECT_TRUE(readPng(dir / "s.png", shot));

    // By default a day: a delay or a key may reach it, not pass it.
    Game hours = [](Platform& p, RunRecord& r) -> int {
        // Twenty-four hours reach the limit of 86400000 ms exactly and are allowed; the
        // twenty-fifth delay ends the run.
        for (;; ++r.calls) delayMs(p, 3600 * 1000);
    };
    RunRecord day;
    EXPECT_EQ(run({"--headless"}, hours, day), 4);
    EXPECT_EQ(day.calls, 24);
    // 'x' arrives exactly at the limit and is read. 'y' would come 1 ms later, so the second read
    // ends the run with 4, not with the 3 of a used-up script.
    Game keys = [](Platform& p, RunRecord& r) -> int {
        for (;; ++r.calls) readKey(p);
    };
    RunRecord typed;
    EXPECT_EQ(run({"--headless", "--keys", "{wait 86400000}x{wait 1}y"}, keys, typed), 4);
    EXPECT_EQ(typed.calls, 1);
}

// The line end that an editor leaves at the end of the file must not become a key. {enter} arrives
// as '\r', and the echo passes it to the transcript unchanged.
TEST_F(RunFixture, KeysComeFromAFileWithoutItsLastLineEnd) {
    std::ofstream(dir / "keys.txt") << "ab{enter}\n";
    Game echo = [](Platform& p, RunRecord&) -> int {
        for (;;) conPutChar(p.console, static_cast<char>(readKey(p)));
    };
    RunRecord rec;
    EXPECT_EQ(run({"--headless", "--keys-file", file("keys.txt"), "--transcript", file("t.txt")}, echo, rec), 3);
    EXPECT_EQ(slurp(dir / "t.txt"), "ab\r");
}

}  // namespace
}  // namespace kivo
