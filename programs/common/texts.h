// Text pieces the programs share, and the builder of their intro screens.
#pragma once
#include <initializer_list>
#include <vector>

#include "core/engine/rules.h"

namespace kivo {

constexpr ConsoleLine blankLine(int setColour = -1) {
    return ConsoleLine{static_cast<i16>(setColour), 0, "", true};
}
constexpr ConsoleLine textLine(int indent, const char* text, int setColour = -1) {
    return ConsoleLine{static_cast<i16>(setColour), static_cast<i16>(indent), text, true};
}

// The intro screen: leading blank lines, the presenter line, the text colour
// set to green, blank lines, the program's own lines, blank lines, the help
// lines, the credits, light grey, a blank line and "PRESS ENTER ".
std::vector<ConsoleLine> makeIntro(int leadingBlanks, int blanksAfterPresenter,
                                   std::initializer_list<ConsoleLine> ownLines,
                                   int blanksAfterOwn, bool pressEnterLineEnd);

// The level lines 1 to 5 of the large board.
extern const char* const LevelLinesKivo[5];
// The farewell screen of KIVO, TALMIRO and ZORVIK (lives for the whole run).
const std::vector<ConsoleLine>& farewellLines();

}  // namespace kivo
