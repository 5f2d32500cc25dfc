// The descriptors' consistency check: the four programs pass it, and each
// kind of broken descriptor is named in the one message it returns.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/flow/flow.h"
#include "programs/common/programs.h"
#include "tests/support/fake_platform.h"

namespace kivo {
namespace {

TEST(RulesCheck, EveryProgramsDescriptorIsConsistent) {
    // A failure prints the program's name, since an empty expected string alone would not tell
    // which of the four was refused.
    for (const VariantRules* r : {&kivoRules(), &kivoposRules(), &talmiroRules(), &zorvikRules()})
        EXPECT_EQ(checkRules(*r), "") << r->programName;
}

// One choice over the limit of four, with distinct upper-case keys, so that the count is what is
// wrong here. The broken data stands at namespace scope so that it outlives each set of rules it
// is put into.
constexpr PromotionChoice Five[] = {{'Q', 900, 800}, {'R', 500, 400}, {'B', 300, 200}, {'N', 301, 200}, {'K', 20000, 0}};
constexpr PromotionChoice TwiceR[] = {{'R', 500, 400}, {'R', 500, 400}};
constexpr PromotionChoice LowerCase[] = {{'q', 900, 800}};
const char* const MissingLevelLine[] = {"1 = Ridiculous level", nullptr};
const ConsoleLine MissingText[] = {{-1, 0, nullptr, true}};

// Each row changes one field of a real program's rules and gives the text that must then turn up
// in the message of checkRules.
TEST(RulesCheck, EachInconsistencyIsNamed) {
    struct Case {
        const VariantRules& base;
        std::function<void(VariantRules&)> breakIt;
        const char* named;
    } cases[] = {
        {kivoRules(), [](VariantRules& r) { r.boardSide = 7; }, "board side 7, not 6 or 8"},
        {kivoRules(), [](VariantRules& r) { r.startWhiteKing = {4, 1}; },
         "white king's start square d1 holds 900, not its king"},
        {kivoRules(), [](VariantRules& r) { r.startPosition.at(5, 8) = KingCode; },
         "black king's start square e8 holds 20000, not its king"},
        {talmiroRules(), [](VariantRules& r) { r.startBlackKing = {4, 7}; },
         "black king's start square d7 is off the board"},
        {kivoRules(), [](VariantRules& r) { r.knightCode = 300; }, "knight and bishop share the code 300"},
        {kivoposRules(), [](VariantRules& r) { r.bishopCode = RookCode; }, "bishop and rook share the code 500"},
        {kivoRules(), [](VariantRules& r) { r.bishopCode = 0; }, "bishop code 0 is not positive"},
        {kivoRules(), [](VariantRules& r) { r.promotionChoices = {}; }, "0 promotion choices, not 1 to 4"},
        {kivoRules(), [](VariantRules& r) { r.promotionChoices = Five; }, "5 promotion choices, not 1 to 4"},
        {zorvikRules(), [](VariantRules& r) { r.promotionChoices = TwiceR; }, "promotion key 'R' twice"},
        {kivoRules(), [](VariantRules& r) { r.promotionChoices = LowerCase; }, "promotion key 'q' is not upper case"},
        {talmiroRules(), [](VariantRules& r) { r.maxLevel = 10; }, "top level 10, not 1 to 9"},
        {kivoRules(), [](VariantRules& r) { r.maxLevel = 4; }, "5 level lines, not 1 to the top level"},
        {kivoRules(), [](VariantRules& r) { r.levelLines = {}; }, "0 level lines"},
        {kivoRules(), [](VariantRules& r) { r.levelLines = MissingLevelLine; }, "a level line without text"},
        {kivoposRules(), [](VariantRules& r) { r.intro = {}; }, "no intro lines"},
        {zorvikRules(), [](VariantRules& r) { r.farewell = MissingText; }, "a line of the farewell without text"},
        {kivoRules(), [](VariantRules& r) { r.endTune = {}; }, "no end tune"},
        {kivoRules(), [](VariantRules& r) { r.levelTitle = nullptr; }, "level title is missing"},
        {talmiroRules(), [](VariantRules& r) { r.versionText = "TALMIRO version 9.9"; },
         "the intro does not show the version text"},
    };
    for (const Case& c : cases) {
        // The edit goes to a copy: the base is a reference to rules that other rows and tests
        // start from, and a change left in it would add its fault to theirs.
        VariantRules r = c.base;
        c.breakIt(r);
        const std::string message = checkRules(r);
        // A search, not an equality: the message can say more than the row names. A top level out
        // of range, for one, is followed by the reason in brackets.
        EXPECT_NE(message.find(c.named), std::string::npos) << "expected \"" << c.named << "\" in \"" << message << '"';
    }
}

// Three edits give four faults, because a top level of 0 is out of range itself and also leaves
// the 6 level lines above it. The exact comparison fixes the order of the faults and the "; "
// between them.
TEST(RulesCheck, OneMessageNamesEveryFault) {
    VariantRules r = talmiroRules();
    r.boardSide = 7;  // the kings on d1 and d6 are still on it
    r.knightCode = r.bishopCode;
    r.maxLevel = 0;
    EXPECT_EQ(checkRules(r),
              "board side 7, not 6 or 8; knight and bishop share the code 300; "
              "top level 0, not 1 to 9 (the level is one digit); 6 level lines, not 1 to the top level");
}

TEST(RulesCheck, AProgramWithBrokenRulesStopsBeforeItStarts) {
    VariantRules r = kivoRules();
    r.boardSide = 10;
    testing::FakeHost host;
    // One Enter waits in the queue, so that a run which did reach the intro would take it and
    // leave the queue empty.
    host.keys = {13};
    auto platform = testing::makeFakePlatform(host);
    try {
        runGame(*platform, r);
        FAIL() << "the run started";
    } catch (const std::logic_error& e) {
        // The exception carries the message of checkRules behind the program's name. The text is
        // made a std::string because two char pointers would be compared by address.
        EXPECT_EQ(std::string(e.what()), "kivo: inconsistent rules: board side 10, not 6 or 8");
    }
    EXPECT_EQ(host.keys.size(), 1u);  // the intro never asked for its Enter
}

}  // namespace
}  // namespace kivo
