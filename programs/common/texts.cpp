/*
 * Supplies the console texts that several programs put into their rules descriptors. The intro is
 * assembled anew for each call from shared lines and the caller's own, while the farewell lines
 * are built once and shared by reference.
 */
#include "programs/common/texts.h"

#include <cstring>
#include <string>

#include "platform/screen.h"

namespace kivo {

// Returns the lines by value, so a caller whose descriptor needs them for the whole run has to
// store them itself.
std::vector<ConsoleLine> makeIntro(int leadingBlanks, int blanksAfterPresenter,
                                   std::initializer_list<ConsoleLine> ownLines,
                                   int blanksAfterOwn, bool pressEnterLineEnd) {
    using namespace colour;
    std::vector<ConsoleLine> v;
    for (int i = 0; i < leadingBlanks; ++i) v.push_back(blankLine());
    v.push_back(textLine(14, "Velbrand proudly presents:"));
    // Only the first of these blanks carries the green, so a count of 0 would leave the colour
    // unchanged for the program's own lines.
    for (int i = 0; i < blanksAfterPresenter; ++i) v.push_back(blankLine(i == 0 ? Green : -1));
    v.insert(v.end(), ownLines);
    for (int i = 0; i < blanksAfterOwn; ++i) v.push_back(blankLine());
    v.push_back(textLine(15, "Make your moves by the ARROW keys and ENTER."));
    v.push_back(blankLine());
    v.push_back(textLine(15, "If you want to quit a clear game, press ESC."));
    v.push_back(blankLine());
    v.push_back(textLine(0, "You can cheat the program many ways. But if you do so, it is a MORAL WINNER !"));
    v.push_back(blankLine());
    v.push_back(blankLine());
    v.push_back(textLine(24, "Program by the KIVO team"));
    v.push_back(textLine(21, "Chess advice by the KIVO team"));
    v.push_back(textLine(21, "Music by the KIVO team"));
    v.push_back(blankLine(LightGrey));
    // Built directly because textLine always ends its line; here the caller decides whether the
    // prompt does.
    v.push_back(ConsoleLine{-1, 31, "PRESS ENTER ", pressEnterLineEnd});
    return v;
}

// Entry 0 is level 1, so a level's text sits at level - 1.
const char* const LevelLinesKivo[5] = {
    "1 = Ridiculous level",
    "2 = Easy level",
    "3 = Suitable level",
    "4 = Hard level              (Moves take long time.)",
    "5 = Very hard level         (Moves take very very long time.)",
};

// The first call builds the list; later calls return the same vector, so the reference stays valid
// while the program runs.
const std::vector<ConsoleLine>& farewellLines() {
    static const std::vector<ConsoleLine> lines = [] {
        std::vector<ConsoleLine> v;
        v.push_back(textLine(34, "FEEDBACK"));
        v.push_back(blankLine());
        v.push_back(textLine(2, "If you want to give me any feedback, you can send it to my address below."));
        v.push_back(blankLine());
        static const char* const contact[5] = {
            "The KIVO family of chess programs",
            "KIVO, KIVOPOS, TALMIRO and ZORVIK",
            "Feedback is welcome",
            "in the project's issue tracker.",
            "There is no postal address.",
        };
        for (const char* c : contact) {
            // Centres the line in 80 columns: "Feedback is welcome" has 19 characters, so its
            // indent is (80 - 19) / 2 = 30. A text longer than 80 would give a negative indent.
            v.push_back(textLine((80 - static_cast<int>(std::strlen(c))) / 2, c));
        }
        v.push_back(blankLine());
        v.push_back(textLine(20, "E-mail :   (none)"));
        v.push_back(blankLine());
        return v;
    }();
    return lines;
}

}  // namespace kivo
