// Player interaction: cursor move entry, the promotion prompt, the settings
// questions on the text console and the prompts on the graphics screen.
#pragma once
#include "core/engine/state.h"

namespace kivo {

// Lets the keyboard choose, screen and apply one move; ESC at the first
// cursor sets gameOver instead.
void enterHumanMove(GameState& g);
// True when the screening rules admit the move of the piece on the from-square.
bool moveAdmitted(const GameState& g, const Position& p, Move m);
// The promotion prompt (installed as GameState::promotionHook).
char promptPromotion(GameState& g);

void askModeColourSound(GameState& g);
i16 askLevel(GameState& g);
bool askClock(GameState& g);
bool askPlayAnother(GameState& g);
bool askChangeSettings(GameState& g);

}  // namespace kivo
