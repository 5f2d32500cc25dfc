// KIVO: chess on the 8x8 board, levels 1 to 5.
#include "core/engine/rules.h"
#include "programs/common/programs.h"
#include "programs/common/texts.h"

namespace kivo {

namespace {

// Serves both as the descriptor's versionText and as an intro line, so the two cannot differ.
constexpr const char* VersionText = "KIVO version 2.0";

}  // namespace

// Both statics are built on the first call and kept, so every caller shares one descriptor.
const VariantRules& kivoRules() {
    // Must come before the rules, whose initializer reads it; being static, it also outlives this
    // call.
    static const std::vector<ConsoleLine> intro = makeIntro(
        2, 1,
        {
            textLine(29, VersionText),
            textLine(24, "THE SHOCKING CHESS PROGRAM"),
            blankLine(),
            textLine(5, "KIVO is a chess program for those who think that common chess"),
            textLine(2, "programs are too tough for them. KIVO has more humanity. It doesn't"),
            textLine(0, "attack all the time like public prosecutor. Still it plays better chess"),
            textLine(3, "than easy levels of many other programs. Because KIVO is really a"),
            textLine(11, "\"poor mans chess program\", it is also FREEWARE."),
        },
        2, false);
    static const VariantRules rules = [] {
        // What is not set below keeps its value from baseRules, so a change there reaches this
        // program too.
        VariantRules r = baseRules();
        r.programName = "kivo";
        r.versionText = VersionText;
        r.intro = intro;
        r.levelLines = LevelLinesKivo;
        r.farewell = farewellLines();
        return r;
    }();
    return rules;
}

}  // namespace kivo
