#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/headless.h"
#include "platform/hosts/picture.h"

namespace kivo {
namespace {

namespace fs = std::filesystem;

std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

bool parse(std::vector<std::string> args, HostOptions& out, std::string& error) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv = argvOf(args);
    return parseHostOptions(static_cast<int>(args.size()), argv.data(), out, error);
}

struct HeadlessFixture : ::testing::Test {
    std::unique_ptr<Platform> p = std::make_unique<Platform>();
    HeadlessHost host;

    void start(std::vector<std::string> args) {
        HostOptions options;
        std::string error;
        ASSERT_TRUE(parse(args, options, error)) << error;
        ASSERT_TRUE(startHeadless(*p, host, options, error)) << error;
    }
    long long now() const { return host.nowMs; }
};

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

TEST(HostOptions, BadCommandLinesAreRejected) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--headless", "--seed"},
        {"--headless", "--seed", "x"},
        {"--headless", "--seed", "-1"},
        {"--headless", "--seed", "4294967296"},
        {"--headless", "--clock", "24:00:00"},
        {"--headless", "--clock", "1:02:03"},
        {"--headless", "--clock", "12:60:00"},
        {"--headless", "--keys", "{nope}"},
        {"--headless", "--keys", "abc{enter"},
        {"--keys", "abc"},  // headless only
        {"--screenshot", "x.png"},
        {"--headless", "--keys", "a", "--keys-file", "k.txt"},
        {"--headless", "--keys-file", "no/such/file"},
        {"--headless", "--state", ""},
        {"headless"},
        {"--threads", "0"},
        {"--threads", "65"},
        {"--threads", "two"},
        {"--hash-mb", "-1"},
        {"--hash-mb", "4097"},
    };
    for (const auto& args : bad) {
        HostOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
    }
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--seed", "17"}, o, error)) << error;  // a seeded window run
    EXPECT_TRUE(o.hasSeed && !o.headless && o.seed == 17);
    ASSERT_TRUE(parse({"--threads", "3", "--hash-mb", "0"}, o, error)) << error;  // window runs too
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.hashMb, 0);
}

// --- Whole runs through runHosted ---------------------------------------

struct RunRecord {
    int calls = 0;
    bool hasSeed = false;
    uint32_t seed = 0;
    int threads = 0, tableMb = -1;
    int result = 0;
    bool throwOne = false;
};

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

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

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("kivo_headless_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::string file(const char* name) const { return (dir / name).string(); }
    int run(std::vector<std::string> args, GameMain game, RunRecord& rec) {
        args.insert(args.begin(), "probe");
        std::vector<char*> argv = argvOf(args);
        return runHosted(static_cast<int>(args.size()), argv.data(), "probe", game, &rec);
    }
};

// Writes on the console, shows it, then draws in graphics and reads keys
// until the script runs out.
int drawingGame(Platform& p, const void* user) {
    RunRecord& rec = *static_cast<RunRecord*>(const_cast<void*>(user));
    ++rec.calls;
    rec.hasSeed = p.hasSeed;
    rec.seed = p.seed;
    rec.threads = p.searchThreads;
    rec.tableMb = p.searchTableMb;
    conSetColour(p.console, 14);
    conWriteLn(p.console, "AB");
    conClear(p.console);
    conWrite(p.console, "Hi");
    toneOn(p, 440);
    delayMs(p, 250);
    toneOff(p);
    reportState(p, "{\"n\":1}");
    readKey(p);  // {shot} of the console
    if (rec.throwOne) throw ExitRequest{1};
    enterGraphics(p);
    setColour(p.screen, 12);
    drawLine(p.screen, 0, 0, 639, 0);
    putPixel(p.screen, 639, 479, 9);
    toneOn(p, 1000);
    reportState(p, "{\"n\":2}");
    for (;;) readKey(p);
}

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
    EXPECT_EQ(slurp(dir / "t.txt"), "AB\n\fHi");
    EXPECT_EQ(slurp(dir / "tones.txt"), "0\t440\n250\t0\n250\t1000\n");
    EXPECT_EQ(slurp(dir / "state.json"), "{\"n\":1}\n{\"n\":2}\n");
}

TEST_F(RunFixture, ResultsAndExitRequestsBecomeTheExitCode) {
    RunRecord rec;
    rec.throwOne = true;
    EXPECT_EQ(run({"--headless", "--keys", "x", "--screenshot", file("s.png")}, drawingGame, rec), 1);
    Png shot;
    ASSERT_TRUE(readPng(dir / "s.png", shot));  // the console: graphics never started
    EXPECT_EQ(shot.height, 400);
    GameMain returnsSeven = [](Platform&, const void*) { return 7; };
    EXPECT_EQ(run({"--headless"}, returnsSeven, rec), 7);
    // A {shot} with no key after it is written at exit.
    EXPECT_EQ(run({"--headless", "--keys", "{shot " + file("late.png") + "}"}, returnsSeven, rec), 7);
    EXPECT_TRUE(fs::exists(dir / "late.png"));
    // So is one whose key the program never read.
    EXPECT_EQ(run({"--headless", "--keys", "{shot " + file("unread.png") + "}x"}, returnsSeven, rec), 7);
    EXPECT_TRUE(fs::exists(dir / "unread.png"));
}

TEST_F(RunFixture, ABadCommandLineGivesTwoAndUsageWithoutRunningTheGame) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--frobnicate"},
                                          {"--headless", "--keys", "{enter"},
                                          {"--headless", "--clock", "noon"}}) {
        RunRecord rec;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(args, drawingGame, rec), 2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("usage: probe"), std::string::npos) << err;
        EXPECT_EQ(rec.calls, 0);
    }
}

TEST_F(RunFixture, KeysComeFromAFileWithoutItsLastLineEnd) {
    std::ofstream(dir / "keys.txt") << "ab{enter}\n";
    GameMain echo = [](Platform& p, const void*) -> int {
        for (;;) conPutChar(p.console, static_cast<char>(readKey(p)));
    };
    RunRecord rec;
    EXPECT_EQ(run({"--headless", "--keys-file", file("keys.txt"), "--transcript", file("t.txt")}, echo, rec), 3);
    EXPECT_EQ(slurp(dir / "t.txt"), "ab\r");
}

}  // namespace
}  // namespace kivo
