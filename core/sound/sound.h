// Every tone and tune of the game: single tones held by a delay.
#pragma once
#include "core/engine/state.h"

namespace kivo {

// Tone of freqHz for lengthMs, then off. Plays regardless of soundOn.
void playTone(Platform& p, int freqHz, int lengthMs);

void clickTone(GameState& g);    // callers play it only when soundOn
void moveBeep(GameState& g);     // callers play it only when soundOn
void playFanfare(GameState& g);  // silent unless soundOn
void playEndTune(GameState& g);  // callers play it only when soundOn

}  // namespace kivo
