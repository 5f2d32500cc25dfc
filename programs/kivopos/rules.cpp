// KIVOPOS: KIVO from a start position typed in by the user; solves mates in
// one and two.
#include "core/engine/rules.h"
#include "programs/common/programs.h"
#include "programs/common/texts.h"
#include "programs/kivopos/kivopos.h"

namespace kivo {

namespace {

// KIVO's end tune with every note held about twice as long.
constexpr ToneNote EndTuneLong[] = {
    {443, 1200, 10}, {443, 895, 15}, {443, 290, 20}, {443, 1200, 10},
    {527, 895, 15},  {497, 290, 20}, {497, 895, 15}, {443, 290, 20},
    {443, 895, 15},  {418, 290, 20}, {443, 1200, 0},
};

constexpr const char* VersionText = "KIVOPOS  version 1.0";

// Entry i describes level i + 1. With the search depth equal to the level, the mate claims follow
// from the check at ply depth - 1: at 2 that is the reply to the first move, at 4 the reply to the
// second.
const char* const LevelLinesPos[5] = {
    "1 = Ridiculous level",
    "2 = Easy level             (CAN SOLVE MATE IN ONE!)",
    "3 = Suitable level",
    "4 = Hard level             (CAN SOLVE MATE IN TWO!!)",
    "5 = Very hard level        (Moves take very very long time.)",
};

}  // namespace

// Both statics are built once, on the first call, and later calls return the same object. The
// intro has to stand before the rules, whose initialiser reads it.
const VariantRules& kivoposRules() {
    static const std::vector<ConsoleLine> intro = makeIntro(
        2, 1,
        {
            textLine(27, VersionText),
            textLine(24, "THE SHOCKING CHESS PROGRAM"),
            blankLine(),
            textLine(5, "KIVOPOS is variation of KIVO. It allows you to give different"),
            textLine(2, "startposition. You can play chess and solve simple problems with it."),
            textLine(23, "(Mates in one or two moves.)                    "),
            blankLine(),
            textLine(27, "It is also FREEWARE."),
        },
        2, false);
    static const VariantRules rules = [] {
        // Whatever is not assigned below keeps its value from the base rules.
        VariantRules r = baseRules();
        r.programName = "kivopos";
        r.versionText = VersionText;
        r.checkStartFen = &kivopos::checkFen;
        // The move generators in both searches read these two codes from here, so the squares of a
        // position must hold the same values.
        r.bishopCode = 305;
        r.knightCode = 300;
        r.hasFixedStartPosition = false;
        // Only a placeholder: runProgram has the dialog or the FEN line supply the real position
        // before each game.
        r.startPosition = Position{};
        // Every promotion, the human's too, makes a queen for 800; no prompt.
        r.autoPromotionBonus = 800;
        r.startHalfMoveCount = 100;
        r.startDepthIsLevel = true;
        r.depthKeptWithoutTimeLimit = true;
        r.openingHalfMoves = 0;
        r.chargeWhiteFirstMove = true;
        // Move lists rank before file, so 1, 3 is file c on rank 1.
        r.levelLastMove = Move{1, 3, 2, 4};  // c1-d2
        r.captureSparkles = 360;
        r.animateComputerMoves = false;
        r.showStatusLine = false;
        r.showMessageLine = false;
        r.clickMs = 90;
        r.moveBeepMs = 140;
        r.endTune = EndTuneLong;
        r.closingKingFromFixedSquare = true;
        // Here the file comes first, the reverse of Move.
        r.closingKingSquare = {7, 8};  // g8
        r.closingWaitBase = 395;
        r.closingWaitFactor = 2;
        r.closingSweepSparkles = 128;
        r.closingSweepWaitMs = 20;
        r.intro = intro;
        r.levelLines = LevelLinesPos;
        r.applyMove = &kivopos::applyMove;
        // Falls back to the full-width search below depth 3 or away from the root.
        r.searchBestMove = &kivopos::searchBestMove;
        r.playTurn = &kivopos::playTurn;
        r.updateSearchDepth = &kivopos::updateSearchDepth;
        r.runProgram = &kivopos::runProgram;
        return r;
    }();
    return rules;
}

}  // namespace kivo
