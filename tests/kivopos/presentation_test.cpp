// How KIVOPOS's real moves appear: captures sparkle 360 times, the computer's
// quiet moves are never animated, and pieces are drawn by KIVOPOS's codes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/display/display.h"
#include "core/engine/engine.h"
#include "programs/common/programs.h"
#include "tests/kivopos/board_fixture.h"
#include "tests/support/fake_platform.h"

namespace kivo {
namespace {

using testing::mv;
using testing::setUp;

struct ScreenFixture {
    testing::FakeHost host;
    std::unique_ptr<Platform> platform = testing::makeFakePlatform(host);
    GameState g;

    explicit ScreenFixture(testing::Placement pieces) {
        setUp(g, pieces);
        g.platform = platform.get();
        g.showMoveHook = &showMove;
        enterGraphics(*platform);
        setTextMagnification(platform->screen, 2);
        drawBoard(g, g.position);
        host.tones.clear();
    }
    int sparkleTones() const {
        int n = 0;
        for (const auto& [ms, hz] : host.tones) n += hz != 0;
        return n;
    }
};

TEST(KivoposPresentation, CapturesSparkle360TimesAndComputerMovesAreNotAnimated) {
    struct Case {
        const char* from;
        const char* to;
        bool computersMove;
        int sparkles;
    } cases[] = {
        {"d1", "d5", true, 360},   // the computer takes
        {"d1", "d5", false, 360},  // the human takes
        {"d1", "d3", true, 0},     // a quiet computer move
    };
    for (const Case& c : cases) {
        ScreenFixture s({{"d1", 900}, {"d5", -500}, {"e1", 20000}, {"h8", -20000}});
        s.g.settings.soundOn = true;
        s.g.sideToMove = true;
        s.g.humanSide = !c.computersMove;
        const long long start = s.host.nowMs;
        applyMove(s.g, s.g.position, mv(c.from, c.to), -1);
        EXPECT_EQ(s.sparkleTones(), c.sparkles) << c.to << c.computersMove;
        EXPECT_EQ(s.host.nowMs, start) << "no animation waits";

        // The board drawn afresh shows the same picture as the move left.
        const Screen after = s.platform->screen;
        drawBoard(s.g, s.g.position);
        EXPECT_EQ(0, std::memcmp(after.pixels, s.platform->screen.pixels, sizeof after.pixels))
            << c.to << c.computersMove;
    }
}

TEST(KivoposPresentation, KnightAndBishopLookAsInKivo) {
    // KIVOPOS's knight 300 and bishop 305 look like KIVO's knight 301 and
    // bishop 300.
    ScreenFixture pos({{"c3", 300}, {"f3", 305}, {"c6", -300}, {"f6", -305}});
    ScreenFixture kivo({});
    kivo.g.rules = &kivoRules();
    drawBoard(kivo.g, kivo.g.position);
    drawPiece(kivo.g, 3, 3, 301);
    drawPiece(kivo.g, 6, 3, 300);
    drawPiece(kivo.g, 3, 6, -301);
    drawPiece(kivo.g, 6, 6, -300);
    EXPECT_EQ(0, std::memcmp(pos.platform->screen.pixels, kivo.platform->screen.pixels,
                             sizeof pos.platform->screen.pixels));
}

}  // namespace
}  // namespace kivo
