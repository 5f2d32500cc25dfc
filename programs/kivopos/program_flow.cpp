// KIVOPOS's program flow: each setting starts with the setup dialog and plays
// exactly one game, followed by the cool-game prompt and the closing scene;
// a text question then offers a new setting.
#include "core/display/display.h"
#include "core/flow/flow.h"
#include "core/interaction/interaction.h"
#include "core/sound/sound.h"
#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

namespace {

bool isYes(int key) { return key == 'Y' || key == 'y'; }
bool isYesOrNo(int key) { return isYes(key) || key == 'N' || key == 'n'; }

}  // namespace

void askCoolGame(GameState& g) {
    constexpr const char* prompt = "WAS IT A COOL GAME (Y/N)?";
    int key;
    do {
        drawText(g, 120, 410, colour::Yellow, prompt);
        key = readKey(*g.platform);
    } while (!isYesOrNo(key));
    drawText(g, 120, 410, colour::Black, prompt);  // the answer is not used
}

bool askOtherSettings(GameState& g) {
    Console& c = g.platform->console;
    int key;
    do {
        conWriteLn(c);
        conWrite(c, "WOULD YOU LIKE TO PLAY KIVOPOS WITH OTHER SETTINGS (Y\\N) >");
        key = conReadKey(*g.platform);
    } while (!isYesOrNo(key));
    conWriteLn(c);
    conWriteLn(c);
    return isYes(key);
}

int runProgram(GameState& g) {
    Platform& p = *g.platform;
    showIntro(g);
    do {
        askSetupPosition(g, g.startPosition);
        g.level = askLevel(g);
        g.timeLimitOn = askClock(g);
        if (!initGraphics(g)) return 1;
        // One game per setting, from the side to move the dialog chose.
        playOneGame(g);
        askCoolGame(g);
        runClosingScene(g);
        setColour(p.screen, colour::LightGrey);
        leaveGraphics(p);
    } while (askOtherSettings(g));
    return 0;
}

}  // namespace kivo::kivopos
