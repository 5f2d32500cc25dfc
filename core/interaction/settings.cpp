// The settings questions on the text console and the prompts after a game on
// the graphics screen.
#include <charconv>
#include <optional>
#include <string>

#include "core/display/display.h"
#include "core/interaction/interaction.h"

namespace kivo {

namespace {

using namespace colour;

void lineEnds(Console& c, int count) {
    for (int i = 0; i < count; ++i) conWriteLn(c);
}

bool isNo(int key) { return key == 'N' || key == 'n'; }
bool isYes(int key) { return key == 'Y' || key == 'y'; }

// Reads keys until a Y or an N (either case); true for yes.
bool readYesNo(Platform& p) {
    for (;;) {
        const int key = conReadKey(p);
        if (isYes(key)) return true;
        if (isNo(key)) return false;
    }
}

// A whole number in the signed 16-bit range, spaces around it allowed.
std::optional<i16> parseMinutes(const std::string& line) {
    size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    const size_t e = line.find_last_not_of(' ') + 1;
    if (line[b] == '+' && b + 1 < line.size() && line[b + 1] != '-') ++b;
    int value = 0;
    const char* first = line.data() + b;
    const char* last = line.data() + e;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || ptr != last || value < -32768 || value > 32767) return std::nullopt;
    return static_cast<i16>(value);
}

// Asks for a number of minutes until the typed line holds one; a line that
// does not brings the same question on the next line.
i16 askMinutes(Platform& p, const char* question) {
    for (;;) {
        conWrite(p.console, question);
        if (const auto v = parseMinutes(conReadLine(p))) return *v;
    }
}

// A graphics prompt shown until a Y or an N (either case) is read.
bool graphicsYesNo(GameState& g, Point at, const char* prompt, bool eraseMessage) {
    Platform& p = *g.platform;
    int key = 0;
    do {
        if (eraseMessage) drawText(g, MessageLine, Black, g.texts.messageText);
        drawText(g, at, Yellow, prompt);
        key = readKey(p);
    } while (!isYes(key) && !isNo(key));
    drawText(g, at, Black, prompt);
    return isYes(key);
}

}  // namespace

void askModeColourSound(GameState& g) {
    Platform& p = *g.platform;
    Console& c = p.console;
    const VariantRules& r = *g.rules;
    g.settings.bothSidesSame = false;
    g.position = r.startPosition;
    g.whiteKingSquare = r.startWhiteKing;
    g.blackKingSquare = r.startBlackKing;

    lineEnds(c, 1);
    conWrite(c, "Select: N = normal, A = autoplay, 2 = 2 players >");
    const int mode = conReadKey(p);
    lineEnds(c, 1);
    if (mode == 'A' || mode == 'a') {
        g.settings.chosenHumanSide = false;  // the keyboard never moves
        g.settings.bothSidesSame = true;
    } else if (mode == '2') {
        g.settings.chosenHumanSide = true;
        g.settings.bothSidesSame = true;
    } else {
        lineEnds(c, 1);
        conWrite(c, "Your color is white? (Y/N) >");
        g.settings.chosenHumanSide = !isNo(conReadKey(p));
    }
    lineEnds(c, 2);
    conWrite(c, "Do you want sound? (Y/N) >");
    g.settings.soundOn = !isNo(conReadKey(p));

    g.position.score = 0;
    g.startPosition = g.position;
    g.startWhiteKing = g.whiteKingSquare;
    g.startBlackKing = g.blackKingSquare;
}

i16 askLevel(GameState& g) {
    Platform& p = *g.platform;
    Console& c = p.console;
    const VariantRules& r = *g.rules;
    lineEnds(c, 4);
    conWrite(c, r.levelTitle);
    lineEnds(c, 2);
    for (size_t i = 0; i < r.levelLines.size(); ++i) {
        conWrite(c, r.levelLines[i]);
        lineEnds(c, i + 1 < r.levelLines.size() ? 2 : 1);
    }
    int key = 0;
    do {
        lineEnds(c, 2);
        conWrite(c, " Your Choice >");
        key = conReadKey(p);
    } while (key < '1' || key > '0' + r.maxLevel);
    g.lastMove = r.levelLastMove;
    return static_cast<i16>(key - '0');
}

bool askClock(GameState& g) {
    Platform& p = *g.platform;
    Console& c = p.console;
    g.settings.whiteLimit = 5;
    g.settings.blackLimit = 5;
    lineEnds(c, 2);
    conWrite(c, "    Game ends when time is up (Y/N) >");
    if (!readYesNo(p)) {
        g.settings.whiteLimit = 500;
        g.settings.blackLimit = 500;
        return false;
    }
    lineEnds(c, 2);
    conWrite(c, "Both sides have 5 minutes (Y/N) >");
    if (readYesNo(p)) return true;
    lineEnds(c, 2);
    g.settings.whiteLimit = askMinutes(p, "How many minutes for white >");
    lineEnds(c, 1);
    g.settings.blackLimit = askMinutes(p, "How many minutes for black >");
    return true;
}

bool askPlayAnother(GameState& g) {
    const bool yes = graphicsYesNo(g, PlayAnotherPrompt, "PLAY ANOTHER (Y/N)", true);
    drawText(g, StatusLine, Black, g.texts.statusText);
    return yes;
}

bool askChangeSettings(GameState& g) {
    const bool yes = graphicsYesNo(g, ChangeSettingsPrompt, "CHANGE SETTINGS (Y/N)", false);
    if (yes) leaveGraphics(*g.platform);
    return yes;
}

}  // namespace kivo
