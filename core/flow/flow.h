// Game flow: program start, settings, game and turn loops, clocks, the
// computer's turn, closing scene and farewell.
#pragma once
#include <span>
#include <string>

#include "core/engine/state.h"

namespace kivo {

// The GameMain of every program: builds the GameState for the rules passed as
// user and runs the program's flow (VariantRules::runProgram or runProgram).
// Reports a --state line at exit, also when the run is cut short. Rules that
// fail checkRules end it at once with std::logic_error naming every fault.
int runGame(Platform& p, const void* rules);

int runProgram(GameState& g);       // the shared flow; returns the exit code
// Writes console lines: each first sets its colour (when it names one), then
// its indent in spaces and its text, then a line end if it has one.
void writeConsoleLines(Console& c, std::span<const ConsoleLine> lines);
void showIntro(GameState& g);       // the intro, Enter, then a clear console
bool initGraphics(GameState& g);    // false: graphics cannot start
void startGame(GameState& g);       // the game-start resets
// The game screen: black, the two clock boxes, the board, no clock texts.
void showGameScreen(GameState& g);
// One game: start, screen, turns, the --state line, the end tune if soundOn.
void playOneGame(GameState& g);
void runTurnLoop(GameState& g);
void playTurn(GameState& g);        // the program's turn (VariantRules::playTurn or the shared one)
void playTurnStandard(GameState& g);
void showTaunt(GameState& g);

// Elapsed whole seconds from turnStart to turnEnd; a turn across midnight
// counts the seconds it really took.
uint16_t elapsedSeconds(const TimeOfDay& start, const TimeOfDay& end);
// "mm:ss" with both fields right-aligned in two characters (" 4: 7").
std::string clockText(const ClockTime& c);
void updateClocks(GameState& g);
void timeOutTest(GameState& g);

void runClosingScene(GameState& g);
void showFeedbackScreen(GameState& g);

// The --state line: one JSON object.
std::string stateJson(const GameState& g);

}  // namespace kivo
