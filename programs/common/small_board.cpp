/*
 * Builds a rules descriptor for the 6x6 board by starting from the base rules and overriding what
 * differs. The caller supplies the back rank, the name and the banner; the start position, king
 * squares, level texts and search settings are fixed here. Intro texts are kept in a static map.
 */
#include "programs/common/small_board.h"

#include <map>
#include <string>
#include <vector>

#include "programs/common/texts.h"

namespace kivo {

namespace {

// Six lines serve nine levels: the last one covers 6 to 9, in step with maxLevel below.
const char* const LevelLinesSmall[6] = {
    "1 = Ridiculous level",
    "2 = Easy level",
    "3 = Suitable level",
    "4 = Hard level              (Moves take long time.)",
    "5 = Very hard level         (Moves take very very long time.)",
    "6 to 9 = Even more difficult levels...",
};

}  // namespace

VariantRules smallBoardRules(const i16 (&backRank)[6], const char* programName,
                             int bannerIndent, const char* banner) {
    // The intro lives as long as the program; one per banner.
    static std::map<std::string, std::vector<ConsoleLine>> intros;
    // Map entries stay put when other banners are added, so an intro built earlier is not moved.
    std::vector<ConsoleLine>& intro = intros[banner];
    intro = makeIntro(7, 2, {textLine(bannerIndent, banner)}, 2, true);

    VariantRules r = baseRules();
    r.programName = programName;
    r.versionText = banner;
    r.boardSide = 6;
    Position p{};
    for (int file = 1; file <= 6; ++file) {
        p.at(file, 1) = backRank[file - 1];
        p.at(file, 2) = PawnCode;
        p.at(file, 5) = -PawnCode;
        p.at(file, 6) = wrap16(-backRank[file - 1]);
    }
    r.startPosition = p;
    // The king squares do not follow backRank: its fourth entry, backRank[3], must be the king's
    // code.
    r.startWhiteKing = {4, 1};
    r.startBlackKing = {4, 6};
    r.pawnDoubleStep = false;
    r.whitePawnStartRank = 2;
    r.blackPawnStartRank = 5;
    r.castling = Castling::None;
    r.whiteLeafWeight = 5;
    r.pawnSingleStepFromRank = 3;
    r.pawnSingleStepToRank = 4;
    r.maxLevel = 9;
    r.openingHalfMoves = 0;
    r.startDepthIsLevel = true;
    r.depthKeptWithoutTimeLimit = true;
    r.boardOriginY = 300;
    r.centreFilePawnTerm = 18;
    r.intro = intro;
    r.levelTitle = "Which level do you want?";
    r.levelLines = LevelLinesSmall;
    r.farewell = farewellLines();
    return r;
}

}  // namespace kivo
