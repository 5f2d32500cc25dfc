// Game flow: program start, settings, game and turn loops, clocks, the
// computer's turn, closing scene and farewell.
#pragma once
#include <string>

#include "core/engine/state.h"

namespace kivo {

// The GameMain of every program: builds the GameState for the rules passed as
// user and runs the program's flow (VariantRules::runProgram or runProgram).
int runGame(Platform& p, const void* rules);

int runProgram(GameState& g);       // the shared flow; returns the exit code
void showIntro(GameState& g);
bool initGraphics(GameState& g);
void startGame(GameState& g);       // the game-start resets
void runTurnLoop(GameState& g);
void playTurn(GameState& g);        // the program's turn (VariantRules::playTurn or the shared one)
void playTurnStandard(GameState& g);
void showTaunt(GameState& g);

void updateClocks(GameState& g);
void timeOutTest(GameState& g);

void runClosingScene(GameState& g);
void showFeedbackScreen(GameState& g);

// The --state line: one JSON object.
std::string stateJson(const GameState& g);

}  // namespace kivo
