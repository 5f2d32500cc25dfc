// Player interaction: cursor move entry, the promotion prompt, the settings
// questions on the text console and the prompts on the graphics screen.
#pragma once
#include "core/engine/state.h"

namespace kivo {

// Lets the keyboard choose, screen and apply one move; the cursor starts on
// lastMove's to-square. An admitted move is applied as a real move, becomes
// lastMove and goes to the game record; ESC at the first cursor sets gameOver
// instead. Both erase the message line.
void enterHumanMove(GameState& g);
// True when the screening rules admit the move of the piece on the from-square
// for the side humanSide names.
bool moveAdmitted(const GameState& g, const Position& p, Move m);
// The promotion prompt (installed as GameState::promotionHook): asks until a
// key of the rules' choices, either case, and returns it in upper case.
char promptPromotion(GameState& g);

// The console questions of mode, colour and sound: sets bothSidesSame,
// chosenHumanSide and soundOn. Also puts the rules' start position and its
// king squares back as position and start position.
void askModeColourSound(GameState& g);
// Asks until a digit from 1 to maxLevel and returns it; also sets lastMove to
// the rules' levelLastMove (where the first cursor appears).
i16 askLevel(GameState& g);
// Sets whiteLimit and blackLimit (500 each when time does not end the game);
// true when it does.
bool askClock(GameState& g);
// The graphics prompt after a game; erases the message and status lines.
bool askPlayAnother(GameState& g);
// The graphics prompt; a yes leaves graphics for a blank text console.
bool askChangeSettings(GameState& g);

}  // namespace kivo
