// KIVOPOS's program flow: each setting starts with the setup dialog and plays
// exactly one game, followed by the cool-game prompt and the closing scene;
// a text question then offers a new setting.
#include <cstdio>
#include <string>

#include "core/display/display.h"
#include "core/engine/notation.h"
#include "core/flow/flow.h"
#include "core/interaction/interaction.h"
#include "core/sound/sound.h"
#include "platform/host.h"
#include "programs/kivopos/kivopos.h"

namespace kivo::kivopos {

namespace {

bool isYes(int key) { return key == 'Y' || key == 'y'; }
bool isYesOrNo(int key) { return isYes(key) || key == 'N' || key == 'n'; }

}  // namespace

void askCoolGame(GameState& g) {
    constexpr const char* prompt = "WAS IT A COOL GAME (Y/N)?";
    constexpr Point at{120, MessageRowY};
    int key;
    do {
        drawText(g, at, colour::Yellow, prompt);
        key = readKey(*g.platform);
    } while (!isYesOrNo(key));
    drawText(g, at, colour::Black, prompt);  // the answer is not used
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

// The --fen setting, in place of the dialog and perhaps of the level
// question; false when none was given. The host has checked the text.
bool setUpFromCommandLine(GameState& g) {
    const Platform& p = *g.platform;
    if (p.run.startFen.empty()) return false;
    FenSetup s;
    std::string error;
    if (!parseFen(p.run.startFen, s, error)) return false;
    const ComputerSide side = p.run.startComputer == "white"   ? ComputerSide::White
                              : p.run.startComputer == "black" ? ComputerSide::Black
                              : p.run.startComputer == "both"  ? ComputerSide::Both
                                                           : ComputerSide::SideToMove;
    setUpFromFen(g, s, side);
    return true;
}

// After the game of a --fen setting, one line on standard output: its moves
// and the last score ("moves: b3b5; lastScore: 9999"), so that a problem's
// key move can be read without a screen.
void reportGame(const GameState& g) {
    std::string moves;
    for (size_t i = 0; i + 4 <= g.gameRecord.size(); i += 4) {
        // the record's four digits: fromFile, fromRank, toFile, toRank
        const auto digit = [&](size_t k) { return static_cast<i16>(g.gameRecord[i + k] - '0'); };
        if (!moves.empty()) moves += ' ';
        moves += moveText(Move{digit(1), digit(0), digit(3), digit(2)});
    }
    std::printf("moves: %s; lastScore: %d\n", moves.c_str(), g.lastScore);
    std::fflush(stdout);
}

int runProgram(GameState& g) {
    Platform& p = *g.platform;
    showIntro(g);
    // A position from the command line serves the first setting; every later
    // one is typed in.
    bool fromCommandLine = setUpFromCommandLine(g);
    do {
        if (!fromCommandLine) askSetupPosition(g, g.startPosition);
        if (fromCommandLine && p.run.startFenLevel != 0) {
            g.settings.level = static_cast<i16>(p.run.startFenLevel);
            g.lastMove = g.rules->levelLastMove;  // the first cursor where the level question puts it
        } else {
            g.settings.level = askLevel(g);
        }
        const bool reportMoves = fromCommandLine;
        fromCommandLine = false;
        g.settings.timeLimitOn = askClock(g);
        if (!initGraphics(g)) return exitStatus(ExitCode::NoGraphics);
        // One game per setting, from the side to move the dialog chose.
        playOneGame(g);
        if (reportMoves) reportGame(g);
        askCoolGame(g);
        runClosingScene(g);
        setColour(p.screen, colour::LightGrey);
        leaveGraphics(p);
    } while (askOtherSettings(g));
    return exitStatus(ExitCode::Ok);
}

}  // namespace kivo::kivopos
