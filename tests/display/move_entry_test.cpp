/*
 * Covers the way a keyboard move enters the game: the screening of its shape, the cursor loop that
 * picks two squares, and the promotion prompt. Screening cases set up a nearly empty board and
 * compare the verdict under several rule sets. Entry tests queue their keys first and then run the
 * entry in one call; if the keys run out, an ExitRequest ends it and the test reads the state and
 * screen as they were at that moment. The cursor starts on the destination of g.lastMove, so tests
 * set that field before the keys. A plain board update stands in for the engine's applyMove.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/interaction/interaction.h"
#include "core/sound/sound.h"
#include "programs/common/programs.h"
#include "tests/support/fixture.h"

namespace kivo {
namespace {

using namespace std::literals;
using testing::countColour;
using testing::mv;
using testing::pushArrow;
using testing::pushKeys;
using testing::DisplaySeed;
using testing::GameRig;
using testing::sq;

// --- screening

struct Verdicts {
    int kivo, talmiro, zorvik;  // 1 admitted, 0 refused, -1 not asked
};

// The piece stands on the from-square and the target on the to-square, with 0 for an empty one;
// humanWhite is the side at the keyboard.
struct ScreenCase {
    const char* name;
    bool humanWhite;
    i16 piece, target;
    Move move;
    Verdicts verdict;
};

// Takes file before rank, while Move stores rank before file: raw(1, 0, 1, 3) becomes {0, 1, 3,
// 1}. It can build squares off the board, such as rank 0 or 9.
Move raw(int fromFile, int fromRank, int toFile, int toRank) {
    return Move{wrap16(fromRank), wrap16(fromFile), wrap16(toRank), wrap16(toFile)};
}

bool admitted(const VariantRules& rules, const ScreenCase& c) {
    GameState g;
    // Screening works on the state and position alone, so no platform is attached.
    initGameState(g, rules, nullptr);
    g.humanSide = c.humanWhite;
    Position p{};
    const Move m = c.move;
    const int n = rules.boardSide;
    // Some cases lie off the board on purpose; their squares must not be used as an index into the
    // position.
    if (m.fromFile >= 1 && m.fromFile <= n && m.fromRank >= 1 && m.fromRank <= n)
        p.at(m.fromFile, m.fromRank) = c.piece;
    // When both squares are the same, the target is left out. Otherwise its 0 would erase the
    // piece and the case would test an empty from-square instead.
    if (m.toFile >= 1 && m.toFile <= n && m.toRank >= 1 && m.toRank <= n &&
        !(m.toFile == m.fromFile && m.toRank == m.fromRank))
        p.at(m.toFile, m.toRank) = c.target;
    return moveAdmitted(g, p, m);
}

// An admitted move need not be legal: a pawn may go backwards or diagonally onto an empty square
// here. Board size matters too. The double step back from rank 5 passes on TALMIRO's six ranks,
// where 5 is the last but one, and fails on eight ranks, where that is rank 7. ZORVIK refuses
// every double step listed.
TEST(Screening, RefusesByTheShapeOfTheMoveOnly) {
    const ScreenCase cases[] = {
        // 1: coordinates on the board
        {"rank 0", true, 500, 0, raw(1, 0, 1, 3), {0, 0, 0}},
        {"rank 9", true, 500, 0, raw(1, 1, 1, 9), {0, -1, -1}},
        {"file 7", true, 500, 0, mv("a1g1"), {1, 0, 0}},
        {"file 0", true, 500, 0, raw(1, 1, 0, 1), {0, 0, 0}},
        // 2, 3, 4: a piece of the keyboard's side that moves
        {"empty from-square", true, 0, 0, mv("c3c4"), {0, 0, 0}},
        {"same square", true, 500, 0, mv("a1a1"), {0, 0, 0}},
        {"white moves black", true, -500, 0, mv("a1a3"), {0, 0, 0}},
        {"black moves white", false, 500, 0, mv("a1a3"), {0, 0, 0}},
        {"black moves black", false, -500, 0, mv("a1a3"), {1, 1, 1}},
        // 5: onto one's own piece
        {"white takes white", true, 500, 100, mv("a1a2"), {0, 0, 1}},
        {"black takes black", false, -301, -100, mv("b1c3"), {0, 0, 1}},
        {"white takes black", true, 500, -100, mv("a1a5"), {1, 1, 1}},
        // 6: bishop
        {"bishop diagonal", true, 300, 0, mv("c1e3"), {1, 1, 1}},
        {"bishop long diagonal back", true, 300, -100, mv("f6b2"), {1, 1, 1}},
        {"bishop straight", true, 300, 0, mv("c1c3"), {0, 0, 0}},
        // 7: rook
        {"rook file", true, 500, 0, mv("a1a5"), {1, 1, 1}},
        {"rook rank", true, 500, 0, mv("a3f3"), {1, 1, 1}},
        {"rook diagonal", true, 500, 0, mv("a1b2"), {0, 0, 0}},
        // 8: knight: any change of square colour
        {"knight jump", true, 301, 0, mv("b1c3"), {1, 1, 1}},
        {"knight one up", true, 301, 0, mv("b1b2"), {1, 1, 1}},
        {"knight three files", true, 301, 0, mv("b1e1"), {1, 1, 1}},
        {"knight same colour", true, 301, 0, mv("b1d3"), {0, 0, 0}},
        {"knight two up", true, 301, 0, mv("b1b3"), {0, 0, 0}},
        // 9: queen
        {"queen diagonal", true, 900, 0, mv("c1f4"), {1, 1, 1}},
        {"queen file", true, 900, 0, mv("c1c6"), {1, 1, 1}},
        {"queen crooked", true, 900, 0, mv("c1d3"), {0, 0, 0}},
        // 10: king
        {"king step", true, 20000, 0, mv("d1e2"), {1, 1, 1}},
        {"king two files", true, 20000, 0, mv("e1c1"), {1, 1, 1}},
        {"king three files", true, 20000, 0, mv("d1a1"), {0, 0, 1}},
        {"king onto own rook", true, 20000, 500, mv("d1a1"), {0, 0, 1}},
        {"king two files up a rank", true, 20000, 0, mv("c3e4"), {1, 1, 1}},
        {"king two ranks", true, 20000, 0, mv("e1e3"), {0, 0, 0}},
        // 11: pawn
        {"pawn step", true, 100, 0, mv("e2e3"), {1, 1, 1}},
        {"pawn double step", true, 100, 0, mv("b2b4"), {1, 1, 0}},
        {"pawn backwards", true, 100, 0, mv("e4e3"), {1, 1, 1}},
        {"pawn double from rank 3", true, 100, 0, mv("e3e5"), {0, 0, 0}},
        {"pawn double from rank 4", true, 100, 0, mv("e4e6"), {0, 0, 0}},
        {"pawn double back from rank 5", true, 100, 0, mv("e5e3"), {0, 1, 0}},
        {"pawn double back from rank 6", true, 100, 0, mv("e6e4"), {0, 1, 0}},
        {"pawn double from rank 7", true, 100, 0, mv("e7e5"), {1, -1, -1}},
        {"black pawn double", false, -100, 0, mv("d7d5"), {1, -1, -1}},
        {"pawn diagonal onto empty", true, 100, 0, mv("e2f3"), {1, 1, 1}},
        {"pawn straight onto enemy", true, 100, -500, mv("e2e3"), {1, 1, 1}},
        {"pawn two files", true, 100, 0, mv("c2e3"), {0, 0, 0}},
        {"pawn sideways", true, 100, 0, mv("e2f2"), {0, 0, 0}},
        {"pawn three ranks", true, 100, 0, mv("c2c5"), {0, 0, 0}},
    };
    for (const ScreenCase& c : cases) {
        // Pairs each rule set with its own verdict, so one row serves three programs.
        const struct {
            const VariantRules* rules;
            int expected;
        } columns[] = {{&kivoRules(), c.verdict.kivo},
                       {&talmiroRules(), c.verdict.talmiro},
                       {&zorvikRules(), c.verdict.zorvik}};
        for (const auto& col : columns) {
            if (col.expected < 0) continue;
            EXPECT_EQ(admitted(*col.rules, c), col.expected == 1)
                << c.name << " in " << col.rules->programName;
        }
    }
}

// Under these rules 300 is held to the knight's change of square colour and 305 to the bishop's
// diagonal. 301 belongs to no piece here, so no shape test stops it.
TEST(Screening, SetupProgramTellsBishopAndKnightByItsCodes) {
    const ScreenCase cases[] = {
        {"knight 300 changes colour", true, 300, 0, mv("b1b2"), {1, -1, -1}},
        {"knight 300 on a diagonal", true, 300, 0, mv("c1e3"), {0, -1, -1}},
        {"bishop 305 diagonal", true, 305, 0, mv("c1e3"), {1, -1, -1}},
        {"bishop 305 straight", true, 305, 0, mv("c1c2"), {0, -1, -1}},
        {"301 moves anywhere", true, 301, 0, mv("c1c3"), {1, -1, -1}},
    };
    // The first verdict column holds the setup program's answer here; the other two are not read.
    for (const ScreenCase& c : cases)
        EXPECT_EQ(admitted(kivoposRules(), c), c.verdict.kivo == 1) << c.name;
}

// --- the cursor

// Records the move on the board only, so that move entry can be tested
// without the engine's terms.
void moveOnBoard(GameState&, Position& p, Move m, i16) {
    // The copy has to come before the from-square is cleared, or the piece would be lost.
    p.at(m.toFile, m.toRank) = p.at(m.fromFile, m.fromRank);
    p.at(m.fromFile, m.fromRank) = 0;
}

// A rig with an empty board and silent entry. Pieces that a test adds to g.position afterwards are
// not on the screen until something paints them.
struct EntryRig : GameRig {
    explicit EntryRig(const VariantRules& r) : GameRig(r, DisplaySeed) {
        // The rig has its own copy of the rules, so replacing the hook leaves the shared table
        // unchanged for other tests.
        rules.applyMove = moveOnBoard;
        g.position = Position{};
        g.settings.soundOn = false;
        drawBoard(g, g.position);
    }
    // Runs the entry until it returns or the keys run out; true if it returned.
    bool enter() {
        try {
            enterHumanMove(g);
            return true;
        } catch (const ExitRequest&) {
            // The keys ran out in the middle of the entry; the cursor and marks stay on the screen
            // for the test to inspect.
            return false;
        }
    }
    // The square that shows the yellow cursor frame, if exactly one does.
    Square cursor() {
        Square found{};
        int frames = 0;
        const int n = rules.boardSide;
        for (int f = 1; f <= n; ++f)
            for (int k = 1; k <= n; ++k) {
                const Point c = testing::cornerOf(rules, f, k);
                // The outline of a 50 by 50 square has 4 * 49 = 196 pixels.
                if (countColour(screen(), c.x, c.y, c.x + 49, c.y + 49, 14) == 196) {
                    found = Square{wrap16(f), wrap16(k)};
                    ++frames;
                }
            }
        // The count over the whole screen rules out yellow anywhere else. Without exactly one
        // frame the result is file 0, rank 0, which equals no real square.
        return frames == 1 && countColour(screen(), 14) == 196 ? found : Square{};
    }
};

// H moves up, P down, K left and M right. In the mixed case from d2, HH leads to d4 and M to e4,
// while x and a small h do nothing. PPPP from c3 on six ranks goes c2, c1, c6, c5.
TEST(MoveEntry, CursorMovesByArrowsAndLettersAndWrapsAtTheBoardsEdge) {
    struct Case {
        const VariantRules* rules;
        const char* start;
        const char* keys;  // H, P, K, M sent as arrows and as typed letters
        const char* expected;
    } cases[] = {
        {&kivoRules(), "h8", "H", "h1"},     {&kivoRules(), "a1", "P", "a8"},
        {&kivoRules(), "a1", "K", "h1"},     {&kivoRules(), "h1", "M", "a1"},
        {&kivoRules(), "d2", "HHMxh", "e4"},
        {&talmiroRules(), "f6", "H", "f1"},  {&talmiroRules(), "a1", "P", "a6"},
        {&talmiroRules(), "a1", "K", "f1"},  {&zorvikRules(), "f1", "M", "a1"},
        {&zorvikRules(), "c3", "PPPP", "c5"},
    };
    for (const Case& c : cases) {
        for (bool arrows : {true, false}) {
            EntryRig r(*c.rules);
            // Only the destination matters here: it is where the cursor starts.
            r.g.lastMove = mv(std::string("a1") + c.start);
            for (const char* k = c.keys; *k; ++k) {
                // Only capitals have an arrow form; x and the small h go in as plain keys in both
                // runs.
                if (arrows && *k >= 'A' && *k <= 'Z') {
                    pushArrow(r.host.keys, *k);
                } else {
                    r.host.keys.push_back(static_cast<unsigned char>(*k));
                }
            }
            // No square is ever confirmed, so the entry has to end by running out of keys.
            EXPECT_FALSE(r.enter());
            EXPECT_EQ(r.cursor(), sq(c.expected)) << c.keys << " from " << c.start;
            EXPECT_FALSE(r.g.gameOver);
        }
    }
}

TEST(MoveEntry, AcceptedMoveIsAppliedRecordedAndClearsTheMessageLine) {
    EntryRig r(kivoRules());
    r.g.position.at(5, 2) = 100;
    r.g.lastMove = mv("d7d5");
    r.g.texts.messageText = "YOU ARE LOST";
    drawText(r.g, {180, 410}, 3, r.g.texts.messageText);
    // From d5, three steps down reach d2 and one to the right reaches e2, the from-square.
    for (int i = 0; i < 3; ++i) pushArrow(r.host.keys, 'P');
    pushArrow(r.host.keys, 'M');
    pushKeys(r.host.keys, "\r");
    // ESC is an ordinary key while choosing the to-square
    pushKeys(r.host.keys, "\x1bHH\r");
    ASSERT_TRUE(r.enter());
    EXPECT_FALSE(r.g.gameOver);
    EXPECT_EQ(r.g.position.at(5, 4), 100);
    EXPECT_EQ(r.g.position.at(5, 2), 0);
    EXPECT_EQ(r.g.lastMove, mv("e2e4"));
    // Each square is written as file digit and rank digit: e2 is 52 and e4 is 54.
    EXPECT_EQ(r.g.gameRecord, "5254");
    EXPECT_EQ(countColour(r.screen(), 3), 0);   // message erased
    EXPECT_EQ(countColour(r.screen(), 14), 0);  // no cursor left
    EXPECT_TRUE(r.host.keys.empty());
}

TEST(MoveEntry, RefusedMoveStartsOverFromTheLastMovesDestination) {
    EntryRig r(kivoRules());
    r.g.position.at(5, 2) = 100;
    r.g.lastMove = mv("d7d2");
    // M goes from d2 to e2, Enter picks it up, HHH goes to e5 and the second Enter offers the
    // move.
    pushKeys(r.host.keys, "M\rHHH\r");  // e2-e5: three ranks
    EXPECT_FALSE(r.enter());
    // The cursor is back on d2, not on e2 where the refused move began.
    EXPECT_EQ(r.cursor(), sq("d2"));
    EXPECT_EQ(countColour(r.screen(), 10), 0);  // the from-square's mark is gone
    EXPECT_EQ(r.g.position.at(5, 2), 100);
    EXPECT_EQ(r.g.lastMove, mv("d7d2"));
    EXPECT_EQ(r.g.gameRecord, "");
}

TEST(MoveEntry, FromSquareIsMarkedWhileTheToSquareIsChosen) {
    EntryRig r(kivoRules());
    r.g.position.at(5, 2) = 100;
    r.g.lastMove = mv("d7d2");
    pushKeys(r.host.keys, "M\rH");
    EXPECT_FALSE(r.enter());
    EXPECT_EQ(r.cursor(), sq("e3"));
    const Point e2 = r.corner(sq("e2"));
    // The count leaves out the square's outer ring. The outline of the remaining 48 by 48 block
    // has 4 * 47 = 188 pixels.
    EXPECT_EQ(countColour(r.screen(), e2.x + 1, e2.y + 1, e2.x + 48, e2.y + 48, 10), 4 * 47);
}

TEST(MoveEntry, EscapeWhileChoosingTheFromSquareEndsTheGame) {
    for (const VariantRules* rules : {&kivoRules(), &kivoposRules()}) {
        EntryRig r(*rules);
        r.g.position.at(5, 2) = 100;
        r.g.lastMove = mv("d7d2");
        r.g.texts.messageText = "HA HA";
        drawText(r.g, {180, 410}, 3, r.g.texts.messageText);
        // The cursor has already moved to e2 when Escape comes, which shows that moving alone
        // commits nothing.
        pushKeys(r.host.keys, "M\x1b");
        // Escape makes the entry return normally; an ExitRequest would give false here.
        ASSERT_TRUE(r.enter());
        EXPECT_TRUE(r.g.gameOver);
        EXPECT_EQ(r.g.position.at(5, 2), 100);
        EXPECT_EQ(r.g.lastMove, mv("d7d2"));
        EXPECT_EQ(r.g.gameRecord, "");
        EXPECT_EQ(countColour(r.screen(), 14), 0);
        // the setup program has no message line and leaves that area alone
        EXPECT_EQ(countColour(r.screen(), 3) > 0, !rules->showMessageLine) << rules->programName;
    }
}

// Each confirmed square clicks when sound is on: four clicks for a refused
// move followed by an accepted one; silence with sound off.
TEST(MoveEntry, ConfirmedSquaresClickOnlyWithSoundOn) {
    for (bool sound : {true, false}) {
        EntryRig r(kivoRules());
        r.g.settings.soundOn = sound;
        r.g.position.at(5, 2) = 100;
        r.g.lastMove = mv("d7e2");
        // Both attempts start on e2, the last move's destination, so Enter alone picks the
        // from-square each time.
        pushKeys(r.host.keys, "\rHHH\r\rHH\r");  // e2-e5 refused, then e2-e4
        ASSERT_TRUE(r.enter());
        EXPECT_EQ(r.g.lastMove, mv("e2e4"));
        // The expected tones come from clickTone itself, so the test does not depend on how many
        // tones one click makes.
        GameRig clicks(kivoRules(), DisplaySeed);
        for (int i = 0; i < (sound ? 4 : 0); ++i) clickTone(clicks.g);
        EXPECT_EQ(r.host.tones.size(), clicks.host.tones.size()) << sound;
        // A failed size check does not stop the test, so the loop is bounded by both lists.
        // Pitches are compared, not times.
        for (size_t i = 0; i < r.host.tones.size() && i < clicks.host.tones.size(); ++i)
            EXPECT_EQ(r.host.tones[i].second, clicks.host.tones[i].second);
    }
}

TEST(MoveEntry, GameRecordStopsGrowingAt252Characters) {
    EntryRig r(kivoRules());
    r.g.position.at(1, 1) = 500;
    r.g.lastMove = mv("a1a1");
    // A move adds four characters: 248 + 4 = 252 still fits, and the next would make 256.
    r.g.gameRecord = std::string(248, '1');
    pushKeys(r.host.keys, "\rH\r");  // a1-a2
    ASSERT_TRUE(r.enter());
    EXPECT_EQ(r.g.gameRecord, std::string(248, '1') + "1112");
    pushKeys(r.host.keys, "\rH\r");  // a2-a3: played, not recorded
    ASSERT_TRUE(r.enter());
    EXPECT_EQ(r.g.position.at(1, 3), 500);
    EXPECT_EQ(r.g.lastMove, mv("a2a3"));
    EXPECT_EQ(r.g.gameRecord.size(), 252u);
}

// --- the promotion prompt

TEST(PromotionPrompt, WaitsForOneOfTheProgramsLettersInEitherCase) {
    struct Case {
        const VariantRules* rules;
        // A view carries its length, which keeps the zero byte in one of the cases; a plain C
        // string would end there.
        std::string_view keys;
        char answer;
    } cases[] = {
        {&kivoRules(), "q", 'Q'},        {&kivoRules(), "Q", 'Q'},
        {&kivoRules(), "x\r\0n"sv, 'N'}, {&kivoRules(), "b", 'B'},
        {&talmiroRules(), "Bbr", 'R'},   {&zorvikRules(), "qQB", 'B'},
    };
    for (const Case& c : cases) {
        GameRig r(*c.rules, DisplaySeed);
        pushKeys(r.host.keys, c.keys);
        // A prompt that read past the accepted letter would swallow this key, and the size check
        // below would fail.
        pushKeys(r.host.keys, "Z");  // left unread
        EXPECT_EQ(promptPromotion(r.g), c.answer) << c.keys;
        EXPECT_EQ(r.host.keys.size(), 1u) << c.keys;
        EXPECT_EQ(countColour(r.screen(), 14), 0) << c.keys;  // erased
    }
}

TEST(PromotionPrompt, StaysOnTheScreenWhileTheKeyIsRefused) {
    GameRig r(talmiroRules(), DisplaySeed);
    pushKeys(r.host.keys, "B");
    // B is no choice without bishops. The prompt waits for another key, finds none and is cut off
    // with its text still showing.
    EXPECT_THROW(promptPromotion(r.g), ExitRequest);
    GameRig expected(talmiroRules(), DisplaySeed);
    drawText(expected.g, {225, 410}, 14, "Q,R or N ?");
    EXPECT_TRUE(testing::sameScreen(r.screen(), expected.screen()));
}

}  // namespace
}  // namespace kivo
