// The position setup dialog as the user sees it on the console: every prompt,
// echo and line end, the tone for a wrong square, and the position, side to
// move and mode it leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "programs/common/programs.h"
#include "tests/kivopos/board_fixture.h"
#include "tests/support/fake_platform.h"

namespace kivo {
namespace {

using testing::sq;

struct DialogFixture {
    testing::FakeHost host;
    std::unique_ptr<Platform> platform = testing::makeFakePlatform(host);
    GameState g;

    explicit DialogFixture(std::string_view keys) {
        initGameState(g, kivoposRules(), platform.get());
        platform->console.recordTranscript = true;
        testing::pushKeys(host.keys, keys);
    }
    void run() { kivopos::askSetupPosition(g, g.startPosition); }
    const std::string& transcript() const { return platform->console.transcript; }
    i16 at(const char* name) const {
        const Square s = sq(name);
        return g.startPosition.at(s.file, s.rank);
    }
    int pieces() const {
        int n = 0;
        for (const auto& file : g.startPosition.squares)
            for (i16 code : file) n += code != 0;
        return n;
    }
};

// The two kings and every count 0, in the dialog's order.
constexpr const char* BareKings = "e100000e800000";

std::string countQuestion(const char* colour, const char* kind, char answer) {
    return std::string("\n\nHow many ") + colour + " " + kind + " (0-9) >" + answer;
}

TEST(KivoposSetupDialog, AWholeDialogAsTyped) {
    DialogFixture d(
        "i1e1"      // a wrong square, then the White king
        "x0"        // a wrong count key, then no queens
        "2a0a1h1"   // two rooks, the first square wrong once
        "1c1"       // a bishop
        "1b1"       // a knight
        "0"         // no pawns
        "e8" "000"  // the Black king, no queens, rooks or bishops
        "1g8"       // a knight
        "2h2d1"     // two pawns, one on Black's last rank
        "n" "a" "x");
    d.g.settings.soundOn = false;  // the bad-square tone sounds all the same
    d.run();

    const std::string expected =
        "\n\nWhite King's square >i1"
        "\n\nWhite King's square >e1" +
        countQuestion("White", "Queens", 'x') + countQuestion("White", "Queens", '0') +
        countQuestion("White", "Rooks", '2') +
        "\nSquare 1 >a0"
        "\nSquare 1 >a1"
        "\nSquare 2 >h1" +
        countQuestion("White", "Bishops", '1') + "\nSquare 1 >c1" +
        countQuestion("White", "Knights", '1') + "\nSquare 1 >b1" +
        countQuestion("White", "Pawns", '0') +
        "\n\nBlack King's square >e8" +
        countQuestion("Black", "Queens", '0') + countQuestion("Black", "Rooks", '0') +
        countQuestion("Black", "Bishops", '0') + countQuestion("Black", "Knights", '1') +
        "\nSquare 1 >g8" + countQuestion("Black", "pawns", '2') +
        "\nSquare 1 >h2"
        "\nSquare 2 >d1"
        "\nWhite begins ? (Y/N) >"
        "\nSelect: N = normal, A = autoplay, 2 = 2 players >\n"
        "\n\nDo you want sound? (Y/N) >";
    EXPECT_EQ(d.transcript(), expected);

    // Two wrong squares, two tones of 500 Hz for 700 ms; none for the count key.
    ASSERT_EQ(d.host.tones.size(), 4u);
    for (int i : {0, 2}) {
        EXPECT_EQ(d.host.tones[i].second, 500);
        EXPECT_EQ(d.host.tones[i + 1].second, 0);
        EXPECT_EQ(d.host.tones[i + 1].first - d.host.tones[i].first, 700);
    }

    EXPECT_EQ(d.pieces(), 9);
    EXPECT_EQ(d.at("e1"), 20000);
    EXPECT_EQ(d.at("a1"), 500);
    EXPECT_EQ(d.at("h1"), 500);
    EXPECT_EQ(d.at("c1"), 305);
    EXPECT_EQ(d.at("b1"), 300);
    EXPECT_EQ(d.at("e8"), -20000);
    EXPECT_EQ(d.at("g8"), -300);
    EXPECT_EQ(d.at("h2"), -100);
    EXPECT_EQ(d.at("d1"), -100);
    EXPECT_EQ(d.g.startPosition.score, 0);  // whatever the material
    EXPECT_EQ(d.g.startWhiteKing, sq("e1"));
    EXPECT_EQ(d.g.startBlackKing, sq("e8"));

    // "n": Black begins; autoplay: the keyboard's side is White, so the
    // computer moves first; any key but n means sound.
    EXPECT_FALSE(d.g.sideToMove);
    EXPECT_TRUE(d.g.settings.chosenHumanSide);
    EXPECT_TRUE(d.g.settings.bothSidesSame);
    EXPECT_TRUE(d.g.settings.soundOn);
}

TEST(KivoposSetupDialog, EveryMalformedSquareIsAskedAgainWithATone) {
    for (const char* bad : {"E1", "i1", "a0", "a9", "`1", "h:"}) {
        DialogFixture d(std::string(bad) + BareKings + "yyyy");
        d.run();
        EXPECT_EQ(d.transcript().rfind("\n\nWhite King's square >" + std::string(bad) +
                                           "\n\nWhite King's square >e1",
                                       0),
                  0u)
            << bad;
        ASSERT_EQ(d.host.tones.size(), 2u) << bad;
        EXPECT_EQ(d.host.tones[0].second, 500);
        EXPECT_EQ(d.host.tones[1].first - d.host.tones[0].first, 700);
        EXPECT_EQ(d.pieces(), 2) << bad;
    }
}

TEST(KivoposSetupDialog, ControlKeysAreNotEchoed) {
    // Enter and an arrow key (a zero byte and "H") make a wrong square; only
    // the printable key shows.
    DialogFixture d(std::string("\r") + std::string(1, '\0') + "Hx" + BareKings + "yyyy");
    d.run();
    EXPECT_EQ(d.transcript().rfind("\n\nWhite King's square >"
                                   "\n\nWhite King's square >Hx"
                                   "\n\nWhite King's square >e1",
                                   0),
              0u);
    EXPECT_EQ(d.transcript().find('\0'), std::string::npos);
    EXPECT_EQ(d.host.tones.size(), 4u);  // two wrong pairs
}

TEST(KivoposSetupDialog, LaterPiecesReplaceEarlierOnesOnAFreshBoard) {
    DialogFixture d("e1" "0" "2a1a1" "0" "1e1" "0" "e8" "0000" "1e8" "yyyy");
    d.g.startPosition.at(4, 4) = 900;  // left from an earlier setting
    d.run();
    EXPECT_EQ(d.pieces(), 3);
    EXPECT_EQ(d.at("a1"), 500);      // two rooks on a1 leave one
    EXPECT_EQ(d.at("e1"), 300);      // a knight on the king's square: no White king
    EXPECT_EQ(d.at("e8"), -100);     // a pawn over the Black king
    EXPECT_EQ(d.g.startWhiteKing, sq("e1"));
    EXPECT_EQ(d.g.startBlackKing, sq("e8"));
}

TEST(KivoposSetupDialog, TheClosingQuestionsSetSideModeColourAndSound) {
    struct Case {
        const char* keys;  // side to move, mode, [colour], sound
        bool sideToMove, chosenHumanSide, bothSidesSame, soundOn, colourAsked;
    } cases[] = {
        {"yxyn", true, true, false, false, true},  // normal, human White
        {"NA" "\r", false, true, true, true, false},   // Black begins, autoplay: computer is Black
        {"N2y", false, false, true, true, false},  // Black begins, two players
        {"nn\rN", false, true, false, false, true}, // normal, Enter at the colour: White
        {"Ya" "N", true, false, true, false, false},  // White begins, autoplay
        {"\rnnx", true, false, false, true, true},  // normal, the human plays Black
    };
    for (const Case& c : cases) {
        DialogFixture d(std::string(BareKings) + c.keys);
        d.run();
        EXPECT_EQ(d.g.sideToMove, c.sideToMove) << c.keys;
        EXPECT_EQ(d.g.settings.chosenHumanSide, c.chosenHumanSide) << c.keys;
        EXPECT_EQ(d.g.settings.bothSidesSame, c.bothSidesSame) << c.keys;
        EXPECT_EQ(d.g.settings.soundOn, c.soundOn) << c.keys;
        const std::string colour = "\n\nYour color is white? (Y/N) >\n\nDo you want sound";
        EXPECT_EQ(d.transcript().find(colour) != std::string::npos, c.colourAsked) << c.keys;
        EXPECT_TRUE(d.host.keys.empty()) << c.keys;
    }
}

}  // namespace
}  // namespace kivo
