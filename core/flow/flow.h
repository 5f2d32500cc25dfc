// Game flow: program start, settings, game and turn loops, clocks, the
// computer's turn, closing scene and farewell.
#pragma once
#include <span>
#include <string>

#include "core/engine/state.h"
#include "platform/host.h"

namespace kivo {

// The game of every program: builds the GameState for the rules and runs the
// program's flow (VariantRules::runProgram or runProgram). Reports a --state
// line at exit, also when the run is cut short. Rules that fail checkRules
// end it at once with std::logic_error naming every fault.
int runGame(Platform& p, const VariantRules& rules);
// What the program of these rules hands its host: its name, the version its
// intro shows, runGame with the rules, and its --fen check.
ProgramHooks programHooks(const VariantRules& rules);

int runProgram(GameState& g);       // the shared flow; returns the exit code
// Writes console lines: each first sets its colour (when it names one), then
// its indent in spaces and its text, then a line end if it has one.
void writeConsoleLines(Console& c, std::span<const ConsoleLine> lines);
void showIntro(GameState& g);       // the intro, Enter, then a clear console
bool initGraphics(GameState& g);    // false: graphics cannot start
// The game-start resets: scores, clocks, half-move count, search depth, the
// start position and kings, the side of the keyboard, the game record.
void startGame(GameState& g);
// The game screen: black, the two clock boxes, the board, no clock texts.
void showGameScreen(GameState& g);
// One game: start, screen, turns, the --state line, the end tune if soundOn.
void playOneGame(GameState& g);
// Turns until gameOver; after each: the clocks, the side to move, the
// half-move count, the depth policy with its time-out and mate-score tests,
// and a waiting key read (ESC ends the game).
void runTurnLoop(GameState& g);
void playTurn(GameState& g);        // the program's turn (VariantRules::playTurn or the shared one)
// The keyboard's move or the computer's search and move, then the status line.
// The computer's turn sets lastScore and may play the fanfare or a taunt.
void playTurnStandard(GameState& g);
// A taunt from g.rng into messageText (one draw in 13 keeps the last), shown
// on the message line.
void showTaunt(GameState& g);

// Elapsed whole seconds from turnStart to turnEnd; a turn across midnight
// counts the seconds it really took.
uint16_t elapsedSeconds(const TimeOfDay& start, const TimeOfDay& end);
// "mm:ss" with both fields right-aligned in two characters (" 4: 7").
std::string clockText(const ClockTime& c);
// Charges the turn's seconds (turnStart to turnEnd) to the side to move and
// also redraws both clock texts below the board, red in a side's last minute.
void updateClocks(GameState& g);
// Sets gameOver when a side's minutes reach its limit.
void timeOutTest(GameState& g);

// Black's king wanders the board until Enter or its last step, sparkles and
// tones included; it leaves the king's walk in position and lastMove.
void runClosingScene(GameState& g);
void showFeedbackScreen(GameState& g);  // the rules' farewell lines on the console

// The --state line: one JSON object.
std::string stateJson(const GameState& g);

}  // namespace kivo
